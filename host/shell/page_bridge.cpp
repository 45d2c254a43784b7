// The page-side bridge: the injected scripts, and the message handler that
// hands each call to a built-in command or to the command bridge.
#include "assets.h"
#include "bridge.h"
#include "shell_private.h"

namespace ivrel::shell {
namespace {

constexpr const char* k_handler = "ivrel";

// Answers one page call on the main thread; its events go to the page's
// subscribers of each event.
class page_responder final : public responder {
 public:
  page_responder(WebKitScriptMessageReply* reply, JSCContext* context, shell_state& s)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        shell_(s) {}
  ~page_responder() override {
    // A call dropped without an answer still ends in exactly one reply.
    if (reply_) webkit_script_message_reply_return_error_message(reply_, "call dropped");
    release();
  }

  void resolve(std::string json) override {
    GBytes* bytes = g_bytes_new_static(json.data(), json.size());
    JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
    g_bytes_unref(bytes);
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
    release();
  }

  void reject(std::string message) override {
    webkit_script_message_reply_return_error_message(reply_, message.c_str());
    release();
  }

  void event(const std::string& name, std::string payload) override {
    emit_event(shell_, name, payload);
  }

 private:
  void release() {
    if (reply_) webkit_script_message_reply_unref(reply_);
    reply_ = nullptr;
    if (context_) g_object_unref(context_);
    context_ = nullptr;
  }
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  shell_state& shell_;
};

std::string string_at(JSCValue* array, unsigned index) {
  JSCValue* v = jsc_value_object_get_property_at_index(array, index);
  std::string out;
  if (jsc_value_is_string(v)) {
    char* text = jsc_value_to_string(v);
    out = text;
    g_free(text);
  }
  g_object_unref(v);
  return out;
}

gboolean on_message(WebKitUserContentManager* /*manager*/, JSCValue* message,
                    WebKitScriptMessageReply* reply, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  if (!jsc_value_is_array(message)) {
    webkit_script_message_reply_return_error_message(reply, "malformed command call");
    return TRUE;
  }
  std::string name = string_at(message, 0);
  std::string args = string_at(message, 1);
  std::unique_ptr<responder> answer =
      std::make_unique<page_responder>(reply, jsc_value_get_context(message), s);
  if (handle_builtin(s, name, args, answer)) return TRUE;
  if (s.bridge) {
    command_call call{name, std::move(args), std::move(answer)};
    if (s.bridge->handle(call)) return TRUE;
    answer = std::move(call.reply);
  }
  answer->reject(not_found_message(name));
  return TRUE;
}

}  // namespace

void install_page_bridge(shell_state& s, WebKitUserContentManager* content) {
  std::string allow = std::string(k_origin) + "/*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  for (const auto& script : injected_scripts()) {
    std::string source(script.source);
    WebKitUserScript* us =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, us);
    webkit_user_script_unref(us);
  }
  if (!s.options.start_script.empty()) {
    WebKitUserScript* us =
        webkit_user_script_new(s.options.start_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, us);
    webkit_user_script_unref(us);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(content, k_handler,
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::ivrel", G_CALLBACK(on_message),
                   &s);
}

}  // namespace ivrel::shell
