// The colour an X server shows in the main window between its mapping and
// the toolkit's first frame.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace ivrel::shell {

// Under X11, fills the realized `window` with `colour` ("#rrggbb") wherever
// nothing is drawn yet, instead of black; elsewhere nothing. Main thread.
void set_x11_background(GtkWidget* window, std::string_view colour);

}  // namespace ivrel::shell
