// The exact form of a path as text: how a path whose bytes are not valid UTF-8
// crosses to the page and comes back to name the same file.
#pragma once

#include <string>
#include <string_view>

namespace ivrel {

// `bytes` unchanged when they are valid UTF-8. Otherwise a NUL character (no
// path can hold one, so the form cannot be mistaken for a path) followed by
// the bytes with every valid UTF-8 sequence kept, except "%", and "%" and
// each byte of an invalid sequence written as "%" and two upper-case hex
// digits.
std::string path_ref(std::string_view bytes);

// The path that `text` names: the bytes of an exact form, any other text
// unchanged. A malformed exact form is also answered unchanged, so the NUL
// it starts with makes the file operation refuse it.
std::string path_of_ref(std::string_view text);

}  // namespace ivrel
