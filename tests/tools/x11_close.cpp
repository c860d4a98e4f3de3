// Asks an X window to close the way a window manager's close button does: a
// WM_DELETE_WINDOW client message. Usage: x11_close WINDOW-ID
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[]) {
  Display *display = argc == 2 ? XOpenDisplay(nullptr) : nullptr;
  if (display == nullptr) {
    fprintf(stderr, "usage: x11_close WINDOW-ID (with DISPLAY set)\n");
    return 2;
  }
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = strtoul(argv[1], nullptr, 0);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] =
      static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XCloseDisplay(display);
  return 0;
}
