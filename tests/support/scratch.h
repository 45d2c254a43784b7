// Scratch folders on the real file system for the host's unit and window
// tests, and small file helpers to look at what a test wrote.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ivrel::test {

// A fresh folder under the system's temporary folder (or under `parent`),
// world-searchable so an unprivileged child can reach it; removed
// (permissions restored) at the end.
class scratch {
 public:
  explicit scratch(const std::string& parent = "");
  ~scratch();
  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;

  const std::string& path() const { return path_; }
  std::string at(const std::string& rel) const { return path_ + "/" + rel; }

  // Writes a file (making its folders); answers its full path.
  std::string file(const std::string& rel, const std::string& content = "x") const;
  std::string dir(const std::string& rel) const;
  // A symbolic link at `rel` holding `target` unchanged.
  std::string link(const std::string& target, const std::string& rel) const;
  // A named pipe, a bound Unix socket, or a sparse file of `size` bytes
  // (zeros that take no room) at `rel`.
  std::string fifo(const std::string& rel) const;
  std::string socket(const std::string& rel) const;
  std::string sparse(const std::string& rel, off_t size) const;
  std::string read(const std::string& rel) const;
  // Names in the folder `rel`, sorted, "." and ".." left out.
  std::vector<std::string> names(const std::string& rel = "") const;
  // Names under the whole scratch folder that start with ".ivrel-tmp-".
  std::vector<std::string> temp_files() const;

 private:
  std::string path_;
};

// The whole file's bytes; empty when it cannot be read.
std::string slurp(const std::string& path);
// The permission bits (with set-id and sticky bits) of `path`, links followed; 0 when missing.
mode_t mode_of(const std::string& path);
// Whether `path` itself is a symbolic link.
bool is_link(const std::string& path);

}  // namespace ivrel::test
