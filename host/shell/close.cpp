// Closing the window: the page is asked first whether edits would be lost,
// and may ask the user itself; a page that cannot answer gets the shell's own
// question, so no edit is lost without a choice.
#include <string>

#include "dialogs.h"
#include "shell_private.h"

namespace ivrel::shell {
namespace {

constexpr int k_close_check_timeout_ms = 1500;

// The window closes for good; Quit and Close Window end up here too.
void close_now(shell_state& s) {
  s.close_confirmed = true;
  if (s.native_dialogs) s.native_dialogs->cancel_all(true);
  if (s.window) gtk_window_close(s.window);
}

void on_discard_response(GtkDialog* dialog, int response, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  gtk_window_destroy(GTK_WINDOW(dialog));
  s.close_pending = false;
  if (response == GTK_RESPONSE_ACCEPT) close_now(s);
}

// Only when the page cannot ask (it did not answer): the user still decides,
// so no edit is lost without a choice.
void confirm_discard(shell_state& s) {
  // GtkAlertDialog needs GTK 4.10; this is the 4.8 way.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* dialog = gtk_message_dialog_new(
      s.window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "Close without knowing whether edits are saved?");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      "The page is not answering, so it cannot say whether the open document has unsaved "
      "edits. Closing the window now loses any it has.");
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Keep Open", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Close Anyway", GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  g_signal_connect(dialog, "response", G_CALLBACK(on_discard_response), &s);
  gtk_window_present(GTK_WINDOW(dialog));
  G_GNUC_END_IGNORE_DEPRECATIONS
}

struct close_check {
  shell_state* s;
  bool answered = false;
  guint timeout = 0;
};

// The page's answer: "close", "asking" (its own dialog is up and it closes
// the window itself once the edits are saved or discarded), or nothing.
void close_check_answered(close_check* c, const std::string& answer) {
  if (c->answered) return;
  c->answered = true;
  c->s->close_pending = false;
  if (answer == "close")
    close_now(*c->s);
  else if (answer != "asking")
    confirm_discard(*c->s);
}

void on_close_answer(GObject* view, GAsyncResult* res, gpointer data) {
  auto* c = static_cast<close_check*>(data);
  GError* err = nullptr;
  JSCValue* v =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), res, &err);
  std::string answer;
  if (v && jsc_value_is_string(v)) {
    char* text = jsc_value_to_string(v);
    answer = text;
    g_free(text);
  }
  if (v) g_object_unref(v);
  if (err) g_error_free(err);
  if (!c->answered) g_source_remove(c->timeout);
  close_check_answered(c, answer);
  delete c;
}

void on_close_timeout(gpointer data) { close_check_answered(static_cast<close_check*>(data), ""); }

// The page handles the request: it answers at once whether to close now or
// that it is asking the user. A page that does not answer in time (hung, or
// still loading) gets the shell's own question instead, never a silent close.
void ask_page_then_close(shell_state& s) {
  auto* c = new close_check{&s};
  c->timeout = g_timeout_add_once(k_close_check_timeout_ms, on_close_timeout, c);
  const char* script =
      "return window.__IVREL_EVENTS__ ? window.__IVREL_EVENTS__.closeRequested() : 'close';";
  webkit_web_view_call_async_javascript_function(s.view, script, -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_close_answer, c);
}

}  // namespace

gboolean on_window_close_request(GtkWindow*, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  if (s.close_confirmed || !s.view) return FALSE;
  if (!s.close_pending) {
    s.close_pending = true;
    ask_page_then_close(s);
  }
  return TRUE;
}

void close_window_now(shell_state& s) { close_now(s); }

void request_close(shell_state& s) {
  if (s.native_dialogs) s.native_dialogs->cancel_all();
  if (s.window)
    gtk_window_close(s.window);  // goes through the unsaved-edits check
  else if (s.app)
    g_application_quit(G_APPLICATION(s.app));
}

}  // namespace ivrel::shell
