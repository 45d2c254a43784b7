// Writing an HTML export where the user chooses.
#pragma once

#include <optional>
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

// Asks for the destination of an export of `source` without writing: its
// exact form (path_ref.h), so that it names the same file when it comes
// back; nullopt when cancelled. The page writes its links relative to it.
std::optional<std::string> pick_export(dialog_service& dialogs, const std::string& source);

// Writes `html` to a destination chosen before: the destination as text, or
// the write's error message.
result<std::string> export_html_to(const std::string& destination, std::string_view html);

}  // namespace ivrel
