/*
 * Paints a disc into a pixbuf in memory and encodes it as PNG bytes.
 */
#include "tests/ui/test_picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdexcept>

namespace uitest {

std::vector<std::uint8_t> DiscPng(int Width, int Height) {
  GdkPixbuf* Picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, Width, Height);
  const int Stride = gdk_pixbuf_get_rowstride(Picture);
  guchar* Pixels = gdk_pixbuf_get_pixels(Picture);
  const double Radius = Width < Height ? Width / 2.0 : Height / 2.0;
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      const double DX = X + 0.5 - Width / 2.0;
      const double DY = Y + 0.5 - Height / 2.0;
      // Measured from pixel centres, one pixel inside the radius: at 40 x 30 the limit is 14 * 14
      // = 196, and corner (0, 0) gives 380.25 + 210.25 = 590.5, so it is transparent.
      const bool Inside = DX * DX + DY * DY <= (Radius - 1) * (Radius - 1);
      guchar* Pixel = Pixels + Y * Stride + X * 4;
      Pixel[0] = DiscRed;
      Pixel[1] = DiscGreen;
      Pixel[2] = DiscBlue;
      Pixel[3] = Inside ? 0xFF : 0x00;
    }
  }
  gchar* Buffer = nullptr;
  gsize Size = 0;
  const gboolean Saved = gdk_pixbuf_save_to_buffer(Picture, &Buffer, &Size, "png", nullptr, nullptr);
  // Released before the check, so that the throw does not leak it.
  g_object_unref(Picture);
  if (!Saved) throw std::runtime_error("cannot make the test picture");
  // Copied, because Buffer is GLib's memory and must go back through g_free.
  std::vector<std::uint8_t> Png(Buffer, Buffer + Size);
  g_free(Buffer);
  return Png;
}

}  // namespace uitest
