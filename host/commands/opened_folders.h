// The folders this process has handed to the page scanned: the only ones the
// page may have searched.
#pragma once

#include <string>
#include <string_view>

namespace ivrel {

// Notes `folder` (file-system bytes) as one the page opened. Any thread.
void note_opened_folder(const std::string& folder);

// Whether `folder` (file-system bytes) was noted, byte for byte. Any thread.
bool is_opened_folder(const std::string& folder);

// The refusal of a folder that was not noted.
inline constexpr std::string_view k_not_opened_folder = "not a folder opened in this window";

}  // namespace ivrel
