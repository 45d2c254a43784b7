// The process's set of opened folders, behind one lock.
#include "commands/opened_folders.h"

#include <mutex>
#include <set>

namespace ivrel {
namespace {

struct opened {
  std::mutex mutex;
  std::set<std::string, std::less<>> folders;
};

opened& table() {
  static opened t;
  return t;
}

}  // namespace

void note_opened_folder(const std::string& folder) {
  auto& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.folders.insert(folder);
}

bool is_opened_folder(const std::string& folder) {
  auto& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.folders.contains(folder);
}

}  // namespace ivrel
