// A bare Win32 program, for the start-up benchmark under Wine (window_start.sh --windows):
// the update window built by hand with the system's calls, as the framework's Win32 backend
// builds it: a captioned window without buttons, client area 492 x 78 in the middle of the
// work area, the label in Tahoma of 11 pixels, the PNG picture decoded with WIC and blended
// onto the window's ground, and a progress bar (common controls 6, by the manifest).

#include <windows.h>
#include <commctrl.h>
#include <wincodec.h>

#include <climits>

#include "embedded/bench_pictures.h"

namespace {

// Filled by DecodePicture and read by PictureProcedure. It stays null when decoding fails, and
// then only the ground is painted.
HBITMAP Picture = nullptr;
SIZE PictureSize{};

// Takes the pointer by reference to clear it and accepts null, so DecodePicture can release all
// five objects whichever step failed.
template <class T>
void Release(T*& Object) {
  if (Object != nullptr) Object->Release();
  Object = nullptr;
}

// update.png as a top-down 32-bit premultiplied DIB section.
void DecodePicture() {
  // The WIC stream reads these bytes in place, so they have to stay valid until it is released
  // below.
  const auto Png = bench_pictures::UpdatePng();
  IWICImagingFactory* Factory = nullptr;
  IWICStream* Stream = nullptr;
  IWICBitmapDecoder* Decoder = nullptr;
  IWICBitmapFrameDecode* Frame = nullptr;
  IWICFormatConverter* Pixels = nullptr;
  UINT Width = 0;
  UINT Height = 0;
  // Each step needs the object made by the one before, and && stops at the first failure with the
  // later pointers still null. COM must already be initialised on this thread, which wWinMain does
  // first.
  if (SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&Factory))) &&
      SUCCEEDED(Factory->CreateStream(&Stream)) &&
      SUCCEEDED(Stream->InitializeFromMemory(const_cast<BYTE*>(Png.data()), static_cast<DWORD>(Png.size()))) &&
      SUCCEEDED(Factory->CreateDecoderFromStream(Stream, &GUID_ContainerFormatPng, WICDecodeMetadataCacheOnDemand,
                                                 &Decoder)) &&
      SUCCEEDED(Decoder->GetFrame(0, &Frame)) && SUCCEEDED(Factory->CreateFormatConverter(&Pixels)) &&
      SUCCEEDED(Pixels->Initialize(Frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)) &&
      SUCCEEDED(Pixels->GetSize(&Width, &Height))) {
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof Info.bmiHeader;
    Info.bmiHeader.biWidth = static_cast<LONG>(Width);
    // A negative height makes the first row in memory the top one, the order in which CopyPixels
    // delivers them.
    Info.bmiHeader.biHeight = -static_cast<LONG>(Height);
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    void* Bits = nullptr;
    Picture = ::CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    if (Picture != nullptr) {
      // Rows of 32-bit pixels need no padding: a picture 48 pixels wide has a stride of 192 bytes,
      // and 48 such rows take 9216.
      Pixels->CopyPixels(nullptr, Width * 4, Width * 4 * Height, static_cast<BYTE*>(Bits));
      PictureSize = {static_cast<LONG>(Width), static_cast<LONG>(Height)};
    }
  }
  // Reached after success and failure alike; the bitmap has its own copy of the pixels and needs
  // none of these any more.
  Release(Pixels);
  Release(Frame);
  Release(Decoder);
  Release(Stream);
  Release(Factory);
}

LRESULT CALLBACK PictureProcedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  // Claims the erasing as done, because WM_PAINT fills the whole area itself; erasing first would
  // paint the ground twice.
  if (Message == WM_ERASEBKGND) return TRUE;
  if (Message != WM_PAINT) return ::DefWindowProcW(Window, Message, WParam, LParam);
  PAINTSTRUCT Paint;
  // BeginPaint also marks the area as painted. Without it Windows would keep sending WM_PAINT, and
  // the benchmark's watcher would keep finding something left to paint.
  const HDC DC = ::BeginPaint(Window, &Paint);
  RECT Area{};
  ::GetClientRect(Window, &Area);
  ::FillRect(DC, &Area, ::GetSysColorBrush(COLOR_BTNFACE));
  if (Picture != nullptr) {
    const HDC Memory = ::CreateCompatibleDC(DC);
    // The old bitmap is put back before the DC is deleted, since a bitmap still selected into a DC
    // cannot be deleted at the end of the program.
    const HGDIOBJ Old = ::SelectObject(Memory, Picture);
    // The constant 255 leaves the transparency to each pixel's alpha. AC_SRC_ALPHA expects
    // premultiplied colours, which is why the decoder converts to PBGRA.
    const BLENDFUNCTION Blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::GdiAlphaBlend(DC, 0, 0, PictureSize.cx, PictureSize.cy, Memory, 0, 0, PictureSize.cx, PictureSize.cy, Blend);
    ::SelectObject(Memory, Old);
    ::DeleteDC(Memory);
  }
  ::EndPaint(Window, &Paint);
  return 0;
}

