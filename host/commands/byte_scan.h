// Word-at-a-time and AVX2 helpers shared by the UTF-8 check and the JSON
// string writer.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace ivrel::detail {

static_assert(std::endian::native == std::endian::little, "word scans assume little endian");

// A byte of 0x01 and of 0x80 in each of the eight places of a word.
inline constexpr std::uint64_t k_ones = 0x0101010101010101ULL;
inline constexpr std::uint64_t k_high = 0x8080808080808080ULL;

// Eight bytes from `p` as one word, whatever its alignment.
inline std::uint64_t load8(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

#if defined(__x86_64__)
// Whether this processor runs AVX2; asked once.
inline bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

}  // namespace ivrel::detail
