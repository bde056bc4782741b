#include "webupdate/zuWebUpdateInfo.h"

// Sizes are pixels as designed (96 pixels per inch, text 13 pixels high), and the dialog is
// not scaled: it keeps them whatever the screen's resolution. The help context the design
// names (1034) has nothing to lead to: the program has no help file, and the framework no
// help system.
Tfrm_ShowInfoUpdate::Tfrm_ShowInfoUpdate(ui::TComponent* AOwner) : ui::TForm(AOwner) {
  // Left and top are stored but unused: the dialog is centred on the screen when shown.
  SetBounds(317, 181, 522, 426);  // the client area; the frame lies outside it
  SetBorderIcons({});
  SetCaption(u"zuWebUpdate");
  SetFont(u"MS Sans Serif", -11);
  SetPosition(ui::poScreenCenter);
  SetScaled(false);

  Panel_Bottom = new ui::TPanel(this);
  Panel_Bottom->SetParent(this);
  Panel_Bottom->SetBounds(0, 385, 522, 41);
  Panel_Bottom->SetAlign(ui::alBottom);
  Panel_Bottom->SetBevelOuter(ui::bvNone);
  Panel_Bottom->SetTabOrder(0);
  Panel_Bottom->OnResize() = [this](ui::TObject* Sender) { Panel_BottomResize(Sender); };

  btn_OK = new ui::TButton(this);
  btn_OK->SetParent(Panel_Bottom);
  btn_OK->SetBounds(185, 10, 75, 25);
  btn_OK->SetCursor(ui::crHandPoint);
  btn_OK->SetCaption(u"OK");
  btn_OK->SetDefault(true);
  btn_OK->SetModalResult(ui::mrOk);
  btn_OK->SetTabOrder(0);

  btn_Cancel = new ui::TButton(this);
  btn_Cancel->SetParent(Panel_Bottom);
  btn_Cancel->SetBounds(272, 10, 75, 25);
  btn_Cancel->SetCursor(ui::crHandPoint);
  btn_Cancel->SetCancel(true);
  btn_Cancel->SetCaption(u"Cancel");
  btn_Cancel->SetModalResult(ui::mrCancel);
  btn_Cancel->SetTabOrder(1);

  Panel2 = new ui::TPanel(this);
  Panel2->SetParent(this);
  Panel2->SetBounds(0, 354, 522, 31);
  Panel2->SetAlign(ui::alBottom);
  Panel2->SetBevelOuter(ui::bvNone);
  Panel2->SetBorderStyle(ui::bsSingle);
  Panel2->SetTabOrder(1);

  chk_FutureUpdate = new ui::TCheckBox(this);
  chk_FutureUpdate->SetParent(Panel2);
  chk_FutureUpdate->SetBounds(8, 6, 497, 17);
  chk_FutureUpdate->SetCaption(u"chk_FutureUpdate");
  chk_FutureUpdate->SetChecked(true);
  chk_FutureUpdate->SetTabOrder(0);

  Panel1 = new ui::TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetBounds(0, 0, 522, 354);
  Panel1->SetAlign(ui::alClient);
  Panel1->SetBevelInner(ui::bvSpace);
  Panel1->SetBevelOuter(ui::bvLowered);
  Panel1->SetBevelWidth(1);
  Panel1->SetCaption(u"Panel1");  // hidden behind the browser
  Panel1->SetTabOrder(2);

  WebBrowser = new ui::TWebBrowser(this);
  WebBrowser->SetParent(Panel1);
  WebBrowser->SetBounds(2, 2, 518, 350);
  WebBrowser->SetAlign(ui::alClient);
  WebBrowser->SetTabOrder(0);
}

void Tfrm_ShowInfoUpdate::Panel_BottomResize(ui::TObject*) {
  // The sum counts 6 pixels for a gap of 3, so the right margin is the wider one. Integer
  // division truncates towards zero, as the buttons' placement on a narrow panel needs.
  const int X = Panel_Bottom->Width() - (btn_OK->Width() + btn_Cancel->Width() + 6);
  btn_OK->SetLeft(X / 2);
  btn_Cancel->SetLeft(btn_OK->Left() + btn_OK->Width() + 3);
}
