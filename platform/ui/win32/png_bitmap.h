#pragma once
// PNG pictures decoded by the system's imaging component (WIC).

#include <windows.h>

#include <cstdint>
#include <span>

#include "platform/ui/win32/gdi_handles.h"

namespace ui::win32 {

// The picture as a 32-bit top-down DIB section with premultiplied alpha, as GdiAlphaBlend
// takes it; null when the data does not decode. Needs COM on the calling thread.
TBitmapPtr DecodePng(std::span<const std::uint8_t> Png, SIZE& Size);

}  // namespace ui::win32
