// The six host commands as the bridge sees them: names, argument keys in
// order, and the JSON form of their answers.
#include <memory>

#include "bridge.h"
#include "commands/dialogs.h"
#include "commands/documents.h"
#include "commands/export.h"
#include "commands/ingest.h"
#include "commands/json_string.h"
#include "commands/refusals.h"
#include "commands/tree.h"

namespace ivrel {
namespace {

std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_json_string(out, text);
  return out;
}

std::string json_optional_string(const std::optional<std::string>& text) {
  return text ? json_string(*text) : "null";
}

}  // namespace

std::vector<command_spec> host_commands(dialog_service& dialogs) {
  // Shared by pick_export and export_html, for as long as the commands live.
  auto picked = std::make_shared<picked_exports>();
  std::vector<command_spec> c;
  c.push_back({"pick_file", [&dialogs](const nlohmann::json&) -> result<std::string> {
                 auto r = pick_file(dialogs);
                 if (!r) return fail(r.message());
                 return json_optional_string(r.value());
               }});
  c.push_back({"pick_folder", [&dialogs](const nlohmann::json&) -> result<std::string> {
                 auto r = pick_folder(dialogs);
                 if (!r) return fail(r.message());
                 return r.value() ? to_json(*r.value()) : std::string("null");
               }});
  c.push_back({"read_doc", [](const nlohmann::json& args) -> result<std::string> {
                 args_reader a("read_doc", args);
                 auto path = a.path("path");
                 if (!path) return fail(path.message());
                 auto text = read_doc(path.value());
                 if (!text) return fail(text.message());
                 // Escapes can make a document under the limit an answer
                 // the window cannot take.
                 const std::size_t size = json_string_size(text.value());
                 if (size > k_answer_limit) return fail(too_large_message(text.value().size()));
                 std::string answer;
                 append_json_string(answer, text.value(), size);
                 return answer;
               }});
  c.push_back({"save_doc", [](const nlohmann::json& args) -> result<std::string> {
                 args_reader a("save_doc", args);
                 auto path = a.path("path");
                 if (!path) return fail(path.message());
                 auto content = a.string("content");
                 if (!content) return fail(content.message());
                 // With the version the page last read, a save refuses to
                 // overwrite a change made by another program and answers
                 // the new version.
                 auto expect = a.optional_string("expect");
                 if (!expect) return fail(expect.message());
                 // The user agreed to write a read-only document.
                 auto write_read_only = a.optional_bool("write_read_only");
                 if (!write_read_only) return fail(write_read_only.message());
                 save_options options{expect.value(), write_read_only.value()};
                 auto v = save_doc(path.value(), content.value(), options);
                 if (!v) return fail(v.message());
                 return expect.value() ? json_string(v.value()) : std::string("null");
               }});
  c.push_back(
      {"export_html", [&dialogs, picked](const nlohmann::json& args) -> result<std::string> {
         args_reader a("export_html", args);
         auto path = a.path("path");
         if (!path) return fail(path.message());
         auto html = a.string("html");
         if (!html) return fail(html.message());
         // A destination picked before (pick_export) is written without a dialog.
         auto to = a.optional_string("to");
         if (!to) return fail(to.message());
         if (to.value()) {
           auto w = export_html_to(*picked, *to.value(), html.value());
           if (!w) return fail(w.message());
           return json_string(w.value());
         }
         auto r = export_html(dialogs, path.value(), html.value());
         if (!r) return fail(r.message());
         return json_optional_string(r.value());
       }});
  c.push_back({"ingest_paths", [](const nlohmann::json& args) -> result<std::string> {
                 args_reader a("ingest_paths", args);
                 auto paths = a.path_list("paths");
                 if (!paths) return fail(paths.message());
                 return to_json(ingest_paths(paths.value()));
               }});
  // Beyond the six: the destination of an export asked for before it is
  // composed, so that its links can be written relative to where it goes.
  c.push_back(
      {"pick_export", [&dialogs, picked](const nlohmann::json& args) -> result<std::string> {
         args_reader a("pick_export", args);
         auto path = a.path("path");
         if (!path) return fail(path.message());
         return json_optional_string(pick_export(dialogs, *picked, path.value()));
       }});
  // Beyond the six: the version of a document, so that a later save can tell
  // whether another program changed it meanwhile (null when it is missing).
  c.push_back({"stat_doc", [](const nlohmann::json& args) -> result<std::string> {
                 args_reader a("stat_doc", args);
                 auto path = a.path("path");
                 if (!path) return fail(path.message());
                 auto v = doc_version(path.value());
                 if (!v) return fail(v.message());
                 return json_optional_string(v.value());
               }});
  return c;
}

}  // namespace ivrel
