// The hidden diagram view: a web view of the app's context on the diagram
// page (mermaid and nothing else of the app), in a web process of its own,
// made when the page first asks for a drawing. Drawings go one at a time,
// each within its budget: one that takes longer ends the view's process and
// is answered with the reason, and the next loads the page again in a new
// process; a process that ends by itself is answered for too, and a new view
// takes what waits. After a while without drawings the view is let go, and
// its process with it.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <deque>

#include "assets.h"
#include "bridge.h"
#include "dialogs.h"  // complete, for shell_state's destructor
#include "shell_private.h"

namespace ivrel::shell {

struct diagram_job {
  diagram_request request;
  std::unique_ptr<responder> reply;
};

struct diagram_drawer {
  // Owned references
  WebKitWebView* view = nullptr;  // sunk: no widget holds it
  GCancellable* call = nullptr;   // the drawing under way, cancelled when abandoned
  guint timer = 0;                // the budget of the drawing, or of the page's load
  guint idle = 0;                 // lets the view go when it fires
  guint retry = 0;                // goes on once a process has ended by itself
  unsigned budget_ms = 0;         // the budget the drawing under way was given

  bool loading = false;   // the diagram page is on its way
  bool loaded = false;    // and has loaded, in the view's current process
  bool own_load = false;  // the shell's load, not yet judged by the policy
  bool ended = false;     // its process ended by itself: a new view takes over
  std::optional<diagram_job> current;
  std::deque<diagram_job> waiting;
};

// Here, where the drawer is complete.
shell_state::shell_state() = default;
shell_state::~shell_state() = default;

namespace {

using nlohmann::json;

// A few drawings wait (each of the page's views asks for one at a time);
// more are refused rather than held.
constexpr std::size_t k_waiting_limit = 16;
// A web process starting on a busy machine, and mermaid's first chunks.
constexpr guint k_load_budget_ms = 30000;

// The page's script has run once its load is complete; a page without its
// drawing function (its script failed) says so.
constexpr const char* k_draw_call =
    "if (document.readyState !== 'complete')"
    "  await new Promise((r) => addEventListener('load', r, { once: true }));"
    "const diagrams = globalThis.ivrelDiagram;"
    "if (!diagrams) return JSON.stringify({ error: 'the diagram page did not start' });"
    "return JSON.stringify(await diagrams.draw(source, theme, id));";

constexpr const char* k_process_ended = "the drawing's process ended before it was done";

std::string page_uri(const shell_state& s) {
  return std::string(k_diagram_origin) + "/" + s.config->diagram_page;
}

// "8 seconds", "0.5 seconds".
std::string seconds(unsigned ms) {
  char text[32];
  if (ms % 1000 == 0)
    std::snprintf(text, sizeof text, "%u second%s", ms / 1000, ms == 1000 ? "" : "s");
  else
    std::snprintf(text, sizeof text, "%.1f seconds", ms / 1000.0);
  return text;
}

void clear_timer(guint& timer) {
  if (timer) g_source_remove(timer);
  timer = 0;
}

void abandon_call(diagram_drawer& d) {
  if (!d.call) return;
  g_cancellable_cancel(d.call);
  g_object_unref(d.call);
  d.call = nullptr;
}

void answer(diagram_job& job, const result<std::string>& drawing) {
  if (drawing)
    job.reply->resolve(json(drawing.value()).dump(-1, ' ', false, json::error_handler_t::replace));
  else
    job.reply->reject(drawing.message());
}

// Answers the drawing under way and forgets it.
void finish_current(diagram_drawer& d, const result<std::string>& drawing) {
  clear_timer(d.timer);
  abandon_call(d);
  if (!d.current) return;
  diagram_job job = std::move(*d.current);
  d.current.reset();
  answer(job, drawing);
}

void fail_waiting(diagram_drawer& d, const std::string& why) {
  auto waiting = std::move(d.waiting);
  d.waiting.clear();
  for (auto& job : waiting) job.reply->reject(why);
}

// Ends the view's process; the next drawing loads the page in a new one.
void end_process(diagram_drawer& d) {
  d.loading = false;
  d.loaded = false;
  if (d.view) webkit_web_view_terminate_web_process(d.view);
}

// Lets the view go, and its process, keeping what waits: the next drawing
// makes a new one.
void drop_view(shell_state& s) {
  auto& d = *s.diagrams;
  clear_timer(d.timer);
  clear_timer(d.idle);
  clear_timer(d.retry);
  d.ended = false;
  if (!d.view) return;
  g_signal_handlers_disconnect_by_data(d.view, &s);
  end_process(d);
  g_object_unref(std::exchange(d.view, nullptr));
}

void pump(shell_state& s);

void on_idle(gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  s.diagrams->idle = 0;
  release_diagram_view(s);
}

void on_budget(gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  auto& d = *s.diagrams;
  d.timer = 0;
  if (d.current) {
    finish_current(d, fail("drawing it took longer than " + seconds(d.budget_ms)));
  } else {
    fail_waiting(d, "the diagram page did not load");
  }
  end_process(d);
  pump(s);
}

void on_drawn(GObject* source, GAsyncResult* res, gpointer data) {
  auto* call = static_cast<GCancellable*>(data);
  GError* err = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &err);
  // An abandoned call's drawer has answered for it already, and may be gone.
  const bool abandoned = g_cancellable_is_cancelled(call);
  bool ended = false;
  auto* s = static_cast<shell_state*>(g_object_get_data(G_OBJECT(call), "shell"));
  g_object_unref(call);
  std::optional<result<std::string>> drawing;
  if (!abandoned) {
    if (err &&
        g_error_matches(err, WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_SCRIPT_FAILED)) {
      drawing = fail(std::string("the diagram page could not draw it (") + err->message + ")");
    } else if (err) {
      // No answer at all: the process has ended (the call hears of it first).
      drawing = fail(k_process_ended);
      ended = true;
    } else if (!value || !jsc_value_is_string(value)) {
      drawing = fail("the diagram page answered no drawing");
    } else {
      char* text = jsc_value_to_string(value);
      drawing = drawing_of(text ? text : "");
      g_free(text);
    }
  }
  if (value) g_object_unref(value);
  if (err) g_error_free(err);
  if (!drawing) return;
  finish_current(*s->diagrams, *drawing);
  if (ended) drop_view(*s);
  pump(*s);
}

void start_drawing(shell_state& s) {
  auto& d = *s.diagrams;
  d.current = std::move(d.waiting.front());
  d.waiting.pop_front();
  const diagram_request& r = d.current->request;
  if (!g_utf8_validate(r.source.data(), static_cast<gssize>(r.source.size()), nullptr) ||
      r.source.find('\0') != std::string::npos) {
    finish_current(d, fail("the diagram's source is not text"));
    return pump(s);
  }
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "source", g_variant_new_string(r.source.c_str()));
  g_variant_builder_add(&args, "{sv}", "theme", g_variant_new_string(r.dark ? "dark" : "light"));
  g_variant_builder_add(&args, "{sv}", "id", g_variant_new_string(r.id.c_str()));
  d.call = g_cancellable_new();
  g_object_set_data(G_OBJECT(d.call), "shell", &s);
  d.budget_ms = s.options.diagrams.budget_ms;
  d.timer = g_timeout_add_once(d.budget_ms, on_budget, &s);
  webkit_web_view_call_async_javascript_function(d.view, k_draw_call, -1,
                                                 g_variant_builder_end(&args), nullptr, nullptr,
                                                 d.call, on_drawn, g_object_ref(d.call));
}

