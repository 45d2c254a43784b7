// UTF-8 checks, and file-system bytes turned into text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ivrel {

// File-system bytes as UTF-8 text, every maximal invalid subpart replaced by
// one U+FFFD.
std::string to_text(std::string_view bytes);

// Length of the longest prefix of `bytes` made of whole, valid UTF-8
// sequences. When it falls short, the rest begins with an invalid sequence or
// with a valid one cut off by the end of `bytes` (then at most 3 bytes).
std::size_t utf8_valid_prefix(std::string_view bytes);

inline bool is_valid_utf8(std::string_view bytes) {
  return utf8_valid_prefix(bytes) == bytes.size();
}

}  // namespace ivrel
