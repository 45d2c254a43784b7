// JSON string literals: the escape of each byte (one table), the scan for the
// next byte to escape, and the writer that gathers its output in large pieces.
#include "commands/json_string.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "commands/buffers.h"
#include "commands/byte_scan.h"

namespace ivrel {
namespace {

using detail::k_high;
using detail::k_ones;
using detail::load8;

bool escaped(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The letter of a byte's two-character escape ("\n" and the like), or 0 when
// it is written as "\u00XX". Only for bytes that `escaped` accepts.
constexpr char short_escape(unsigned char c) {
  switch (c) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    default:
      return 0;
  }
}

std::size_t escape_length(unsigned char c) { return short_escape(c) ? 2 : 6; }

// Whether any byte of `w` must be escaped in a JSON string: below 0x20, '"'
// or '\\'. Exact as a whole-word test (which byte is not reported).
bool needs_escape(std::uint64_t w) {
  auto below = [](std::uint64_t x, unsigned n) { return (x - k_ones * n) & ~x & k_high; };
  return (below(w, 0x20) | below(w ^ (k_ones * '"'), 1) | below(w ^ (k_ones * '\\'), 1)) != 0;
}

// The first byte at or after `i` that must be escaped, or `n`.
std::size_t scalar_next_escape(const unsigned char* p, std::size_t i, std::size_t n) {
  while (i + 8 <= n && !needs_escape(load8(p + i))) i += 8;
  while (i < n && !escaped(p[i])) ++i;
  return i;
}

#if defined(__x86_64__)
// Everything up to pop_options may use AVX2 and runs only where it exists.
#pragma GCC push_options
#pragma GCC target("avx2")

// The first byte at or after `i` that must be escaped, or `n`.
std::size_t avx2_next_escape(const unsigned char* p, std::size_t i, std::size_t n) {
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i control_max = _mm256_set1_epi8(0x1F);
  for (; i + 32 <= n; i += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i hit = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(x, quote), _mm256_cmpeq_epi8(x, backslash)),
        _mm256_cmpeq_epi8(_mm256_min_epu8(x, control_max), x));
    auto mask = static_cast<unsigned>(_mm256_movemask_epi8(hit));
    if (mask) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
  return scalar_next_escape(p, i, n);
}

#pragma GCC pop_options
#endif

std::size_t next_escape(const unsigned char* p, std::size_t i, std::size_t n) {
#if defined(__x86_64__)
  if (n - i >= 64 && detail::has_avx2()) return avx2_next_escape(p, i, n);
#endif
  return scalar_next_escape(p, i, n);
}

// Gathers output in a buffer on the stack and appends it in large pieces: a
// document has an escape on every line, and one append per piece would cost
// more than the copying.
class json_sink {
 public:
  explicit json_sink(std::string& out) : out_(out) {}
  ~json_sink() { flush(); }
  json_sink(const json_sink&) = delete;
  json_sink& operator=(const json_sink&) = delete;

  void put(const char* p, std::size_t n) {
    if (len_ + n > sizeof buf_) {
      flush();
      if (n > sizeof buf_ / 2) {
        out_.append(p, n);
        return;
      }
    }
    std::memcpy(buf_ + len_, p, n);
    len_ += n;
  }

  void put_escape(unsigned char c) {
    static constexpr char k_hex[] = "0123456789abcdef";
    char letter = short_escape(c);
    if (letter) {
      const char e[2] = {'\\', letter};
      return put(e, 2);
    }
    const char e[6] = {'\\', 'u', '0', '0', k_hex[c >> 4], k_hex[c & 0xF]};
    put(e, 6);
  }

  void flush() {
    out_.append(buf_, len_);
    len_ = 0;
  }

 private:
  std::string& out_;
  std::size_t len_ = 0;
  char buf_[16384];
};

// Texts this long get their exact room first, so they are never copied by
// the string's growth (and a large one is backed by huge pages).
constexpr std::size_t k_exact_room_from = std::size_t{1} << 20;

}  // namespace

std::size_t json_string_size(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t size = n + 2;
  for (std::size_t i = next_escape(p, 0, n); i < n; i = next_escape(p, i + 1, n))
    size += escape_length(p[i]) - 1;
  return size;
}

void append_json_string(std::string& out, std::string_view text) {
  append_json_string(out, text, text.size() >= k_exact_room_from ? json_string_size(text) : 0);
}

void append_json_string(std::string& out, std::string_view text, std::size_t size) {
  if (size > 0) reserve_buffer(out, out.size() + size);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  json_sink sink(out);
  sink.put("\"", 1);
  for (std::size_t i = 0;;) {
    std::size_t j = next_escape(p, i, n);
    sink.put(text.data() + i, j - i);
    if (j == n) break;
    sink.put_escape(p[j]);
    i = j + 1;
  }
  sink.put("\"", 1);
}

}  // namespace ivrel
