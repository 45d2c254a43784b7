// What the window opens at start: the paths it was launched with, taken as a
// drop, with the first document already read.
#pragma once

#include <string>
#include <vector>

namespace ivrel {

// The answer the page takes with its first call, as compact JSON:
//   {"drop":IngestResult,"read":READ}
// where READ is null when the drop holds no document, else what loading the
// first document gives: {"text":TEXT,"version":VERSION-or-null} or
// {"error":MESSAGE} (the read's or the version's refusal, word for word).
// `paths` are absolute file-system bytes. Any thread.
std::string launch_answer(const std::vector<std::string>& paths);

}  // namespace ivrel
