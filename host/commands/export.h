// Writing an HTML export where the user chooses.
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "commands/dialog_service.h"
#include "result.h"

namespace ivrel {

// The save dialog's settings for an export of the document at `source`.
dialog_request export_dialog_request(const std::string& source);

// Asks for a destination and writes `html` there: the destination as text,
// nullopt when cancelled, or the write's error message.
result<std::optional<std::string>> export_html(dialog_service& dialogs, const std::string& source,
                                               std::string_view html);

// Destinations the user chose in the save dialog and nothing has written to
// yet: a write without a dialog goes only to one of them, once, so that no
// page can name a file of its own choosing. Any thread.
class picked_exports {
 public:
  void add(const std::string& destination);
  // True, forgetting it, when `destination` was picked and not yet written.
  bool take(const std::string& destination);

 private:
  std::mutex mutex_;
  std::set<std::string> picked_;
};

// The refusal of a write to a destination the save dialog did not give.
inline constexpr std::string_view k_not_picked =
    "that destination was not chosen in the save dialog";

// Asks for the destination of an export of `source` without writing, and
// keeps it in `picked`: its exact form (path_ref.h), so that it names the
// same file when it comes back; nullopt when cancelled. The page writes its
// links relative to it.
std::optional<std::string> pick_export(dialog_service& dialogs, picked_exports& picked,
                                       const std::string& source);

// Writes `html` to a destination pick_export gave (its exact form), once:
// the destination as text, k_not_picked for any other, or the write's error
// message.
result<std::string> export_html_to(picked_exports& picked, const std::string& destination_ref,
                                   std::string_view html);

}  // namespace ivrel