// The view loads the diagram page once, when the shell asks, and goes nowhere else.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  bool go = false;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    go = s.diagrams->own_load && uri && uri == page_uri(s);
    if (go) s.diagrams->own_load = false;
  } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    go = webkit_response_policy_decision_is_main_frame_main_resource(
        WEBKIT_RESPONSE_POLICY_DECISION(decision));
  }
  if (go)
    webkit_policy_decision_use(decision);
  else
    webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  auto& d = *s.diagrams;
  if (event != WEBKIT_LOAD_FINISHED || !d.loading) return;
  d.loading = false;
  d.loaded = true;
  clear_timer(d.timer);
  pump(s);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  auto& d = *s.diagrams;
  if (!d.loading) return TRUE;  // a navigation the policy refused
  clear_timer(d.timer);
  fail_waiting(d, "the diagram page did not load");
  end_process(d);
  return TRUE;
}

// The process ended by itself (it crashed, or ran out of memory): the view
// is let go, and a new one takes what waits.
void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  auto& d = *s.diagrams;
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const bool was_loading = d.loading;
  d.loading = false;
  d.loaded = false;
  d.ended = true;
  if (d.current)
    finish_current(d, fail(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                               ? "drawing it took more memory than the system allows"
                               : k_process_ended));
  else if (was_loading)
    // A page that cannot load is not loaded again and again.
    fail_waiting(d, "the diagram page did not load");
  clear_timer(d.timer);
  // Not within the view's own signal.
  if (!d.retry)
    d.retry = g_idle_add_once(
        +[](gpointer st) {
          auto& state = *static_cast<shell_state*>(st);
          state.diagrams->retry = 0;
          drop_view(state);
          pump(state);
        },
        &s);
}

// Nothing the diagram page asks of the window happens: no dialogs, prints,
// permissions, files, notifications or full screen.
gboolean refuse(WebKitWebView*, gpointer, gpointer) { return TRUE; }
gboolean refuse_full_screen(WebKitWebView*, gpointer) { return TRUE; }
gboolean deny(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}
gboolean cancel_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
  webkit_file_chooser_request_cancel(request);
  return TRUE;
}

