#include "platform/ui/gtk/png_pixbuf.h"

namespace ui::gtk {

TPixbufPtr DecodePng(std::span<const std::uint8_t> Png) {
  GdkPixbufLoader* Loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (Loader == nullptr) return nullptr;
  TPixbufPtr Picture;
  const bool Decoded = gdk_pixbuf_loader_write(Loader, Png.data(), Png.size(), nullptr);
  // Closed in every case: an open loader warns when it goes.
  if (gdk_pixbuf_loader_close(Loader, nullptr) && Decoded) {
    if (GdkPixbuf* Pixbuf = gdk_pixbuf_loader_get_pixbuf(Loader)) Picture.reset(GDK_PIXBUF(g_object_ref(Pixbuf)));
  }
  g_object_unref(Loader);
  return Picture;
}

}  // namespace ui::gtk
