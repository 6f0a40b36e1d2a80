/* Sends a window the close request that a window manager sends when its
 * close button or Alt+F4 is pressed: a WM_PROTOCOLS client message with
 * WM_DELETE_WINDOW. (xdotool's windowclose destroys the window instead,
 * which no window manager does.)
 *   cc -o wm-close tools/wm-close.c -lX11
 *   wm-close WINDOW_ID        (decimal or 0x hexadecimal, as xdotool prints)
 */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: wm-close WINDOW_ID\n");
    return 2;
  }
  char* end = NULL;
  const Window window = (Window)strtoul(argv[1], &end, 0);
  if (end == argv[1] || *end != '\0') {
    fprintf(stderr, "wm-close: not a window id: %s\n", argv[1]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "wm-close: can't open the display\n");
    return 1;
  }
  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
