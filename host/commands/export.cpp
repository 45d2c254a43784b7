// export_html: the save dialog's suggestion, then an atomic write.
#include "commands/export.h"

#include "commands/documents.h"
#include "commands/path_ref.h"
#include "commands/paths.h"
#include "commands/utf8.h"

namespace ivrel {

// Builds the save dialog's request for an HTML export and writes the page in one of two ways.
// export_html asks and writes in a single call; pick_export only asks, and export_html_to writes
// later. The two halves must share one picked_exports, a mutex-guarded set: picking adds the path
// and writing takes it out.
dialog_request export_dialog_request(const std::string& source) {
  dialog_request request;
  request.kind = dialog_kind::save_file;
  request.filters = {{"HTML", {"html"}}};
  std::string_view name = last_component(source);
  std::string_view stem = "document";
  if (!name.empty()) {
    auto dot = name.rfind('.');
    // Only the last extension is cut, so "a.tar.gz" gives "a.tar"; a name whose last dot comes
    // first, such as ".notes", is kept whole.
    stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
  }
  request.suggested_name = to_text(stem) + ".html";
  request.start_dir = parent_path(source);
  return request;
}

result<std::optional<std::string>> export_html(dialog_service& dialogs, const std::string& source,
                                               std::string_view html) {
  auto destination = dialogs.show(export_dialog_request(source));
  if (!destination) return std::optional<std::string>();
  auto written = atomic_write(*destination, html);
  if (!written) return fail(written.message());
  return std::optional<std::string>(to_text(*destination));
}

void picked_exports::add(const std::string& destination) {
  std::lock_guard lock(mutex_);
  picked_.insert(destination);
}

bool picked_exports::take(const std::string& destination) {
  std::lock_guard lock(mutex_);
  // Test and removal are one step under the lock, so two writers racing for one pick cannot both
  // get true.
  return picked_.erase(destination) > 0;
}

std::optional<std::string> pick_export(dialog_service& dialogs, picked_exports& picked,
                                       const std::string& source) {
  auto destination = dialogs.show(export_dialog_request(source));
  if (!destination) return std::nullopt;
  picked.add(*destination);
  return path_ref(*destination);
}

result<std::string> export_html_to(picked_exports& picked, const std::string& destination_ref,
                                   std::string_view html) {
  std::string destination = path_of_ref(destination_ref);
  // Taken before the write, so a failed write uses up the pick too and another try needs a new
  // dialog.
  if (!picked.take(destination)) return fail(std::string(k_not_picked));
  auto written = atomic_write(destination, html);
  if (!written) return fail(written.message());
  return to_text(destination);
}

}  // namespace ivrel
