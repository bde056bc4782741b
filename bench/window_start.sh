#!/usr/bin/env bash
# Start-up of a window: time from exec until the window's first frame is drawn, and peak
# resident memory. An empty GTK 3 window (with GTK's default OpenGL set-up, and with
# GDK_GL=disable), the update window's widgets in plain GTK without GL, and the same
# window through the framework (label, PNG picture, progress bar, its own title bar; the
# GTK backend keeps GL off itself). Each program exits right after its first frame.
# Median of seven runs each, the programs taking turns; under Xvfb when there is no display.
# Goal: the framework's window within 10 ms and 2 MiB of the same widgets in plain GTK, and
# the program updater itself within 1.1x the time and memory of the empty GTK window (GL off).
# Usage: bench/window_start.sh [BUILD_DIR]   (default build-release, configured as Release)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-release}
runs=7
for tool in g++ pkg-config python3 xprop; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

[ -f "$build/build.ninja" ] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPDATER_TESTS=OFF -DUpdateTrustMachineRoots=ON >/dev/null
cmake --build "$build" --target platform updater >/dev/null

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# -noreset: a desktop's X server does not reset when its last client leaves; without it
# every run would wait for the reset after the previous one and time the server, not us.
if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
fi

# Both programs get the launch time (ns, CLOCK_REALTIME) as their argument and print
# "<milliseconds to first frame> <peak resident KiB>".
cat >"$work/report.h" <<'CODE'
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
static long long Launched;
static void Report(void) {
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
CODE

# Plain GTK: an empty window ("empty"), or the same window as the framework's built by
# hand ("widgets": header bar, fixed layout, label, picture, progress bar).
cat >"$work/bare.c" <<'CODE'
#include <gtk/gtk.h>
#include "report.h"
static gboolean Drawn(GtkWidget* W, cairo_t* C, gpointer D) { (void)W; (void)C; (void)D; Report(); return FALSE; }
int main(int argc, char** argv) {
  Launched = atoll(argv[2]);
  gtk_init(&argc, &argv);
  GtkWidget* Window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (strcmp(argv[1], "widgets") == 0) {
    GtkWidget* Bar = gtk_header_bar_new();
    gtk_header_bar_set_title(GTK_HEADER_BAR(Bar), "Update software");
    gtk_window_set_titlebar(GTK_WINDOW(Window), Bar);
    gtk_window_set_resizable(GTK_WINDOW(Window), FALSE);
    gtk_window_set_position(GTK_WINDOW(Window), GTK_WIN_POS_CENTER);
    GtkWidget* Fixed = gtk_fixed_new();
    gtk_widget_set_size_request(Fixed, 492, 78);
    gtk_container_add(GTK_CONTAINER(Window), Fixed);
    gtk_fixed_put(GTK_FIXED(Fixed), gtk_label_new("Downloading update. Please wait..."), 70, 16);
    GdkPixbuf* P = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 48, 48);
    gdk_pixbuf_fill(P, 0x2060E0FF);
    gchar* Buffer; gsize Size;
    gdk_pixbuf_save_to_buffer(P, &Buffer, &Size, "png", NULL, NULL);
    GdkPixbufLoader* Loader = gdk_pixbuf_loader_new_with_type("png", NULL);
    gdk_pixbuf_loader_write(Loader, (const guchar*)Buffer, Size, NULL);
    gdk_pixbuf_loader_close(Loader, NULL);
    gtk_fixed_put(GTK_FIXED(Fixed), gtk_image_new_from_pixbuf(gdk_pixbuf_loader_get_pixbuf(Loader)), 8, 14);
    GtkWidget* Progress = gtk_progress_bar_new();
    gtk_widget_set_size_request(Progress, 406, 17);
    gtk_fixed_put(GTK_FIXED(Fixed), Progress, 70, 43);
  } else {
    gtk_window_set_default_size(GTK_WINDOW(Window), 492, 78);
  }
  g_signal_connect_after(Window, "draw", G_CALLBACK(Drawn), NULL);
  gtk_widget_show_all(Window);
  gtk_main();
  return 0;
}
CODE

