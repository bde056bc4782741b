/* Plain GTK 3, for the start-up benchmark (window_start.sh, which preloads its probe): an
   empty window ("empty"), or the update window built by hand ("widgets": its title bar,
   fixed layout, font, label, picture and progress bar, set as the framework's GTK backend
   sets them). C, so that it carries no C++ runtime. */
#include <gtk/gtk.h>
#include <string.h>

/* Gives a reference that the caller must drop, or NULL when the file cannot be read or yields no
   picture. */
static GdkPixbuf* DecodePng(const char* Path) {
  gchar* Bytes = NULL;
  gsize Size = 0;
  if (!g_file_get_contents(Path, &Bytes, &Size, NULL)) return NULL;
  GdkPixbufLoader* Loader = gdk_pixbuf_loader_new_with_type("png", NULL);
  gdk_pixbuf_loader_write(Loader, (const guchar*)Bytes, Size, NULL);
  gdk_pixbuf_loader_close(Loader, NULL);
  GdkPixbuf* Picture = gdk_pixbuf_loader_get_pixbuf(Loader);
  /* The loader owns the picture it hands out; without a reference of our own it would go with the
     loader on the next line. */
  if (Picture) g_object_ref(Picture);
  g_object_unref(Loader);
  g_free(Bytes);
  return Picture;
}

/* A provider added to one widget's context does not style its children. The window's font reaches
   the label only because CSS font properties are inherited. */
static void AddStyle(GtkWidget* Widget, const char* Css) {
  GtkCssProvider* Style = gtk_css_provider_new();
  gtk_css_provider_load_from_data(Style, Css, -1, NULL);
  gtk_style_context_add_provider(gtk_widget_get_style_context(Widget), GTK_STYLE_PROVIDER(Style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  /* The style context keeps its own reference. */
  g_object_unref(Style);
}

static void BuildUpdateWindow(GtkWidget* Window) {
  g_set_application_name("Software Update");
  gtk_window_set_title(GTK_WINDOW(Window), "Update software");
  GtkWidget* Bar = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(Bar), "Update software");
  /* Nothing on either side of the colon means no buttons at either end of the title bar. */
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(Bar), ":");
  gtk_window_set_titlebar(GTK_WINDOW(Window), Bar);
  gtk_window_set_resizable(GTK_WINDOW(Window), FALSE);
  gtk_window_set_position(GTK_WINDOW(Window), GTK_WIN_POS_CENTER);
  AddStyle(Window, "* { font-family: \"Tahoma\", sans-serif; font-size: 11px; }");
  GtkWidget* Fixed = gtk_fixed_new();
  /* The size is asked for the content and not the window, so the title bar comes on top of the 78
     pixels. */
  gtk_widget_set_size_request(Fixed, 492, 78);
  gtk_container_add(GTK_CONTAINER(Window), Fixed);

  GtkWidget* Label = gtk_label_new("Downloading update. Please wait...");
  gtk_label_set_xalign(GTK_LABEL(Label), 0);
  gtk_label_set_yalign(GTK_LABEL(Label), 0);
  gtk_widget_set_size_request(Label, 171, 13);
  gtk_fixed_put(GTK_FIXED(Fixed), Label, 70, 16);

  GdkPixbuf* Picture = DecodePng(BENCH_PICTURE);
  GtkWidget* Image = gtk_image_new_from_pixbuf(Picture);
  /* The image widget holds its own reference by now. */
  if (Picture) g_object_unref(Picture);
  gtk_widget_set_halign(Image, GTK_ALIGN_START);
  gtk_widget_set_valign(Image, GTK_ALIGN_START);
  gtk_widget_set_size_request(Image, 48, 48);
  gtk_fixed_put(GTK_FIXED(Fixed), Image, 8, 14);

  GtkWidget* Progress = gtk_progress_bar_new();
  /* A size request sizes the widget and not the trough inside it, so the bar's thickness has to
     come from CSS. */
  AddStyle(Progress, "trough, progress { min-height: 15px; }");
  gtk_widget_set_size_request(Progress, 406, 17);
  gtk_fixed_put(GTK_FIXED(Fixed), Progress, 70, 43);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s empty|widgets\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  GtkWidget* Window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (strcmp(argv[1], "widgets") == 0) {
    BuildUpdateWindow(Window);
  } else {
    /* A word other than "widgets" ends up here, with a window as large as the other one's content. */
    gtk_window_set_default_size(GTK_WINDOW(Window), 492, 78);
  }
  gtk_widget_show_all(Window);
  /* No handler here quits this loop; under the benchmark the preloaded probe ends the process at
     the first drawn frame. */
  gtk_main();
  return 0;
}
