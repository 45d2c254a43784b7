// pick_file and pick_folder: the open dialogs' settings and answers.
#include "commands/dialogs.h"

#include "commands/path_ref.h"
#include "text_extensions.h"

namespace ivrel {

// Both pickers fill a request, wait in the dialog service and turn its answer into a result. They
// add no failure of their own: a cancelled dialog is a success holding an empty optional.
result<std::optional<std::string>> pick_file(dialog_service& dialogs) {
  dialog_request request;
  request.kind = dialog_kind::open_file;
  file_filter documents{std::string(k_text_filter_label), {}};
  for (const auto& e : k_text_extensions) documents.extensions.emplace_back(e.name);
  request.filters = {std::move(documents)};
  auto chosen = dialogs.show(request);
  // Callers must test the result first and the optional inside it second, since a cancel passes
  // the first test.
  if (!chosen) return std::optional<std::string>();
  return std::optional<std::string>(path_ref(*chosen));
}

result<std::optional<FolderResult>> pick_folder(dialog_service& dialogs) {
  dialog_request request;
  request.kind = dialog_kind::choose_folder;
  auto chosen = dialogs.show(request);
  if (!chosen) return std::optional<FolderResult>();
  return std::optional<FolderResult>(make_folder_result(*chosen));
}

}  // namespace ivrel
