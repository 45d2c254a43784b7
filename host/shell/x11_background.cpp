// The X server's fill of a newly mapped window, kept apart from the rest of
// the shell so that Xlib's macros reach no other file.
#include "x11_background.h"

#include <gdk/gdk.h>

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

#include <cmath>
#include <string>

namespace ivrel::shell {

void set_x11_background(GtkWidget* window, std::string_view colour) {
#ifdef GDK_WINDOWING_X11
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
  GdkRGBA c;
  if (!gdk_rgba_parse(&c, std::string(colour).c_str())) return;
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const Window xid = gdk_x11_surface_get_xid(surface);
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(display, xid, &attrs) || attrs.visual->red_mask != 0xff0000 ||
      attrs.visual->green_mask != 0xff00 || attrs.visual->blue_mask != 0xff)
    return;
  auto byte = [](double v) { return static_cast<unsigned long>(std::lround(v * 255)); };
  unsigned long pixel = byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
  if (attrs.depth == 32) pixel |= 0xff000000UL;  // opaque on a visual with alpha
  XSetWindowBackground(display, xid, pixel);
#else
  (void)window;
  (void)colour;
#endif
}

}  // namespace ivrel::shell
