#pragma once
// Controls: the parts of a form that have a place on it. Positions are in pixels, relative
// to the client area of the parent. The backend-neutral object holds every property; its
// peer (backend.h) mirrors them in the window system.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/component.h"

namespace ui {

enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TCursor : std::int16_t { crDefault = 0, crHandPoint = -21 };

struct TSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TSize&) const = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

class TWinControl;
class TForm;
class TControlPeer;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  void SetParent(TWinControl* AParent);
  // The form this control is on (the control itself for a form); null while unparented.
  TForm* ParentForm();

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }

  // An aligned control keeps to an edge of its parent (or fills what the others leave) and
  // follows the parent's size; its stored position orders it among those at the same edge.
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // Position in the parent's keyboard focus order, from 0; setting it moves the others on.
  int TabOrder() const;
  void SetTabOrder(int Value);

  // Fired after the size changed, once for the first layout, never while the form is built.
  TNotifyEvent& OnResize() { return FOnResize; }

  // For backends.
  TControlPeer& Peer() const { return *FPeer; }
  bool HasPeer() const { return FPeer != nullptr; }

 protected:
  // The most derived class's constructor gives the control its peer; the peer is then
  // brought up to date with every property set so far.
  void SetPeer(std::unique_ptr<TControlPeer> Peer);
  // Lets a control that sizes itself (to its text or picture) correct a new size.
  virtual void CanAutoSize(int& /*AWidth*/, int& /*AHeight*/) {}
  // Called after Left, Top, Width or Height changed; the default tells the peer.
  virtual void BoundsChanged(bool Resized);
  // Tells the peer where the control sits in its parent's native container.
  void UpdatePeerBounds();
  virtual void Resize();
  // Called after the font in effect may have changed: the form's font was set, or the
  // control (or a container it is in) moved to another parent. The default tells the peer.
  virtual void FontChanged();
  // True while the form this control is on is still being built from its definition.
  bool Loading();
  // Requests a new layout of the parent after a change that may move its aligned controls.
  void RequestAlign();

 private:
  friend class TWinControl;
  friend class TForm;

  TWinControl* FParent = nullptr;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  TAlign FAlign = alNone;
  bool FVisible = true;
  TCursor FCursor = crDefault;
  TNotifyEvent FOnResize;
  std::unique_ptr<TControlPeer> FPeer;
};

// A control that holds other controls.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // The controls this one is the parent of, in the order they were placed on it.
  const std::vector<TControl*>& Controls() const { return FControls; }
  // The controls in keyboard focus order.
  const std::vector<TControl*>& TabList() const { return FTabList; }

  int ClientWidth() const;
  int ClientHeight() const;
  TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
  // Lays out the aligned controls again.
  void Realign();

 protected:
  // Width of the frame that lies outside the client area, on each side.
  virtual int BorderSize() const { return 0; }
  // The part of the client area that aligned controls share.
  virtual TRect AlignRect() const { return ClientRect(); }
  void BoundsChanged(bool Resized) override;
  // Realigns this control and every control inside it; the first layout of a form.
  void RealignTree();
  // Fires Resize for this control and every control inside it.
  void ResizeTree();
  // Tells every control inside that the font changed.
  void FontChangedTree();
  // Tells the peers of the controls inside that the client area moved in the native
  // container (after BorderSize changed).
  void ClientOriginChanged();

 private:
  friend class TControl;
  void Insert(TControl& Control);
  void Remove(TControl& Control);
  void TabOrderChanged();

  std::vector<TControl*> FControls;
  std::vector<TControl*> FTabList;
  bool FAligning = false;
};

}  // namespace ui
