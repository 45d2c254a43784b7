// The image space under ivrel://localhost/.image/: local images by path and
// web images the host fetches, each read on a worker of a pool of its own
// (never the commands' pool, so that slow images hold up no command) and
// answered as an image that can run nothing, or as "not found".
#include <libsoup/soup.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <optional>

#include "commands/images.h"
#include "commands/web_images.h"
#include "shell_private.h"

namespace ivrel::shell {
namespace {

// An SVG opened as a document of its own (never by the page, which only
// shows images) still runs no script and loads nothing.
constexpr const char* k_image_policy = "default-src 'none'; style-src 'unsafe-inline'; sandbox";

// How many images are read, and fetched, at once; the rest wait their turn.
constexpr int k_file_workers = 4;
constexpr int k_fetch_workers = 8;

struct image_job {
  image_source source;
  fetch_options fetch;
  // The web images' grant this fetch was asked under, and the grant now.
  std::uint64_t generation = 0;
  std::shared_ptr<std::atomic<std::uint64_t>> current;
  shell_state* s = nullptr;
  std::optional<result<image>> outcome;
  bool not_public = false;
};

void run_job(GTask* task) {
  auto* job = static_cast<image_job*>(g_task_get_task_data(task));
  if (job->source.what == image_source::kind::file)
    job->outcome = read_image(job->source.target);
  else if (job->current->load() != job->generation)
    job->outcome = fail("the reader no longer allows this document's web images");
  else
    job->outcome = fetch_image(job->source.target, job->fetch, &job->not_public);
  g_task_return_boolean(task, TRUE);
}

void run_pooled(gpointer task, gpointer /*pool_data*/) {
  run_job(G_TASK(task));
  g_object_unref(task);
}

// Made once for the process, as the commands' own pool is.
GThreadPool* pool_for(image_source::kind kind) {
  static GThreadPool* files =
      g_thread_pool_new(run_pooled, nullptr, k_file_workers, FALSE, nullptr);
  static GThreadPool* fetches =
      g_thread_pool_new(run_pooled, nullptr, k_fetch_workers, FALSE, nullptr);
  return kind == image_source::kind::file ? files : fetches;
}

// Whatever the reason, the page learns no more than that there is no image.
void finish_not_found(WebKitURISchemeRequest* request) {
  GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, err);
  g_error_free(err);
}

void finish_with(WebKitURISchemeRequest* request, image&& img) {
  auto* held = new std::string(std::move(img.bytes));
  GBytes* bytes = g_bytes_new_with_free_func(
      held->data(), held->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, held);
  auto size = static_cast<gint64>(g_bytes_get_size(bytes));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_content_type(response, img.type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", img.type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", k_image_policy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  // The file may change on disk; a reload of the document shows it as it is.
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// Back on the main thread: the request is answered here, where it came in.
// The page hears of an address refused for not being public, to say why its
// image shows no more than its placeholder.
void on_done(GObject* /*source*/, GAsyncResult* res, gpointer data) {
  auto* request = WEBKIT_URI_SCHEME_REQUEST(data);
  auto* job = static_cast<image_job*>(g_task_get_task_data(G_TASK(res)));
  if (job->outcome && *job->outcome) {
    finish_with(request, std::move(job->outcome->value()));
  } else {
    finish_not_found(request);
    if (job->not_public && job->current->load() == job->generation)
      emit_event(
          *job->s, "image-refused",
          nlohmann::json{{"address", job->source.target}, {"message", job->outcome->message()}}
              .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  g_object_unref(request);
}

}  // namespace

bool serve_image(shell_state& s, WebKitURISchemeRequest* request, std::string_view origin) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::string_view address(uri ? uri : "");
  if (address.substr(0, origin.size()) != origin) return false;
  // The path as sent, escapes kept: a path's bytes need not be text.
  std::string_view path = address.substr(origin.size());
  path = path.substr(0, path.find_first_of("?#"));
  if (path.substr(0, k_image_prefix.size()) != k_image_prefix) return false;
  auto source = image_source_of(path);
  // A web image only for the document whose web images the reader allowed,
  // whatever in it asked: the page's own rewriting is not what keeps it out.
  if (!source || (source->what == image_source::kind::web && !s.web_images_for)) {
    finish_not_found(request);
    return true;
  }
  fetch_options fetch{.allow_http = s.http_images, .also_reach = s.options.image_reach};
  if (s.options.image_deadline_ms > 0) fetch.deadline_ms = s.options.image_deadline_ms;
  auto what = source->what;
  auto* job = new image_job{.source = std::move(*source),
                            .fetch = std::move(fetch),
                            .generation = s.web_images_generation->load(),
                            .current = s.web_images_generation,
                            .s = &s,
                            .outcome = std::nullopt,
                            .not_public = false};
  GTask* task = g_task_new(nullptr, nullptr, on_done, g_object_ref(request));
  g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<image_job*>(p); });
  g_thread_pool_push(pool_for(what), task, nullptr);
  return true;
}

void allow_web_images(shell_state& s, std::optional<std::string> doc) {
  if (doc == s.web_images_for) return;
  s.web_images_for = std::move(doc);
  ++*s.web_images_generation;
}

}  // namespace ivrel::shell