LRESULT CALLBACK WindowProcedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  switch (Message) {
    case WM_CTLCOLORSTATIC:
      ::SetBkColor(reinterpret_cast<HDC>(WParam), ::GetSysColor(COLOR_BTNFACE));
      // The colour set above fills behind the letters and this brush the rest of the label. It
      // belongs to the system and must not be deleted.
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    case WM_DESTROY:
      ::PostQuitMessage(0);
      // The quit message makes GetMessageW return 0, which ends the loop in wWinMain.
      return 0;
    default:
      return ::DefWindowProcW(Window, Message, WParam, LParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR, int) {
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Registers the progress bar's class, which must exist before that control is created below.
  INITCOMMONCONTROLSEX Controls{sizeof Controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&Controls);

  WNDCLASSEXW Class{};
  Class.cbSize = sizeof Class;
  Class.lpfnWndProc = WindowProcedure;
  Class.hInstance = Instance;
  Class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // A system colour given as a class brush is its index plus one, so that index 0 is not taken for
  // no brush.
  Class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  Class.lpszClassName = L"BenchWindow";
  ::RegisterClassExW(&Class);
  // The same structure serves the second class; only the procedure, the ground and the name
  // differ. It has no ground brush because PictureProcedure paints its own.
  Class.lpfnWndProc = PictureProcedure;
  Class.hbrBackground = nullptr;
  Class.lpszClassName = L"BenchPicture";
  ::RegisterClassExW(&Class);

  // WS_CAPTION without WS_SYSMENU gives a title bar with no buttons. WS_CLIPCHILDREN keeps the
  // window's erasing off its controls.
  const DWORD Style = WS_CAPTION | WS_CLIPCHILDREN;
  // Starts as the client area and is grown by the frame, so left and top turn negative: with side
  // borders of 3 pixels it runs from -3 to 495, a width of 498.
  RECT Frame{0, 0, 492, 78};
  ::AdjustWindowRectEx(&Frame, Style, FALSE, 0);
  const int Width = Frame.right - Frame.left;
  const int Height = Frame.bottom - Frame.top;
  RECT Area{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &Area, 0);
  // The work area need not start at 0, as with a taskbar on the left, so its origin is added. In
  // one from 0 to 1920, a window 498 wide starts at 711.
  const HWND Window = ::CreateWindowExW(0, L"BenchWindow", L"Update software", Style,
                                        Area.left + (Area.right - Area.left - Width) / 2,
                                        Area.top + (Area.bottom - Area.top - Height) / 2, Width, Height, nullptr,
                                        nullptr, Instance, nullptr);

  LOGFONTW Font{};
  // A negative height asks for characters of 11 pixels; a positive one would mean the whole line
  // cell.
  Font.lfHeight = -11;
  Font.lfWeight = FW_NORMAL;
  Font.lfCharSet = DEFAULT_CHARSET;
  lstrcpyW(Font.lfFaceName, L"Tahoma");
  // The label uses this font without owning it, so it is deleted only after the message loop.
  const HFONT Tahoma = ::CreateFontIndirectW(&Font);
  const HWND Label = ::CreateWindowExW(0, L"Static", L"Downloading update. Please wait...",
                                       WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 70,
                                       16, 171, 13, Window, nullptr, Instance, nullptr);
  ::SendMessageW(Label, WM_SETFONT, reinterpret_cast<WPARAM>(Tahoma), FALSE);
  // Done before the window is shown, so that the first paint already has the picture.
  DecodePicture();
  ::CreateWindowExW(0, L"BenchPicture", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 8, 14, 48, 48, Window, nullptr,
                    Instance, nullptr);
  ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 70, 43, 406, 17, Window,
                    nullptr, Instance, nullptr);

  ::ShowWindow(Window, SW_SHOWNORMAL);
  MSG Message;
  // GetMessageW gives 0 for the quit message and -1 on an error; the comparison ends the loop on
  // both.
  while (::GetMessageW(&Message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&Message);
    ::DispatchMessageW(&Message);
  }
  ::DeleteObject(Tahoma);
  if (Picture != nullptr) ::DeleteObject(Picture);
  ::CoUninitialize();
  return 0;
}
