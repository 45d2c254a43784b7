// Room for large string buffers, backed by transparent huge pages.
#pragma once

#include <cstddef>
#include <string>

namespace ivrel {

// Makes `s` able to hold `capacity` bytes without growing. When the new room
// is large it is advised to use huge pages before anything touches it: a
// 100 MB document otherwise spends most of its read in page faults.
void reserve_buffer(std::string& s, std::size_t capacity);

}  // namespace ivrel
