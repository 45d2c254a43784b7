// The mouse's back and forward buttons: the engine hands them to the page as
// plain primary-button events that cannot be told apart, so the shell takes
// them before the view does and tells the page which one it was.
#include "shell_private.h"

namespace ivrel::shell {
namespace {

// X and GDK number the side buttons 8 (back) and 9 (forward).
constexpr guint k_back_button = 8;
constexpr guint k_forward_button = 9;

void on_pressed(GtkGestureClick* gesture, int /*n_press*/, double /*x*/, double /*y*/,
                gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
  if (button != k_back_button && button != k_forward_button) {
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
    return;
  }
  // Claimed: the view never sees the press, so no link under the pointer follows it.
  gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
  emit_event(s, "history-step",
             button == k_back_button ? R"({"step":"back"})" : R"({"step":"forward"})");
}

}  // namespace

void install_history_buttons(shell_state& s) {
  GtkGesture* click = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);  // every button; others pass on
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(click), GTK_PHASE_CAPTURE);
  g_signal_connect(click, "pressed", G_CALLBACK(on_pressed), &s);
  gtk_widget_add_controller(GTK_WIDGET(s.view), GTK_EVENT_CONTROLLER(click));
}

}  // namespace ivrel::shell
