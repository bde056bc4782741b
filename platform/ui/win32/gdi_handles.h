/*
 * Gives each handle back through its matching Win32 call when the unique_ptr or TScreenDC that
 * holds it ends.
 */
#pragma once
// Owning handles of windows and GDI objects.

#include <windows.h>

#include <memory>
#include <type_traits>

namespace ui::win32 {

// DestroyWindow works only on the thread that created the window, so a TWindowPtr must be emptied
// there.
struct TWindowDestroyer {
  void operator()(HWND Window) const { ::DestroyWindow(Window); }
};
struct TIconDestroyer {
  void operator()(HICON Icon) const { ::DestroyIcon(Icon); }
};
// DeleteObject fails for a font still selected in a device context, so a TScreenDC must end before
// the TFontPtr it uses.
struct TGdiObjectDeleter {
  void operator()(void* Object) const { ::DeleteObject(static_cast<HGDIOBJ>(Object)); }
};

using TWindowPtr = std::unique_ptr<std::remove_pointer_t<HWND>, TWindowDestroyer>;
using TIconPtr = std::unique_ptr<std::remove_pointer_t<HICON>, TIconDestroyer>;
using TFontPtr = std::unique_ptr<std::remove_pointer_t<HFONT>, TGdiObjectDeleter>;
using TBitmapPtr = std::unique_ptr<std::remove_pointer_t<HBITMAP>, TGdiObjectDeleter>;

// The screen's device context for measuring, with a font selected while it lives.
class TScreenDC {
 public:
  explicit TScreenDC(HFONT Font = nullptr) : FDC(::GetDC(nullptr)) {
    if (Font != nullptr) FOldFont = ::SelectObject(FDC, Font);
  }
  ~TScreenDC() {
    // Null when no font was selected.
    if (FOldFont != nullptr) ::SelectObject(FDC, FOldFont);
    ::ReleaseDC(nullptr, FDC);
  }
  TScreenDC(const TScreenDC&) = delete;
  TScreenDC& operator=(const TScreenDC&) = delete;
  HDC Get() const { return FDC; }

 private:
  HDC FDC;
  HGDIOBJ FOldFont = nullptr;
};

}  // namespace ui::win32
