// What the commands need from native file dialogs, whoever shows them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ivrel {

enum class dialog_kind { open_file, choose_folder, save_file };

struct file_filter {
  std::string label;
  std::vector<std::string> extensions;  // without dots
};

struct dialog_request {
  dialog_kind kind = dialog_kind::open_file;
  std::vector<file_filter> filters;
  std::optional<std::string> suggested_name;
  std::optional<std::string> start_dir;  // file-system bytes
};

// Shows one dialog and waits until it closes. Called from worker threads only,
// never from the main thread (the real service shows its panel there).
class dialog_service {
 public:
  virtual ~dialog_service() = default;
  // The chosen path as file-system bytes, or nullopt when cancelled.
  virtual std::optional<std::string> show(const dialog_request& request) = 0;
};

}  // namespace ivrel
