/* Preloaded by the start-up benchmark (window_start.sh) into every program it measures, the
   program updater unchanged among them: at the first frame drawn in the program's first
   window it prints "<milliseconds since launch> <peak resident KiB>" and ends the program.
   The launch time comes in LAUNCHED_NS (CLOCK_REALTIME, nanoseconds). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static long long Launched;

static gboolean Drawn(GtkWidget* Widget, cairo_t* Cairo, gpointer Data) {
  (void)Widget;
  (void)Cairo;
  (void)Data;
  struct timespec Now;
  clock_gettime(CLOCK_REALTIME, &Now);
  const double Ms = ((long long)Now.tv_sec * 1000000000LL + Now.tv_nsec - Launched) / 1e6;
  long PeakKiB = 0;
  char Line[256];
  FILE* Status = fopen("/proc/self/status", "r");
  while (Status && fgets(Line, sizeof Line, Status)) {
    if (strncmp(Line, "VmHWM:", 6) == 0) PeakKiB = atol(Line + 6);
  }
  if (Status) fclose(Status);
  printf("%.1f %ld\n", Ms, PeakKiB);
  fflush(stdout);
  _exit(0);
}

/* GTK calls a widget's drawing directly unless a handler is connected, so one is connected
   to every window as it is mapped. */
static gboolean Mapped(GSignalInvocationHint* Hint, guint Count, const GValue* Values, gpointer Data) {
  (void)Hint;
  (void)Count;
  (void)Data;
  GObject* Widget = g_value_get_object(&Values[0]);
  if (GTK_IS_WINDOW(Widget)) g_signal_connect_after(Widget, "draw", G_CALLBACK(Drawn), NULL);
  return TRUE;
}

static void WatchWindows(void) {
  static gboolean Watching = FALSE;
  if (Watching) return;
  Watching = TRUE;
  const char* At = getenv("LAUNCHED_NS");
  Launched = At ? atoll(At) : 0;
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, Mapped, NULL, NULL);
}

gboolean gtk_init_check(int* argc, char*** argv) {
  gboolean (*Real)(int*, char***) = (gboolean(*)(int*, char***))dlsym(RTLD_NEXT, "gtk_init_check");
  const gboolean Ready = Real(argc, argv);
  if (Ready) WatchWindows();
  return Ready;
}

/* gtk_init reaches gtk_init_check inside GTK, past this library. */
void gtk_init(int* argc, char*** argv) {
  void (*Real)(int*, char***) = (void (*)(int*, char***))dlsym(RTLD_NEXT, "gtk_init");
  Real(argc, argv);
  WatchWindows();
}
