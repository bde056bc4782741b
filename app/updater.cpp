// updater: fetches the current installer of the product from its web site, verifies its
// signature and starts it.

#include <cstdio>
#include <exception>
#include <span>
#include <vector>

#include "app/command_line.h"
#include "app/update.h"
#include "embedded/resources.h"
#include "platform/ui/application.h"

namespace {

// The program's icon in all its sizes.
std::vector<std::span<const std::uint8_t>> ProgramIcon() {
  std::vector<std::span<const std::uint8_t>> Sizes;
  for (const auto& File : resources::Files())
    if (File.FName.starts_with("updater-")) Sizes.push_back(File.FData);
  return Sizes;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before any window exists: asking for help needs no display.
  if (argc > 1) return AnswerCommandLine(std::span(argv + 1, argc - 1));
  try {
    ui::TApplication Application(ui::TBackendKind::Native);
    Application.Initialize();
    Application.SetMainFormOnTaskBar(true);
    Application.SetTitle(u"Software Update");
    Application.SetIcon(ProgramIcon());
    Application.CreateForm(Form18);
    Application.Run();
  } catch (const std::exception& Error) {
    // Without a display there is no window to show anything in.
    // Plain stdio: C++ streams would set up their locales at every start.
    std::fprintf(stderr, "updater: %s\n", Error.what());
    return ecCannotRun;
  }
  return ExitCode;
}
