// The UTF-8 check (word-at-a-time, and AVX2 where the processor has it) and
// the lossy conversion of file-system bytes into text.
#include "commands/utf8.h"

#include <algorithm>
#include <initializer_list>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "commands/byte_scan.h"

namespace ivrel {
namespace {

using detail::k_high;
using detail::load8;

constexpr std::string_view k_replacement = "\xEF\xBF\xBD";

// Length of the valid multi-byte sequence whose lead byte is p[i] (>= 0x80),
// or 0 when it is invalid or cut off by the end; then `bad` is the length of
// its maximal subpart (the bytes that one U+FFFD stands for).
std::size_t multibyte(const unsigned char* p, std::size_t n, std::size_t i, std::size_t& bad) {
  unsigned char c = p[i];
  bad = 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= n) return 0;
    unsigned char t = p[i + k];
    if (t < lo || t > hi) return 0;
    lo = 0x80;
    hi = 0xBF;
    bad = k + 1;
  }
  return need + 1;
}

// The scalar check from `i`, which must start a sequence.
std::size_t scalar_valid_prefix(const unsigned char* p, std::size_t n, std::size_t i) {
  while (i < n) {
    if (p[i] < 0x80) {
      // ASCII runs go by 16 bytes; the first high byte is found from the mask.
      while (i + 16 <= n) {
        std::uint64_t a = load8(p + i) & k_high;
        std::uint64_t b = load8(p + i + 8) & k_high;
        if ((a | b) == 0) {
          i += 16;
          continue;
        }
        i += a ? std::countr_zero(a) / 8 : 8 + std::countr_zero(b) / 8;
        break;
      }
      while (i < n && p[i] < 0x80) ++i;
      if (i == n) break;
    }
    std::size_t bad;
    std::size_t len = multibyte(p, n, i, bad);
    if (len == 0) return i;
    i += len;
  }
  return n;
}

#if defined(__x86_64__)
// The start of the last sequence that begins before `x`.
std::size_t last_sequence_start(const unsigned char* p, std::size_t x) {
  std::size_t k = x;
  for (int step = 0; step < 4 && k > 0; ++step)
    if ((p[--k] & 0xC0) != 0x80) return k;
  return k;
}

// Everything up to pop_options may use AVX2 and runs only where it exists.
#pragma GCC push_options
#pragma GCC target("avx2")

// A 16-entry byte table in both lanes, for lookups by nibble.
__m256i table(std::initializer_list<std::uint8_t> t) {
  alignas(16) std::uint8_t a[16];
  std::copy(t.begin(), t.end(), a);
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(a)));
}

__m256i high_nibble(__m256i v) {
  return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// Checks whole 32-byte blocks with AVX2 (the lookup method of Keiser and
// Lemire, "Validating UTF-8 In Less Than One Instruction Per Byte"): each
// byte is classified by the nibbles of itself and the byte before, and the
// three lookups agree on an error bit only for an invalid pair. Stops at the
// first block with an error and answers a sequence start before which all is
// valid; the scalar check goes on from there.
std::size_t avx2_checked_prefix(const unsigned char* p, std::size_t n) {
  constexpr std::uint8_t too_short = 1 << 0, too_long = 1 << 1, overlong_3 = 1 << 2,
                         too_large = 1 << 3, surrogate = 1 << 4, overlong_2 = 1 << 5,
                         too_large_1000 = 1 << 6, overlong_4 = 1 << 6, two_conts = 1 << 7,
                         carry = too_short | too_long | two_conts;

  const __m256i byte_1_high = table(
      {too_long, too_long, too_long, too_long, too_long, too_long, too_long, too_long, two_conts,
       two_conts, two_conts, two_conts, too_short | overlong_2, too_short,
       too_short | overlong_3 | surrogate, too_short | too_large | too_large_1000 | overlong_4});
  constexpr std::uint8_t big = carry | too_large | too_large_1000;
  const __m256i byte_1_low =
      table({carry | overlong_3 | overlong_2 | overlong_4, carry | overlong_2, carry, carry,
             carry | too_large, big, big, big, big, big, big, big, big, big | surrogate, big, big});
  constexpr std::uint8_t cont = too_long | overlong_2 | two_conts;
  const __m256i byte_2_high =
      table({too_short, too_short, too_short, too_short, too_short, too_short, too_short, too_short,
             cont | overlong_3 | too_large_1000 | overlong_4, cont | overlong_3 | too_large,
             cont | surrogate | too_large, cont | surrogate | too_large, too_short, too_short,
             too_short, too_short});
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i incomplete_max =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                       static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));

  __m256i prev_input = _mm256_setzero_si256();
  __m256i prev_incomplete = _mm256_setzero_si256();
  std::size_t b = 0;
  for (; b + 32 <= n; b += 32) {
    __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + b));
    __m256i error;
    if (_mm256_movemask_epi8(input) == 0) {
      error = prev_incomplete;
      prev_incomplete = _mm256_setzero_si256();
    } else {
      __m256i carried = _mm256_permute2x128_si256(prev_input, input, 0x21);
      __m256i prev1 = _mm256_alignr_epi8(input, carried, 15);
      __m256i prev2 = _mm256_alignr_epi8(input, carried, 14);
      __m256i prev3 = _mm256_alignr_epi8(input, carried, 13);
      __m256i special = _mm256_and_si256(
          _mm256_and_si256(_mm256_shuffle_epi8(byte_1_high, high_nibble(prev1)),
                           _mm256_shuffle_epi8(byte_1_low, _mm256_and_si256(prev1, nibble))),
          _mm256_shuffle_epi8(byte_2_high, high_nibble(input)));
      // Third and fourth bytes must be continuations; the table marked them.
      __m256i must_continue =
          _mm256_or_si256(_mm256_subs_epu8(prev2, _mm256_set1_epi8(0xE0 - 0x80)),
                          _mm256_subs_epu8(prev3, _mm256_set1_epi8(0xF0 - 0x80)));
      must_continue = _mm256_and_si256(must_continue, _mm256_set1_epi8(static_cast<char>(0x80)));
      error = _mm256_xor_si256(must_continue, special);
      prev_incomplete = _mm256_subs_epu8(input, incomplete_max);
    }
    if (!_mm256_testz_si256(error, error)) break;
    prev_input = input;
  }
  return last_sequence_start(p, b);
}

#pragma GCC pop_options
#endif

}  // namespace

std::size_t utf8_valid_prefix(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t from = 0;
#if defined(__x86_64__)
  if (n >= 64 && detail::has_avx2()) from = avx2_checked_prefix(p, n);
#endif
  return scalar_valid_prefix(p, n, from);
}

std::string to_text(std::string_view bytes) {
  std::size_t valid = utf8_valid_prefix(bytes);
  if (valid == bytes.size()) return std::string(bytes);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string out;
  out.reserve(bytes.size() + 8);
  out.append(bytes.substr(0, valid));
  std::size_t i = valid;
  while (i < bytes.size()) {
    if (p[i] < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    std::size_t bad = 1;
    std::size_t n = multibyte(p, bytes.size(), i, bad);
    if (n) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append(k_replacement);
      i += bad;
    }
  }
  return out;
}

}  // namespace ivrel
