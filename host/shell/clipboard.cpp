// What the window puts on its clipboards (CLIPBOARD, and PRIMARY for the
// selection) reaches other programs without holding the main thread.
//
// The engine offers copied text as a string value for GTK to serialize, and
// GTK 4.8's string serializer writes through a converter stream that it drops
// unclosed: the drop closes it synchronously, and over X11 a transfer in
// pieces (INCR, past 256 KiB) then waits on the main thread for the reader to
// take a piece, which only the main thread can see. The window froze for good
// on a paste of a long text elsewhere. GTK's X11 writer also sends whatever
// one write hands it as a single X request, which the server refuses past its
// request limit (16 MiB): larger forms never arrived.
//
// So every content set on either clipboard is wrapped: its text goes out as
// UTF-8 bytes in each text form the serializer would offer, its other forms
// as the bytes the content writes, and both in slices that each fit one
// piece of the transfer, all asynchronously. A reader that gives up midway
// leaves one stalled transfer behind, never a stalled window.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "shell_private.h"

namespace ivrel::shell {
namespace {

// GTK's X11 writer sends what it holds once 256 KiB are buffered: writes of
// this size keep each piece near that.
constexpr gsize k_slice = 64 * 1024;

constexpr const char* k_utf8 = "text/plain;charset=utf-8";
constexpr const char* k_plain = "text/plain";

// The text form in the locale's character set, which the serializer also
// offers where that set is not UTF-8; empty otherwise.
const std::string& locale_form() {
  static const std::string form = [] {
    const char* charset = nullptr;
    return g_get_charset(&charset) ? std::string() : std::string("text/plain;charset=") + charset;
  }();
  return form;
}

// A form the content writes, captured once; requests wait while it is.
struct capture {
  GBytes* bytes = nullptr;
  std::vector<GTask*> waiting;
};

struct content_state {
  GdkContentProvider* inner = nullptr;   // the content as it was set (owned)
  gulong inner_changed = 0;              // its "content-changed" handler
  std::map<std::string, capture> forms;  // by mime type, besides the text's
};

}  // namespace

G_DECLARE_FINAL_TYPE(IvrelClipboardContent, ivrel_clipboard_content, IVREL, CLIPBOARD_CONTENT,
                     GdkContentProvider)

struct _IvrelClipboardContent {
  GdkContentProvider parent_instance;
  content_state* state;
};

G_DEFINE_FINAL_TYPE(IvrelClipboardContent, ivrel_clipboard_content, GDK_TYPE_CONTENT_PROVIDER)

namespace {

content_state& state_of(gpointer content) { return *IVREL_CLIPBOARD_CONTENT(content)->state; }

bool has_text(GdkContentProvider* content) {
  GdkContentFormats* formats = gdk_content_provider_ref_formats(content);
  bool text = gdk_content_formats_contain_gtype(formats, G_TYPE_STRING);
  gdk_content_formats_unref(formats);
  return text;
}

void free_value(gpointer value) {
  g_value_unset(static_cast<GValue*>(value));
  g_free(value);
}

// The string `content` holds now, as bytes that keep the value alive (no
// copy); null when it holds none.
GBytes* text_of(GdkContentProvider* content) {
  auto* value = g_new0(GValue, 1);
  g_value_init(value, G_TYPE_STRING);
  const char* text = nullptr;
  if (gdk_content_provider_get_value(content, value, nullptr)) text = g_value_get_string(value);
  if (!text) {
    free_value(value);
    return nullptr;
  }
  return g_bytes_new_with_free_func(text, std::strlen(text), free_value, value);
}

// The text in the locale's character set, characters it lacks as "?".
GBytes* local_text(GBytes* utf8) {
  const char* charset = nullptr;
  g_get_charset(&charset);
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_bytes_get_data(utf8, &size));
  gsize written = 0;
  char* local = g_convert_with_fallback(text, static_cast<gssize>(size), charset, "UTF-8", "?",
                                        nullptr, &written, nullptr);
  return local ? g_bytes_new_take(local, written) : nullptr;
}

// One write of bytes into a stream, a slice at a time; the task's data.
struct slice_write {
  GOutputStream* stream;
  GBytes* bytes = nullptr;
  gsize offset = 0;
};

void free_slice_write(gpointer data) {
  auto* w = static_cast<slice_write*>(data);
  g_object_unref(w->stream);
  if (w->bytes) g_bytes_unref(w->bytes);
  delete w;
}

void write_next_slice(GTask* task);

void on_slice_written(GObject* stream, GAsyncResult* result, gpointer data) {
  auto* task = G_TASK(data);
  GError* error = nullptr;
  gssize n = g_output_stream_write_finish(G_OUTPUT_STREAM(stream), result, &error);
  if (n < 0) {
    g_task_return_error(task, error);
    g_object_unref(task);
    return;
  }
  static_cast<slice_write*>(g_task_get_task_data(task))->offset += static_cast<gsize>(n);
  write_next_slice(task);
}

void write_next_slice(GTask* task) {
  auto* w = static_cast<slice_write*>(g_task_get_task_data(task));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(w->bytes, &size));
  if (w->offset >= size) {
    g_task_return_boolean(task, TRUE);
    g_object_unref(task);
    return;
  }
  g_output_stream_write_async(w->stream, data + w->offset, std::min(k_slice, size - w->offset),
                              g_task_get_priority(task), g_task_get_cancellable(task),
                              on_slice_written, task);
}

