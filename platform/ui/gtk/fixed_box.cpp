/*
 * Keeps a size and a set of child rectangles that GTK's own layout only reads back. FixedBoxPlace
 * attaches a copy of the rectangle to the child itself; when GTK allocates the box, SizeAllocate
 * walks the children and AllocateChild looks each rectangle up again. The size requests return
 * just the two numbers that FixedBoxSetSize stored.
 */
#include "platform/ui/gtk/fixed_box.h"

namespace {

struct UpdaterFixedBox {
  // GObject casts by address, so the parent instance must stay the first member.
  GtkFixed Parent;
  int Width;
  int Height;
};

struct UpdaterFixedBoxClass {
  GtkFixedClass ParentClass;
};

G_DEFINE_TYPE(UpdaterFixedBox, updater_fixed_box, GTK_TYPE_FIXED)

GQuark BoundsQuark() {
  static const GQuark Quark = g_quark_from_static_string("updater-fixed-box-bounds");
  return Quark;
}

UpdaterFixedBox* AsBox(GtkWidget* Widget) {
  return G_TYPE_CHECK_INSTANCE_CAST(Widget, updater_fixed_box_get_type(), UpdaterFixedBox);
}

void GetPreferredWidth(GtkWidget* Widget, gint* Minimum, gint* Natural) {
  *Minimum = *Natural = AsBox(Widget)->Width;
}

void GetPreferredHeight(GtkWidget* Widget, gint* Minimum, gint* Natural) {
  *Minimum = *Natural = AsBox(Widget)->Height;
}

void AllocateChild(GtkWidget* Child, gpointer Data) {
  if (!gtk_widget_get_visible(Child)) return;
  const auto* Box = static_cast<const GtkAllocation*>(Data);
  const auto* Bounds = static_cast<const ui::TRect*>(g_object_get_qdata(G_OBJECT(Child), BoundsQuark()));
  if (Bounds == nullptr) return;
  // GTK wants every child asked for its size before it is given one.
  GtkRequisition Ignored;
  gtk_widget_get_preferred_size(Child, &Ignored, nullptr);
  // GtkFixed has no window of its own by default, so children count from the same origin as the
  // box: in a box at (10, 20), Left 5 and Top 7 give (15, 27).
  GtkAllocation Allocation{Box->x + Bounds->Left, Box->y + Bounds->Top, Bounds->Width(), Bounds->Height()};
  gtk_widget_size_allocate(Child, &Allocation);
}

void SizeAllocate(GtkWidget* Widget, GtkAllocation* Allocation) {
  gtk_widget_set_allocation(Widget, Allocation);
  gtk_container_forall(GTK_CONTAINER(Widget), AllocateChild, Allocation);
}

// Children show only within their parent, as controls do on every desktop.
gboolean Draw(GtkWidget* Widget, cairo_t* Cairo) {
  cairo_save(Cairo);
  cairo_rectangle(Cairo, 0, 0, gtk_widget_get_allocated_width(Widget), gtk_widget_get_allocated_height(Widget));
  cairo_clip(Cairo);
  const gboolean Handled = GTK_WIDGET_CLASS(updater_fixed_box_parent_class)->draw(Widget, Cairo);
  cairo_restore(Cairo);
  return Handled;
}

void updater_fixed_box_class_init(UpdaterFixedBoxClass* Class) {
  auto* WidgetClass = GTK_WIDGET_CLASS(Class);
  WidgetClass->draw = Draw;
  WidgetClass->get_preferred_width = GetPreferredWidth;
  WidgetClass->get_preferred_height = GetPreferredHeight;
  WidgetClass->size_allocate = SizeAllocate;
}

void updater_fixed_box_init(UpdaterFixedBox* Box) {
  Box->Width = 0;
  Box->Height = 0;
}

}  // namespace

namespace ui::gtk {

GtkWidget* FixedBoxNew() { return GTK_WIDGET(g_object_new(updater_fixed_box_get_type(), nullptr)); }

void FixedBoxSetSize(GtkWidget* Box, int Width, int Height) {
  UpdaterFixedBox* Self = AsBox(Box);
  if (Self->Width == Width && Self->Height == Height) return;
  Self->Width = Width;
  Self->Height = Height;
  gtk_widget_queue_resize(Box);
}

void FixedBoxPlace(GtkWidget* Box, GtkWidget* Child, const TRect& Bounds) {
  // Replacing the entry or finalizing the child runs the deleter, which frees the old copy. It is
  // set before the put because AllocateChild skips a child without one.
  g_object_set_qdata_full(G_OBJECT(Child), BoundsQuark(), new TRect(Bounds),
                          [](gpointer Data) { delete static_cast<TRect*>(Data); });
  if (gtk_widget_get_parent(Child) == Box) {
    // The box's requested size does not depend on its children, so a new allocation is enough.
    gtk_widget_queue_allocate(Box);
  } else {
    // GTK refuses a child that still has another parent, so remove it there first.
    gtk_fixed_put(GTK_FIXED(Box), Child, Bounds.Left, Bounds.Top);
  }
}

}  // namespace ui::gtk
