// The wording of refusals: file types and sizes.
#include "commands/refusals.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ivrel {
namespace {

// Pins the exact wording shown when a path cannot be opened as a document, because it is too large
// or not a regular file. Sizes go through size_text, whose output also appears inside the two "too
// large" messages, and file kinds are chosen from a stat mode.
TEST(size_text, uses_bytes_then_one_decimal_of_the_unit_that_fits) {
  struct row {
    std::uint64_t bytes;
    const char* text;
  };
  // 1536 / 1024 gives "1.5 KB". GB is the last unit, so 5 * 1024 GB stays "5120.0 GB".
  const row rows[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {1048575, "1.0 MB"},  // rounds to 1024.0 KB: the next unit reads better
      {std::uint64_t{256} << 20, "256.0 MB"},
      {1288490189, "1.2 GB"},
      {std::uint64_t{5} << 40, "5120.0 GB"},
  };
  for (const auto& r : rows) EXPECT_EQ(size_text(r.bytes), r.text) << r.bytes;
  EXPECT_EQ(too_large_message(1288490189), "too large to open (1.2 GB)");
  EXPECT_EQ(too_large_past_message(std::uint64_t{256} << 20),
            "too large to open (more than 256.0 MB)");
}

TEST(not_a_document, names_each_kind_of_file_and_passes_regular_files) {
  struct row {
    mode_t mode;
    std::optional<std::string> message;
  };
  // The modes carry permission bits too, which must not affect the answer.
  const row rows[] = {
      {S_IFREG | 0644, std::nullopt},
      {S_IFDIR | 0755, "Is a directory (os error 21)"},
      {S_IFIFO | 0644, "a named pipe (FIFO), not a regular file"},
      {S_IFCHR | 0666, "a character device, not a regular file"},
      {S_IFBLK | 0660, "a block device, not a regular file"},
      {S_IFSOCK | 0755, "a socket, not a regular file"},
      {S_IFLNK | 0777, "not a regular file"},
  };
  for (const auto& r : rows) EXPECT_EQ(not_a_document(r.mode), r.message) << std::oct << r.mode;
}

}  // namespace
}  // namespace ivrel
