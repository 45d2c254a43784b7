// Placeholder bodies until the document file services land.
#include "commands/dialogs.h"
#include "commands/documents.h"
#include "commands/export.h"
#include "commands/ingest.h"
#include "commands/tree.h"

namespace ivrel {

result<std::string> read_doc(const std::string&) { return fail("not implemented"); }
result<void> save_doc(const std::string&, std::string_view) { return fail("not implemented"); }
result<void> atomic_write(const std::string&, std::string_view) { return fail("not implemented"); }
bool is_text_name(std::string_view) { return false; }
std::vector<TreeNode> build_tree(const std::string&) { return {}; }
FolderResult make_folder_result(const std::string&) { return {}; }
void append_json(std::string& out, const TreeNode&) { out += "{}"; }
void append_json(std::string& out, const FolderResult&) { out += "{}"; }
std::string to_json(const FolderResult&) { return "{}"; }
result<std::optional<std::string>> pick_file(dialog_service&) { return fail("not implemented"); }
result<std::optional<FolderResult>> pick_folder(dialog_service&) {
  return fail("not implemented");
}
IngestResult ingest_paths(const std::vector<std::string>&) { return {}; }
std::string to_json(const IngestResult&) { return R"({"docs":[],"folder":null})"; }
dialog_request export_dialog_request(const std::string&) { return {}; }
result<std::optional<std::string>> export_html(dialog_service&, const std::string&,
                                               std::string_view) {
  return fail("not implemented");
}

}  // namespace ivrel
