// Start-up marks for the benchmarks: kept, and written as one JSON line when
// the window has painted, only while IVREL_TIMELINE names a file.
#pragma once

#include <string>
#include <string_view>

namespace ivrel::timeline {

// Whether marks are kept in this process (IVREL_TIMELINE is set and not empty).
bool enabled();

// Notes `name` at the current wall-clock time. Main thread only.
void mark(std::string_view name);

// Appends one line to the file IVREL_TIMELINE names:
//   {"start_us":S,"host":[[NAME,US],...],"page":PAGE}
// S is when the kernel started this process, every US is a wall-clock time in
// microseconds, and `page_json` is what the page reported (its own marks).
// Only the first call of a process writes. Main thread only.
void write(std::string_view page_json);

// The process's start as wall-clock microseconds, from /proc/self/stat;
// 0 when it cannot be read.
long long process_start_us();

}  // namespace ivrel::timeline
