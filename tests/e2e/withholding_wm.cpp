// A window manager that maps and places windows as they ask but never gives one the
// keyboard focus, as one with strict focus-stealing prevention treats a program it did not
// start itself. It announces the desktop's "activate this window" request (and ignores it),
// so that a program cannot simply take the focus itself. Prints "ready" once it manages the
// screen; runs until its display goes.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  Display* Screen = XOpenDisplay(nullptr);
  if (Screen == nullptr) return 1;
  const Window Root = DefaultRootWindow(Screen);
  Window Check = XCreateSimpleWindow(Screen, Root, -1, -1, 1, 1, 0, 0, 0);
  const Atom Supporting = XInternAtom(Screen, "_NET_SUPPORTING_WM_CHECK", False);
  Atom Active = XInternAtom(Screen, "_NET_ACTIVE_WINDOW", False);
  const auto Bytes = [](auto* Value) { return reinterpret_cast<unsigned char*>(Value); };
  XChangeProperty(Screen, Root, Supporting, XA_WINDOW, 32, PropModeReplace, Bytes(&Check), 1);
  XChangeProperty(Screen, Check, Supporting, XA_WINDOW, 32, PropModeReplace, Bytes(&Check), 1);
  XChangeProperty(Screen, Root, XInternAtom(Screen, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                  Bytes(&Active), 1);
  XSelectInput(Screen, Root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSetInputFocus(Screen, None, RevertToNone, CurrentTime);
  XSync(Screen, False);  // another window manager would make this fail
  std::puts("ready");
  std::fflush(stdout);

  for (XEvent Event;;) {
    XNextEvent(Screen, &Event);
    if (Event.type == MapRequest) {
      XMapWindow(Screen, Event.xmaprequest.window);
    } else if (Event.type == ConfigureRequest) {
      const XConfigureRequestEvent& Request = Event.xconfigurerequest;
      XWindowChanges Changes{Request.x, Request.y, Request.width, Request.height, Request.border_width,
                             Request.above, Request.detail};
      XConfigureWindow(Screen, Request.window, static_cast<unsigned>(Request.value_mask), &Changes);
    }
  }
}
