/*
 * Turns PNG bytes in memory into a GDI bitmap through a chain of WIC objects: stream, decoder,
 * first frame, pixel converter. Each stage reads from the one before, and nothing is written to
 * the bitmap until CopyPixels pulls the converted pixels through the chain. Any step that fails
 * returns null, and the holders release whatever was made so far.
 */
#include "platform/ui/win32/png_bitmap.h"

#include <windows.h>
#include <wincodec.h>

#include <climits>
#include <memory>

namespace ui::win32 {

namespace {

struct TReleaser {
  // COM objects are counted, so the holder gives up its reference instead of deleting; unique_ptr
  // skips this call for a null pointer.
  void operator()(IUnknown* Object) const { Object->Release(); }
};
template <class T>
using TComPtr = std::unique_ptr<T, TReleaser>;

}  // namespace

TBitmapPtr DecodePng(std::span<const std::uint8_t> Png, SIZE& Size) {
  if (Png.empty() || Png.size() > UINT_MAX) return nullptr;
  IWICImagingFactory* RawFactory = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&RawFactory)))) {
    return nullptr;
  }
  const TComPtr<IWICImagingFactory> Factory(RawFactory);
  IWICStream* RawStream = nullptr;
  if (FAILED(Factory->CreateStream(&RawStream))) return nullptr;
  const TComPtr<IWICStream> Stream(RawStream);
  // The stream reads the caller's bytes in place, without a copy, so Png must stay valid until the
  // pixels are copied below.
  if (FAILED(Stream->InitializeFromMemory(const_cast<BYTE*>(Png.data()), static_cast<DWORD>(Png.size())))) {
    return nullptr;
  }
  IWICBitmapDecoder* RawDecoder = nullptr;
  if (FAILED(Factory->CreateDecoderFromStream(Stream.get(), &GUID_ContainerFormatPng, WICDecodeMetadataCacheOnDemand,
                                              &RawDecoder))) {
    return nullptr;
  }
  const TComPtr<IWICBitmapDecoder> Decoder(RawDecoder);
  IWICBitmapFrameDecode* RawFrame = nullptr;
  if (FAILED(Decoder->GetFrame(0, &RawFrame))) return nullptr;
  const TComPtr<IWICBitmapFrameDecode> Frame(RawFrame);
  // The factory's converter, not WICConvertBitmapSource: that one is an export of
  // WindowsCodecs.dll, which the program would then import from beside itself.
  IWICFormatConverter* RawPixels = nullptr;
  if (FAILED(Factory->CreateFormatConverter(&RawPixels))) return nullptr;
  const TComPtr<IWICFormatConverter> Pixels(RawPixels);
  if (FAILED(Pixels->Initialize(Frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeCustom))) {
    return nullptr;
  }
  UINT Width = 0;
  UINT Height = 0;
  if (FAILED(Pixels->GetSize(&Width, &Height)) || Width == 0 || Height == 0 || Width > 65536 || Height > 65536) {
    return nullptr;
  }

  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof Info.bmiHeader;
  Info.bmiHeader.biWidth = static_cast<LONG>(Width);
  // A negative height puts the top row first in memory, the order in which CopyPixels writes.
  Info.bmiHeader.biHeight = -static_cast<LONG>(Height);  // top-down
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biCompression = BI_RGB;
  void* Bits = nullptr;
  TBitmapPtr Bitmap(::CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0));
  if (Bitmap == nullptr) return nullptr;
  // Four bytes a pixel keep every row a multiple of four, as a DIB requires, without padding: a
  // width of 3 gives 12.
  const UINT Stride = Width * 4;
  if (FAILED(Pixels->CopyPixels(nullptr, Stride, Stride * Height, static_cast<BYTE*>(Bits)))) return nullptr;
  // Set only on success; after a null return the caller's Size is unchanged.
  Size = {static_cast<LONG>(Width), static_cast<LONG>(Height)};
  return Bitmap;
}

}  // namespace ui::win32
