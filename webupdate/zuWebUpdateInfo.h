#pragma once
// The information dialog: the update-information page in an embedded browser above the
// "check for updates in the future" box, with OK and Cancel centred at the bottom. The
// engine creates it once, fills it and shows it modally before a download.

#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/web_browser.h"

class Tfrm_ShowInfoUpdate : public ui::TForm {
 public:
  // The stored definition; every control is owned by the dialog.
  explicit Tfrm_ShowInfoUpdate(ui::TComponent* AOwner);

  ui::TPanel* Panel_Bottom;
  ui::TPanel* Panel2;
  ui::TCheckBox* chk_FutureUpdate;
  ui::TButton* btn_OK;
  ui::TButton* btn_Cancel;
  ui::TPanel* Panel1;
  ui::TWebBrowser* WebBrowser;

  // Centres the two buttons in the bottom panel whenever it changes size.
  void Panel_BottomResize(ui::TObject* Sender);
};