cat >"$work/framework.cpp" <<'CODE'
#include <gtk/gtk.h>
#include <vector>
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/gtk/gtk_probe.h"
#include "platform/ui/std_controls.h"
extern "C" {
#include "report.h"
}
// A 48 x 48 RGBA PNG: only its header matters to the layout; GdkPixbuf decodes the rest.
static std::vector<std::uint8_t> Picture() {
  GdkPixbuf* P = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 48, 48);
  gdk_pixbuf_fill(P, 0x2060E0FF);
  gchar* Buffer; gsize Size;
  gdk_pixbuf_save_to_buffer(P, &Buffer, &Size, "png", nullptr, nullptr);
  std::vector<std::uint8_t> Png(Buffer, Buffer + Size);
  g_free(Buffer); g_object_unref(P);
  return Png;
}
class TWindow : public ui::TForm {
 public:
  explicit TWindow(ui::TComponent* Owner) : TForm(Owner) {
    SetCaption(u"Update software"); SetBorderStyle(ui::bsSingle); SetBorderIcons({});
    SetPosition(ui::poScreenCenter); SetClientWidth(492); SetClientHeight(78);
    auto* Label = new ui::TLabel(this); Label->SetParent(this); Label->SetBounds(70, 16, 171, 13);
    Label->SetCaption(u"Downloading update. Please wait...");
    auto* Image = new ui::TImage(this); Image->SetParent(this); Image->SetBounds(8, 14, 48, 48);
    Image->SetAutoSize(true); Image->SetTransparent(true); Image->LoadPicture(Picture());
    auto* Bar = new ui::TProgressBar(this); Bar->SetParent(this); Bar->SetBounds(70, 43, 406, 17);
  }
};
static gboolean Drawn(GtkWidget*, cairo_t*, gpointer) { Report(); return FALSE; }
int main(int, char** argv) {
  Launched = atoll(argv[1]);
  ui::TApplication App(ui::TBackendKind::Gtk);
  App.SetTitle(u"Software Update");
  TWindow* Window = nullptr;
  App.CreateForm(Window);
  g_signal_connect_after(ui::gtk::ControlWidget(*Window), "draw", G_CALLBACK(Drawn), nullptr);
  App.Run();
}
CODE

# The program updater itself, unchanged: a preloaded library reports at its first frame.
cat >"$work/first_frame.c" <<'CODE'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <gtk/gtk.h>
#include "report.h"
static gboolean Drawn(GtkWidget* W, cairo_t* C, gpointer D) { (void)W; (void)C; (void)D; Report(); return FALSE; }
// GTK calls a widget's drawing directly unless a handler is connected, so one is connected to
// every window as it is mapped.
static gboolean Mapped(GSignalInvocationHint* H, guint N, const GValue* P, gpointer D) {
  (void)H; (void)N; (void)D;
  GObject* Widget = g_value_get_object(&P[0]);
  if (GTK_IS_WINDOW(Widget)) g_signal_connect_after(Widget, "draw", G_CALLBACK(Drawn), NULL);
  return TRUE;
}
gboolean gtk_init_check(int* argc, char*** argv) {
  gboolean (*Real)(int*, char***) = (gboolean (*)(int*, char***))dlsym(RTLD_NEXT, "gtk_init_check");
  const char* At = getenv("LAUNCHED_NS");
  Launched = At ? atoll(At) : 0;
  const gboolean Ready = Real(argc, argv);
  if (Ready) g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, Mapped, NULL, NULL);
  return Ready;
}
CODE

gtk_cflags=$(pkg-config --cflags gtk+-3.0)
gtk_libs=$(pkg-config --libs gtk+-3.0)
gcc -O2 -I"$work" $gtk_cflags "$work/bare.c" -o "$work/bare" $gtk_libs
g++ -O2 -std=c++20 -I. -I"$work" $gtk_cflags "$work/framework.cpp" -o "$work/framework" \
  "$build/platform/libplatform.a" $gtk_libs -ldl
gcc -O2 -shared -fPIC -I"$work" $gtk_cflags "$work/first_frame.c" -o "$work/first_frame.so" $gtk_libs -ldl
run_updater() { LAUNCHED_NS=$1 LD_PRELOAD="$work/first_frame.so" "$build/app/updater"; }

# The programs take turns, run after run, so that a slower spell of the machine falls on
# all of them alike. Each line of a program's samples: milliseconds, KiB.
# GDK keeps the visuals its OpenGL probe chose on the root window for later programs. The
# "GL default" runs pay that probe as a session's first GTK program does, and leave the
# root window as they found it for the others.
forget_gl_visuals() { xprop -root -remove GDK_VISUALS 2>/dev/null || true; }
first_gtk_program() { forget_gl_visuals; env -u GDK_GL "$@"; forget_gl_visuals; }
programs=(
  "empty GTK window, GL default|first_gtk_program $work/bare empty"
  "empty GTK window, GL disabled|env GDK_GL=disable $work/bare empty"
  "plain GTK widgets, GL disabled|env GDK_GL=disable $work/bare widgets"
  "framework update window|env -u GDK_GL $work/framework"
  "updater|run_updater"
)
for _ in $(seq "$runs"); do
  for index in "${!programs[@]}"; do
    command=${programs[$index]#*|}
    $command "$(date +%s%N)" >>"$work/samples.$index"
  done
done

for index in "${!programs[@]}"; do echo "${programs[$index]%%|*}"; done >"$work/labels"
python3 - "$work" <<'PY'
import statistics, sys
labels = open(f"{sys.argv[1]}/labels").read().splitlines()
medians = []
for index, label in enumerate(labels):
    rows = [tuple(map(float, line.split())) for line in open(f"{sys.argv[1]}/samples.{index}") if line.strip()]
    ms, mib = statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows) / 1024
    medians.append((ms, mib))
    print(f"{label:<32} {ms:7.1f} ms to first frame   {mib:6.1f} MiB peak")
(base_ms, base_mib), (ms, mib) = medians[1], medians[-1]
print(f"{'updater / empty window, GL off':<32} {ms / base_ms:7.2f} x time            {mib / base_mib:6.2f} x memory   (goal 1.10)")
PY
