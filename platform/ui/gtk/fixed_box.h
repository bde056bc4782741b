#pragma once
// A GTK container that places each child at exactly the rectangle the framework computed
// and asks for exactly the size it is given, whatever its children would like: the
// framework, not GTK, lays out our forms.

#include <gtk/gtk.h>

#include "platform/ui/controls.h"

namespace ui::gtk {

GtkWidget* FixedBoxNew();
// The size the box asks its parent for.
void FixedBoxSetSize(GtkWidget* Box, int Width, int Height);
// Adds Child at Bounds, or moves it there when it is in the box already.
void FixedBoxPlace(GtkWidget* Box, GtkWidget* Child, const TRect& Bounds);

}  // namespace ui::gtk
