#pragma once
// PNG bytes decoded into a GdkPixbuf.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <memory>
#include <span>

namespace ui::gtk {

struct TPixbufRelease {
  void operator()(GdkPixbuf* Pixbuf) const { g_object_unref(Pixbuf); }
};
using TPixbufPtr = std::unique_ptr<GdkPixbuf, TPixbufRelease>;

// Null when the bytes are not a PNG image.
TPixbufPtr DecodePng(std::span<const std::uint8_t> Png);

}  // namespace ui::gtk
