// The host commands as the bridge sees them: names, argument keys in order,
// and the JSON form of their answers.
#include <memory>

#include "bridge.h"
#include "commands/dialogs.h"
#include "commands/documents.h"
#include "commands/export.h"
#include "commands/folder_find.h"
#include "commands/ingest.h"
#include "commands/json_string.h"
#include "commands/opened_folders.h"
#include "commands/path_ref.h"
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

// The most unsaved documents one search takes.
constexpr std::size_t k_max_edits = 8;

result<std::vector<doc_edit>> edits_of(const args_reader& a) {
  std::vector<doc_edit> out;
  const nlohmann::json* list = a.optional("edits");
  if (!list) return out;
  if (!list->is_array() || list->size() > k_max_edits)
    return a.invalid("edits", "expected a list of at most 8 unsaved documents");
  for (const auto& e : *list) {
    if (!e.is_object() || !e.contains("path") || !e["path"].is_string() || !e.contains("text") ||
        !e["text"].is_string())
      return a.invalid("edits", "expected objects with a string path and a string text");
    out.push_back({path_of_ref(e["path"].get<std::string>()), e["text"].get<std::string>()});
  }
  return out;
}

// find_in_folder: the folder (one the page opened), the query and its
// options, the search's id, and the page's unsaved documents.
result<std::string> find_command(const nlohmann::json& args, folder_searches& searches,
                                 const event_sender& send) {
  args_reader a("find_in_folder", args);
  auto folder = a.path("folder");
  if (!folder) return fail(folder.message());
  auto text = a.string("query");
  if (!text) return fail(text.message());
  find_query query{text.value()};
  for (auto [key, flag] :
       {std::pair{"match_case", &query.match_case}, std::pair{"whole_word", &query.whole_word},
        std::pair{"regex", &query.regex}}) {
    auto on = a.optional_bool(key);
    if (!on) return fail(on.message());
    *flag = on.value();
  }
  auto search = a.optional_unsigned("search");
  if (!search) return fail(search.message());
  auto edits = edits_of(a);
  if (!edits) return fail(edits.message());
  if (!is_opened_folder(folder.value())) return fail(std::string(k_not_opened_folder));
  auto stop = searches.begin(search.value());
  auto r = find_in_folder(folder.value(), query, edits.value(), search.value(), *stop,
                          [&send](std::string batch) { send("folder-find", std::move(batch)); });
  searches.end(stop);
  return r;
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
  // Beyond the six: every document of an opened folder searched, the
  // results sent as "folder-find" events while it runs; a new search stops
  // the one before, and cancel_find stops the search it names.
  auto searches = std::make_shared<folder_searches>();
  c.push_back(
      {"find_in_folder", nullptr, [searches](const nlohmann::json& args, const event_sender& send) {
         return find_command(args, *searches, send);
       }});
  c.push_back({"cancel_find", [searches](const nlohmann::json& args) -> result<std::string> {
                 args_reader a("cancel_find", args);
                 auto search = a.optional_unsigned("search");
                 if (!search) return fail(search.message());
                 searches->stop(search.value());
                 return std::string("null");
               }});
  return c;
}

}  // namespace ivrel
