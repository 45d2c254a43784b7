// The wording of refusals by file type and by size.
#include "commands/refusals.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "commands/paths.h"

namespace ivrel {

std::optional<std::string> not_a_document(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return os_error_text(EISDIR);
  if (S_ISFIFO(mode)) return "a named pipe (FIFO), not a regular file";
  if (S_ISCHR(mode)) return "a character device, not a regular file";
  if (S_ISBLK(mode)) return "a block device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

std::string size_text(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static constexpr const char* k_units[] = {"KB", "MB", "GB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // Stepping up once the rounded figure would read 1024.0 keeps "1.0 MB"
  // rather than "1024.0 KB".
  while (unit + 1 < std::size(k_units) && value >= 1023.95) {
    value /= 1024;
    ++unit;
  }
  char out[32];
  std::snprintf(out, sizeof out, "%.1f %s", value, k_units[unit]);
  return out;
}

std::string too_large_message(std::uint64_t bytes) {
  return "too large to open (" + size_text(bytes) + ")";
}

std::string too_large_past_message(std::uint64_t limit) {
  return "too large to open (more than " + size_text(limit) + ")";
}

}  // namespace ivrel