void make_view(shell_state& s) {
  auto& d = *s.diagrams;
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (!s.options.diagrams.start_script.empty()) {
    std::string allow = std::string(k_diagram_origin) + "/*";
    const char* allow_list[] = {allow.c_str(), nullptr};
    WebKitUserScript* script = webkit_user_script_new(
        s.options.diagrams.start_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
      "enable-html5-local-storage", FALSE, "enable-html5-database", FALSE, "enable-page-cache",
      FALSE, "enable-webgl", FALSE, "enable-webaudio", FALSE, "enable-media", FALSE,
      "enable-media-stream", FALSE, "enable-encrypted-media", FALSE, "enable-developer-extras",
      FALSE, "javascript-can-open-windows-automatically", FALSE, "javascript-can-access-clipboard",
      FALSE, "allow-modal-dialogs", FALSE, "enable-back-forward-navigation-gestures", FALSE,
      nullptr);
  // The app's context, for its scheme; no command bridge, no injected scripts.
  d.view = WEBKIT_WEB_VIEW(g_object_ref_sink(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_view_get_context(s.view),
                   "user-content-manager", content, "settings", settings, nullptr)));
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(d.view, "decide-policy", G_CALLBACK(on_decide_policy), &s);
  g_signal_connect(d.view, "create", G_CALLBACK(on_create), &s);
  g_signal_connect(d.view, "load-changed", G_CALLBACK(on_load_changed), &s);
  g_signal_connect(d.view, "load-failed", G_CALLBACK(on_load_failed), &s);
  g_signal_connect(d.view, "web-process-terminated", G_CALLBACK(on_terminated), &s);
  g_signal_connect(d.view, "permission-request", G_CALLBACK(deny), &s);
  g_signal_connect(d.view, "run-file-chooser", G_CALLBACK(cancel_chooser), &s);
  g_signal_connect(d.view, "enter-fullscreen", G_CALLBACK(refuse_full_screen), &s);
  for (const char* signal : {"script-dialog", "print", "show-notification"})
    g_signal_connect(d.view, signal, G_CALLBACK(refuse), &s);
}

void start_load(shell_state& s) {
  auto& d = *s.diagrams;
  d.loading = true;
  d.own_load = true;
  d.timer = g_timeout_add_once(k_load_budget_ms, on_budget, &s);
  webkit_web_view_load_uri(d.view, page_uri(s).c_str());
}

// Starts what can start: the view, the page's load, or the next drawing; a
// view with nothing left to draw is let go after a while.
void pump(shell_state& s) {
  auto& d = *s.diagrams;
  if (d.current || d.ended) return;
  if (d.waiting.empty()) {
    if (d.view && !d.idle) d.idle = g_timeout_add_once(s.options.diagrams.idle_ms, on_idle, &s);
    return;
  }
  clear_timer(d.idle);
  if (!d.view) {
    if (!s.view) return fail_waiting(d, "the window is closing");
    make_view(s);
  }
  if (!d.loaded) {
    if (!d.loading) start_load(s);
    return;
  }
  start_drawing(s);
}

}  // namespace

void draw_diagram(shell_state& s, diagram_request request, std::unique_ptr<responder> reply) {
  if (!s.diagrams) s.diagrams = std::make_unique<diagram_drawer>();
  auto& d = *s.diagrams;
  if (d.waiting.size() >= k_waiting_limit) {
    reply->reject("too many diagrams are waiting to be drawn");
    return;
  }
  d.waiting.push_back(diagram_job{std::move(request), std::move(reply)});
  pump(s);
}

bool is_diagram_view(const shell_state& s, WebKitWebView* view) {
  return view && s.diagrams && s.diagrams->view == view;
}

WebKitWebView* diagram_view_of(const shell_state& s) {
  return s.diagrams ? s.diagrams->view : nullptr;
}

void serve_diagram_view(shell_state& s, WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::string_view address(uri ? uri : "");
  switch (diagram_view_load(address, s.config->diagram_page)) {
    case diagram_load::page_file: {
      std::string_view path = address.substr(k_diagram_origin.size());
      path = path.substr(0, path.find_first_of("?#"));
      answer_asset(request, packaged_assets().find(path), s.config->diagram_security_policy);
      return;
    }
    case diagram_load::own_image:
      if (serve_image(s, request, k_diagram_origin)) return;
      break;
    case diagram_load::app_image:
      if (serve_image(s, request)) return;
      break;
    case diagram_load::refused:
      break;
  }
  answer_asset(request, nullptr, {});
}

void drop_waiting_diagrams(shell_state& s) {
  if (s.diagrams) fail_waiting(*s.diagrams, "the page was left");
}

void release_diagram_view(shell_state& s) {
  if (!s.diagrams) return;
  auto& d = *s.diagrams;
  finish_current(d, fail("the drawing was stopped"));
  fail_waiting(d, "the drawing was stopped");
  drop_view(s);
}

}  // namespace ivrel::shell
