// Byte strings to text, UTF-8 checks, OS error texts, JSON string literals and
// path pieces.
#include "commands/text.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "commands/buffers.h"

namespace ivrel {
namespace {

static_assert(std::endian::native == std::endian::little, "word scans assume little endian");

constexpr std::string_view k_replacement = "\xEF\xBF\xBD";
constexpr std::uint64_t k_ones = 0x0101010101010101ULL;
constexpr std::uint64_t k_high = 0x8080808080808080ULL;

std::uint64_t load8(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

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

// Whether any byte of `w` must be escaped in a JSON string: below 0x20, '"'
// or '\\'. Exact as a whole-word test (which byte is not reported).
bool needs_escape(std::uint64_t w) {
  auto below = [](std::uint64_t x, unsigned n) { return (x - k_ones * n) & ~x & k_high; };
  return (below(w, 0x20) | below(w ^ (k_ones * '"'), 1) | below(w ^ (k_ones * '\\'), 1)) != 0;
}

bool escaped(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The first byte at or after `i` that must be escaped, or `n`.
std::size_t scalar_next_escape(const unsigned char* p, std::size_t i, std::size_t n) {
  while (i + 8 <= n && !needs_escape(load8(p + i))) i += 8;
  while (i < n && !escaped(p[i])) ++i;
  return i;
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
    char e[6] = {'\\', 0, '0', '0', k_hex[c >> 4], k_hex[c & 0xF]};
    switch (c) {
      case '"':
        e[1] = '"';
        return put(e, 2);
      case '\\':
        e[1] = '\\';
        return put(e, 2);
      case '\n':
        e[1] = 'n';
        return put(e, 2);
      case '\r':
        e[1] = 'r';
        return put(e, 2);
      case '\t':
        e[1] = 't';
        return put(e, 2);
      case '\b':
        e[1] = 'b';
        return put(e, 2);
      case '\f':
        e[1] = 'f';
        return put(e, 2);
      default:
        e[1] = 'u';
        return put(e, 6);
    }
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

std::size_t escape_length(unsigned char c) {
  switch (c) {
    case '"':
    case '\\':
    case '\n':
    case '\r':
    case '\t':
    case '\b':
    case '\f':
      return 2;
    default:
      return 6;
  }
}

// Texts this long get their exact room first, so they are never copied by
// the string's growth (and a large one is backed by huge pages).
constexpr std::size_t k_exact_room_from = std::size_t{1} << 20;

struct component {
  std::string_view text;
  enum { root, cur, parent, normal } kind;
};

// Path components as the standard path model sees them: repeated and
// trailing separators and inner "." components vanish.
std::vector<component> components(std::string_view path) {
  std::vector<component> out;
  std::size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    out.push_back({path.substr(0, 1), component::root});
    i = 1;
  }
  bool first = true;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part == "." && first && out.empty()) {
      out.push_back({part, component::cur});
    } else if (part == "..") {
      out.push_back({part, component::parent});
    } else if (!part.empty() && part != ".") {
      out.push_back({part, component::normal});
    }
    first = false;
    i = j + 1;
  }
  return out;
}

}  // namespace

namespace {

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

// The start of the last sequence that begins before `x`.
std::size_t last_sequence_start(const unsigned char* p, std::size_t x) {
  std::size_t k = x;
  for (int step = 0; step < 4 && k > 0; ++step)
    if ((p[--k] & 0xC0) != 0x80) return k;
  return k;
}

#if defined(__x86_64__)
bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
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

// The first byte at or after `i` that must be escaped in JSON, or `n`.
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
  if (n - i >= 64 && has_avx2()) return avx2_next_escape(p, i, n);
#endif
  return scalar_next_escape(p, i, n);
}

}  // namespace

std::size_t json_string_size(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t size = n + 2;
  for (std::size_t i = next_escape(p, 0, n); i < n; i = next_escape(p, i + 1, n))
    size += escape_length(p[i]) - 1;
  return size;
}

std::size_t utf8_valid_prefix(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t from = 0;
#if defined(__x86_64__)
  if (n >= 64 && has_avx2()) from = avx2_checked_prefix(p, n);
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

std::string os_error_text(int errnum) {
  char buf[256];
  const char* text = strerror_r(errnum, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(errnum) + ")";
}

void append_json_string(std::string& out, std::string_view text) {
  if (text.size() >= k_exact_room_from) reserve_buffer(out, out.size() + json_string_size(text));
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

std::string_view last_component(std::string_view path) {
  auto parts = components(path);
  if (parts.empty() || parts.back().kind != component::normal) return {};
  return parts.back().text;
}

std::optional<std::string> parent_path(std::string_view path) {
  auto parts = components(path);
  if (parts.empty()) return std::nullopt;
  const auto& last = parts.back();
  if (last.kind == component::root) return std::nullopt;
  if (parts.size() == 1) return std::string();
  // Everything before the last component, as written.
  const auto& prev = parts[parts.size() - 2];
  std::size_t end = static_cast<std::size_t>(prev.text.data() + prev.text.size() - path.data());
  return std::string(path.substr(0, end));
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out;
  out.reserve(dir.size() + 1 + name.size());
  out.append(dir);
  if (!dir.empty() && dir.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

}  // namespace ivrel
