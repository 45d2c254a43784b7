// Seams in the save path for tests: a moment to act between writing the new
// text and putting it in place, and the settings of the file system around.
#pragma once

#include <functional>
#include <string>

namespace ivrel::detail {

struct save_hooks {
  // Runs after the new text is complete beside the document and before it
  // replaces the document (the moment another program's write would race).
  std::function<void()> before_replace;
  // Acts as a file system that refuses to exchange two names.
  bool refuse_exchange = false;
  // Where backups of in-place writes go when the document's folder takes no
  // new files; empty for the user's state folder.
  std::string backup_dir;
};

// The process's hooks. Set them only while no save runs.
save_hooks& hooks();

}  // namespace ivrel::detail
