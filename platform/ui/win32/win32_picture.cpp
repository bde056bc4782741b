// The picture control in Win32: a window of our own that blends its PNG picture, alpha and
// all, onto the ground of the window it sits in.

#include "platform/ui/win32/png_bitmap.h"
#include "platform/ui/win32/win32_peers.h"

namespace ui::win32 {

namespace {

class TWin32Picture final : public TChildPeer<TImagePeer>, private TWindowProcedure {
 public:
  explicit TWin32Picture(TWin32Backend& Backend) : TChildPeer(Backend, PictureClass, 0) {
    BindProcedure(FWindow, this);
  }

  // A picture that does not decode shows as nothing.
  void SetPicture(const std::vector<std::uint8_t>& Png) override {
    FSize = {};
    FBitmap = DecodePng(Png, FSize);
    ::InvalidateRect(FWindow, nullptr, TRUE);
  }

 private:
  LRESULT HandleMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) override {
    switch (Message) {
      case WM_ERASEBKGND:
        return TRUE;  // painted whole in WM_PAINT
      case WM_PAINT: {
        PAINTSTRUCT Paint;
        const HDC DC = ::BeginPaint(Window, &Paint);
        Draw(DC);
        ::EndPaint(Window, &Paint);
        return 0;
      }
      default:
        return ::DefWindowProcW(Window, Message, WParam, LParam);
    }
  }

  // The parent's ground (its class brush), then the picture in the top left corner, as it
  // was designed.
  void Draw(HDC DC) const {
    RECT Area{};
    ::GetClientRect(FWindow, &Area);
    auto Ground = reinterpret_cast<HBRUSH>(::GetClassLongPtrW(::GetParent(FWindow), GCLP_HBRBACKGROUND));
    ::FillRect(DC, &Area, Ground != nullptr ? Ground : ::GetSysColorBrush(COLOR_BTNFACE));
    if (FBitmap == nullptr) return;
    const HDC Memory = ::CreateCompatibleDC(DC);
    const HGDIOBJ Old = ::SelectObject(Memory, FBitmap.get());
    const BLENDFUNCTION Blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // gdi32's own AlphaBlend (msimg32's forwards to it): gdi32 is a KnownDLL, msimg32 is not.
    ::GdiAlphaBlend(DC, 0, 0, FSize.cx, FSize.cy, Memory, 0, 0, FSize.cx, FSize.cy, Blend);
    ::SelectObject(Memory, Old);
    ::DeleteDC(Memory);
  }

  TBitmapPtr FBitmap;
  SIZE FSize{};
};

}  // namespace

std::unique_ptr<TImagePeer> NewImagePeer(TWin32Backend& Backend) { return std::make_unique<TWin32Picture>(Backend); }

}  // namespace ui::win32
