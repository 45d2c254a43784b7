// Seams in the save path for tests: a moment to act between writing the new
// text and putting it in place, and the settings of the file system around.
#pragma once

#include <functional>
#include <string>

namespace ivrel::detail {

// The moments in the life of a save's own files (save_private.h).
enum class save_step {
  temp_made,      // the new text's file exists, before its first byte
  temp_filled,    // its text is complete, before it takes a name or attributes
  temp_named,     // it has its temporary name, before it takes the attributes
  backup_made,    // an in-place write's backup exists, before its first byte
  backup_filled,  // the old text is in it and on disk, before it takes a name
  backup_named,   // it has its backup name, before the document is written
};

struct save_hooks {
  // Runs after the new text is complete beside the document and before it
  // replaces the document (the moment another program's write would race).
  std::function<void()> before_replace;
  // Runs at each step with the file's descriptor and its name (empty while
  // it has none).
  std::function<void(save_step, int fd, const std::string& path)> at_step;
  // Acts as a file system that refuses to exchange two names.
  bool refuse_exchange = false;
  // Acts as a file system without nameless files (O_TMPFILE).
  bool refuse_nameless = false;
  // Acts as a system that cannot give a nameless file a name (no /proc, no
  // privilege to link by descriptor).
  bool refuse_naming_nameless = false;
  // Where backups of in-place writes go when the document's folder takes no
  // new files; empty for the user's state folder.
  std::string backup_dir;
};

// The process's hooks. Set them only while no save runs.
save_hooks& hooks();

}  // namespace ivrel::detail
