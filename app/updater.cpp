// updater: fetches the current installer of the product from its web site, verifies its
// signature and starts it.

#include <exception>
#include <iostream>

#include "app/update.h"
#include "platform/ui/application.h"

int main() {
  try {
    ui::TApplication Application(ui::TBackendKind::Gtk);
    Application.Initialize();
    Application.SetMainFormOnTaskBar(true);
    Application.SetTitle(u"Software Update");
    Application.CreateForm(Form18);
    Application.Run();
  } catch (const std::exception& Error) {
    // Without a display there is no window to show anything in.
    std::cerr << "updater: " << Error.what() << '\n';
    return 1;
  }
  return 0;
}