// Writes `bytes` into the task's stream and ends the task; takes `bytes`.
void write_bytes(GTask* task, GBytes* bytes) {
  static_cast<slice_write*>(g_task_get_task_data(task))->bytes = bytes;
  write_next_slice(task);
}

void fail(GTask* task, const GError* error) {
  g_task_return_error(task, g_error_copy(error));
  g_object_unref(task);
}

// A form being captured from the inner content into memory.
struct capture_job {
  IvrelClipboardContent* content;  // held until the capture ends
  std::string mime;
  GOutputStream* memory;
};

void on_captured(GObject* inner, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<capture_job*>(data);
  GError* error = nullptr;
  GBytes* bytes = nullptr;
  if (gdk_content_provider_write_mime_type_finish(GDK_CONTENT_PROVIDER(inner), result, &error) &&
      g_output_stream_close(job->memory, nullptr, &error))  // memory: never waits
    bytes = g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(job->memory));
  auto& forms = state_of(job->content).forms;
  auto at = forms.find(job->mime);
  if (at != forms.end()) {
    std::vector<GTask*> waiting = std::move(at->second.waiting);
    if (bytes)
      at->second.bytes = g_bytes_ref(bytes);
    else
      forms.erase(at);  // a later request tries again
    for (GTask* task : waiting) {
      if (bytes)
        write_bytes(task, g_bytes_ref(bytes));
      else
        fail(task, error);
    }
  }
  if (bytes) g_bytes_unref(bytes);
  if (error) g_error_free(error);
  g_object_unref(job->memory);
  g_object_unref(job->content);
  delete job;
}

void write_form(IvrelClipboardContent* self, const std::string& mime, GTask* task) {
  capture& form = self->state->forms[mime];
  if (form.bytes) return write_bytes(task, g_bytes_ref(form.bytes));
  form.waiting.push_back(task);
  if (form.waiting.size() > 1) return;
  auto* job = new capture_job{IVREL_CLIPBOARD_CONTENT(g_object_ref(self)), mime,
                              g_memory_output_stream_new_resizable()};
  gdk_content_provider_write_mime_type_async(self->state->inner, mime.c_str(), job->memory,
                                             g_task_get_priority(task), nullptr, on_captured, job);
}

GdkContentFormats* content_ref_formats(GdkContentProvider* provider) {
  GdkContentProvider* inner = state_of(provider).inner;
  GdkContentFormatsBuilder* builder = gdk_content_formats_builder_new();
  if (has_text(inner)) {
    gdk_content_formats_builder_add_mime_type(builder, k_utf8);
    gdk_content_formats_builder_add_mime_type(builder, k_plain);
    if (!locale_form().empty())
      gdk_content_formats_builder_add_mime_type(builder, locale_form().c_str());
  }
  GdkContentFormats* formats = gdk_content_provider_ref_formats(inner);
  gdk_content_formats_builder_add_formats(builder, formats);
  gdk_content_formats_unref(formats);
  return gdk_content_formats_builder_free_to_formats(builder);
}

