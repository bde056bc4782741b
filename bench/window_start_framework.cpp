// The update window's widgets through the framework, for the start-up benchmark
// (window_start.sh, which preloads its probe): the same form as the plain GTK program's
// "widgets" (a label, a PNG picture, a progress bar, the backend's title bar), without the
// engine and the program's icon.

#include "embedded/bench_pictures.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"

namespace {

class TUpdateWindow : public ui::TForm {
 public:
  explicit TUpdateWindow(ui::TComponent* Owner) : TForm(Owner) {
    SetCaption(u"Update software");
    SetBorderStyle(ui::bsSingle);
    SetBorderIcons({});
    SetPosition(ui::poScreenCenter);
    SetFont(u"Tahoma", -11);
    SetClientWidth(492);
    SetClientHeight(78);
    auto* Label = new ui::TLabel(this);
    Label->SetParent(this);
    Label->SetBounds(70, 16, 171, 13);
    Label->SetCaption(u"Downloading update. Please wait...");
    auto* Image = new ui::TImage(this);
    Image->SetParent(this);
    Image->SetBounds(8, 14, 48, 48);
    Image->SetAutoSize(true);
    Image->SetTransparent(true);
    Image->LoadPicture(bench_pictures::UpdatePng());
    auto* Bar = new ui::TProgressBar(this);
    Bar->SetParent(this);
    Bar->SetBounds(70, 43, 406, 17);
    SetVisible(true);
  }
};

}  // namespace

int main() {
  ui::TApplication App(ui::TBackendKind::Native);
  App.Initialize();
  App.SetTitle(u"Software Update");
  TUpdateWindow* Window = nullptr;
  App.CreateForm(Window);
  App.Run();
}
