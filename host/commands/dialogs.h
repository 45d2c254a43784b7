// The open dialogs: one document, or one folder answered scanned.
#pragma once

#include <optional>
#include <string>

#include "commands/dialog_service.h"
#include "commands/tree.h"
#include "result.h"

namespace ivrel {

// The chosen path (its exact form when it is not UTF-8), or nullopt when
// cancelled.
result<std::optional<std::string>> pick_file(dialog_service& dialogs);

// The chosen folder scanned, or nullopt when cancelled.
result<std::optional<FolderResult>> pick_folder(dialog_service& dialogs);

}  // namespace ivrel