void content_write_mime_type_async(GdkContentProvider* provider, const char* mime_type,
                                   GOutputStream* stream, int io_priority,
                                   GCancellable* cancellable, GAsyncReadyCallback callback,
                                   gpointer user_data) {
  auto* self = IVREL_CLIPBOARD_CONTENT(provider);
  GTask* task = g_task_new(provider, cancellable, callback, user_data);
  g_task_set_priority(task, io_priority);
  g_task_set_source_tag(task, reinterpret_cast<gpointer>(content_write_mime_type_async));
  g_task_set_task_data(task, new slice_write{G_OUTPUT_STREAM(g_object_ref(stream))},
                       free_slice_write);
  const std::string mime = mime_type;
  const bool text_form =
      mime == k_utf8 || mime == k_plain || (!locale_form().empty() && mime == locale_form());
  if (text_form) {
    GBytes* text = text_of(self->state->inner);
    if (text && mime == locale_form()) {
      GBytes* local = local_text(text);
      g_bytes_unref(text);
      text = local;
    }
    if (text) return write_bytes(task, text);
  } else {
    GdkContentFormats* formats = gdk_content_provider_ref_formats(self->state->inner);
    bool offered = gdk_content_formats_contain_mime_type(formats, mime_type);
    gdk_content_formats_unref(formats);
    if (offered) return write_form(self, mime, task);
  }
  g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED,
                          "Cannot provide contents as \"%s\"", mime_type);
  g_object_unref(task);
}

gboolean content_write_mime_type_finish(GdkContentProvider*, GAsyncResult* result, GError** error) {
  return g_task_propagate_boolean(G_TASK(result), error);
}

gboolean content_get_value(GdkContentProvider* provider, GValue* value, GError** error) {
  return gdk_content_provider_get_value(state_of(provider).inner, value, error);
}

// The inner content changed (a live selection): captured forms are old.
void on_inner_changed(GdkContentProvider*, gpointer self) {
  for (auto it = state_of(self).forms.begin(); it != state_of(self).forms.end();) {
    if (it->second.waiting.empty()) {
      if (it->second.bytes) g_bytes_unref(it->second.bytes);
      it = state_of(self).forms.erase(it);
    } else {
      ++it;
    }
  }
  gdk_content_provider_content_changed(GDK_CONTENT_PROVIDER(self));
}

void content_finalize(GObject* object) {
  content_state* st = IVREL_CLIPBOARD_CONTENT(object)->state;
  // Every waiting request holds the content, so none waits now.
  for (auto& [mime, form] : st->forms)
    if (form.bytes) g_bytes_unref(form.bytes);
  g_signal_handler_disconnect(st->inner, st->inner_changed);
  g_object_unref(st->inner);
  delete st;
  G_OBJECT_CLASS(ivrel_clipboard_content_parent_class)->finalize(object);
}

// Whether `content` has anything to wrap: text, or forms of its own.
bool worth_wrapping(GdkContentProvider* content) {
  GdkContentFormats* formats = gdk_content_provider_ref_formats(content);
  gsize mime_types = 0;
  gdk_content_formats_get_mime_types(formats, &mime_types);
  bool worth = mime_types > 0 || gdk_content_formats_contain_gtype(formats, G_TYPE_STRING);
  gdk_content_formats_unref(formats);
  return worth;
}

GdkContentProvider* wrap(GdkContentProvider* inner) {
  auto* self = IVREL_CLIPBOARD_CONTENT(g_object_new(ivrel_clipboard_content_get_type(), nullptr));
  self->state->inner = GDK_CONTENT_PROVIDER(g_object_ref(inner));
  self->state->inner_changed =
      g_signal_connect(inner, "content-changed", G_CALLBACK(on_inner_changed), self);
  return GDK_CONTENT_PROVIDER(self);
}

// Runs within the setting of the content (the engine's, a widget's), so no
// paste ever reaches the content as it was set.
void on_clipboard_changed(GdkClipboard* clipboard, gpointer) {
  if (!gdk_clipboard_is_local(clipboard)) return;
  GdkContentProvider* content = gdk_clipboard_get_content(clipboard);
  if (!content || IVREL_IS_CLIPBOARD_CONTENT(content) || !worth_wrapping(content)) return;
  GdkContentProvider* wrapped = wrap(content);
  gdk_clipboard_set_content(clipboard, wrapped);
  g_object_unref(wrapped);
}

}  // namespace

void ivrel_clipboard_content_init(IvrelClipboardContent* self) {
  self->state = new content_state();
}

void ivrel_clipboard_content_class_init(IvrelClipboardContentClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = content_finalize;
  auto* provider = GDK_CONTENT_PROVIDER_CLASS(klass);
  provider->ref_formats = content_ref_formats;
  provider->write_mime_type_async = content_write_mime_type_async;
  provider->write_mime_type_finish = content_write_mime_type_finish;
  provider->get_value = content_get_value;
}

void install_clipboard_content() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  g_signal_connect(gdk_display_get_clipboard(display), "changed", G_CALLBACK(on_clipboard_changed),
                   nullptr);
  g_signal_connect(gdk_display_get_primary_clipboard(display), "changed",
                   G_CALLBACK(on_clipboard_changed), nullptr);
}

}  // namespace ivrel::shell
