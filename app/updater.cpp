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

// The program's icon in all its sizes, as PNG files.
std::vector<std::span<const std::uint8_t>> ProgramIcon() {
  std::vector<std::span<const std::uint8_t>> Sizes;
  for (const auto& File : resources::Files())
    if (File.FName.starts_with("updater-") && File.FName.ends_with(".png")) Sizes.push_back(File.FData);
  return Sizes;
}

// The same sizes decoded, where the build made them (resources/icon_pixels.py: width and
// height as 32-bit little-endian numbers, then the RGBA rows).
std::vector<ui::TPixels> ProgramIconPixels() {
  std::vector<ui::TPixels> Sizes;
  for (const auto& File : resources::Files()) {
    if (!File.FName.starts_with("updater-") || !File.FName.ends_with(".rgba") || File.FData.size() < 8) continue;
    auto Number = [&](std::size_t At) {
      const std::uint32_t Value = File.FData[At] | File.FData[At + 1] << 8 | File.FData[At + 2] << 16 |
                                  std::uint32_t{File.FData[At + 3]} << 24;
      return Value > 65536 ? 0 : static_cast<int>(Value);  // 0: refused
    };
    Sizes.push_back({Number(0), Number(4), File.FData.subspan(8)});
  }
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
    Application.SetIcon(ProgramIcon(), ProgramIconPixels());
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
