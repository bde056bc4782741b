// The update window follows the screen's resolution: its stored geometry and font were
// designed at 96 pixels per inch. The expectations are the stored definition multiplied
// by hand (halves rounded away from zero); the picture keeps its own 48 x 48 pixels.

#include <gtest/gtest.h>

// After these: the X11 headers define None, Bool and Status as macros.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/update.h"
#include "platform/ui/application.h"
#include "platform/ui/gtk/gtk_probe.h"
#include "platform/ui/headless/headless.h"
#include "tests/ui/display_lock.h"

namespace {

struct TGeometry {
  int PixelsPerInch;
  int ClientWidth, ClientHeight;
  int LabelLeft, LabelTop;
  ui::TRect Image, Bar;
  int FontHeight;
};

constexpr TGeometry Geometries[] = {
    {96, 492, 78, 70, 16, {8, 14, 56, 62}, {70, 43, 476, 60}, -11},
    {120, 615, 98, 88, 20, {10, 18, 58, 66}, {88, 54, 595, 75}, -14},
    {192, 984, 156, 140, 32, {16, 28, 64, 76}, {140, 86, 952, 120}, -22},
};

TEST(WindowScaling, StoredGeometryAndFontFollowTheScreen) {
  for (const TGeometry& Expected : Geometries) {
    SCOPED_TRACE(Expected.PixelsPerInch);
    ui::TApplication Application(ui::TBackendKind::Headless);
    ui::headless::System().PixelsPerInch = Expected.PixelsPerInch;
    Application.CreateForm(Form18);
    EXPECT_EQ(Form18->ClientWidth(), Expected.ClientWidth);
    EXPECT_EQ(Form18->ClientHeight(), Expected.ClientHeight);
    EXPECT_EQ(Form18->Label1->Left(), Expected.LabelLeft);
    EXPECT_EQ(Form18->Label1->Top(), Expected.LabelTop);
    EXPECT_EQ(Form18->Image1->BoundsRect(), Expected.Image);
    EXPECT_EQ(Form18->ProgressBar1->BoundsRect(), Expected.Bar);
    EXPECT_EQ(Form18->FontHeight(), Expected.FontHeight);
    EXPECT_EQ(Form18->PixelsPerInch(), Expected.PixelsPerInch);
  }
}

// The resolution the display's Xft.dpi resource gives (read with Xlib's own resource
// lookup): GTK goes by it on a display without desktop settings, and takes 96 without it.
int ResourcePixelsPerInch() {
  const char* Value = XGetDefault(gdk_x11_display_get_xdisplay(gdk_display_get_default()), "Xft", "dpi");
  return Value != nullptr ? std::atoi(Value) : 96;
}

GdkPoint PlaceIn(GtkWidget* Client, const ui::TControl& Control) {
  GdkPoint Place{};
  gtk_widget_translate_coordinates(ui::gtk::ControlWidget(Control), Client, 0, 0, &Place.x, &Place.y);
  return Place;
}

// The real window on the display, as GTK lays it out. scripts/test.sh's display has 96
// pixels per inch; ctest runs this once more on a display of its own set to 192.
TEST(WindowScaling, OnScreen) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  uitest::TDisplayLock Lock;
  auto Application = uitest::StartDesktopApplication();
  const int PixelsPerInch = ResourcePixelsPerInch();
  const TGeometry* Expected = nullptr;
  for (const TGeometry& Geometry : Geometries)
    if (Geometry.PixelsPerInch == PixelsPerInch) Expected = &Geometry;
  if (Expected == nullptr) GTEST_SKIP() << "no expectations for " << PixelsPerInch << " pixels per inch";

  Application->CreateForm(Form18);  // shown by its definition
  GtkWidget* Client = ui::gtk::FormClientWidget(*Form18);
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!gtk_widget_get_mapped(ui::gtk::ControlWidget(*Form18)) && std::chrono::steady_clock::now() < GiveUp) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(gtk_widget_get_mapped(Client));

  EXPECT_EQ(gtk_widget_get_allocated_width(Client), Expected->ClientWidth);
  EXPECT_EQ(gtk_widget_get_allocated_height(Client), Expected->ClientHeight);
  const GdkPoint Label = PlaceIn(Client, *Form18->Label1);
  EXPECT_EQ(Label.x, Expected->LabelLeft);
  EXPECT_EQ(Label.y, Expected->LabelTop);
  const GdkPoint Image = PlaceIn(Client, *Form18->Image1);
  EXPECT_EQ(Image.x, Expected->Image.Left);
  EXPECT_EQ(Image.y, Expected->Image.Top);
  GtkWidget* Bar = ui::gtk::ControlWidget(*Form18->ProgressBar1);
  const GdkPoint BarPlace = PlaceIn(Client, *Form18->ProgressBar1);
  EXPECT_EQ(BarPlace.x, Expected->Bar.Left);
  EXPECT_EQ(BarPlace.y, Expected->Bar.Top);
  EXPECT_EQ(gtk_widget_get_allocated_width(Bar), Expected->Bar.Width());
  EXPECT_EQ(gtk_widget_get_allocated_height(Bar), Expected->Bar.Height());

  // The text is drawn in the scaled size: the label's font at the resolution Pango draws it.
  PangoContext* Text = gtk_widget_get_pango_context(ui::gtk::ControlWidget(*Form18->Label1));
  const PangoFontDescription* Font = pango_context_get_font_description(Text);
  double Pixels = static_cast<double>(pango_font_description_get_size(Font)) / PANGO_SCALE;
  if (!pango_font_description_get_size_is_absolute(Font)) Pixels *= pango_cairo_context_get_resolution(Text) / 72;
  EXPECT_NEAR(Pixels, -Expected->FontHeight, 0.5);
}

}  // namespace
