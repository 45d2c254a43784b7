// Image sniffing, checked image reads, and the image space's addresses.
#include "commands/images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>

#include "commands/paths.h"

namespace ivrel {
namespace {

bool starts(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

std::uint32_t be32(std::string_view s, std::size_t at) {
  auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i]));
  };
  return b(at) << 24 | b(at + 1) << 16 | b(at + 2) << 8 | b(at + 3);
}

std::uint32_t le32(std::string_view s, std::size_t at) {
  auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i]));
  };
  return b(at) | b(at + 1) << 8 | b(at + 2) << 16 | b(at + 3) << 24;
}

// An ISO media file whose file-type box names an AVIF brand, as major or
// compatible brand.
bool is_avif(std::string_view head) {
  if (head.size() < 16 || head.substr(4, 4) != "ftyp") return false;
  std::size_t box = std::min<std::size_t>(be32(head, 0), head.size());
  auto avif = [](std::string_view brand) { return brand == "avif" || brand == "avis"; };
  if (avif(head.substr(8, 4))) return true;
  for (std::size_t at = 16; at + 4 <= box; at += 4)
    if (avif(head.substr(at, 4))) return true;
  return false;
}

// "BM" alone starts plenty of text; the size of the header after the file
// header is one of the few the format has.
bool is_bmp(std::string_view head) {
  if (head.size() < 18 || !starts(head, "BM")) return false;
  switch (le32(head, 14)) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      return true;
    default:
      return false;
  }
}

// An icon directory with at least one entry, whose first entry has its
// reserved byte clear.
bool is_ico(std::string_view head) {
  if (head.size() < 22 || head.substr(0, 4) != std::string_view("\0\0\1\0", 4)) return false;
  unsigned count = static_cast<unsigned char>(head[4]) | static_cast<unsigned char>(head[5]) << 8;
  return count > 0 && head[9] == '\0';
}

std::optional<std::string_view> sniff_binary(std::string_view head) {
  if (starts(head, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts(head, "\xff\xd8\xff")) return "image/jpeg";
  if (starts(head, "GIF87a") || starts(head, "GIF89a")) return "image/gif";
  if (head.size() >= 12 && starts(head, "RIFF") && head.substr(8, 4) == "WEBP") return "image/webp";
  if (is_avif(head)) return "image/avif";
  if (is_bmp(head)) return "image/bmp";
  if (is_ico(head)) return "image/x-icon";
  return std::nullopt;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view skip_bom_and_space(std::string_view s) {
  if (starts(s, "\xef\xbb\xbf")) s.remove_prefix(3);
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  return s;
}

bool starts_nocase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// Markup whose root element is <svg>, after the XML declaration, comments,
// processing instructions and a doctype (its internal subset included).
bool is_svg(std::string_view s) {
  for (;;) {
    s = skip_bom_and_space(s);
    std::size_t end = std::string_view::npos;
    if (starts(s, "<?")) {
      end = s.find("?>");
      if (end != std::string_view::npos) end += 2;
    } else if (starts(s, "<!--")) {
      end = s.find("-->", 4);
      if (end != std::string_view::npos) end += 3;
    } else if (starts_nocase(s, "<!doctype")) {
      // Its internal subset, when it has one, may hold ">".
      auto at = s.find_first_of("[>");
      if (at != std::string_view::npos && s[at] == '[') at = s.find(']', at);
      if (at != std::string_view::npos) at = s.find('>', at);
      if (at != std::string_view::npos) end = at + 1;
    } else {
      break;
    }
    if (end == std::string_view::npos) return false;
    s.remove_prefix(end);
  }
  if (!starts(s, "<svg") || s.size() < 5) return false;
  char next = s[4];
  return is_space(next) || next == '>' || next == '/';
}

ssize_t read_some(int fd, char* into, std::size_t n) {
  ssize_t got;
  do got = read(fd, into, n);
  while (got < 0 && errno == EINTR);
  return got;
}

// Reads until `data` holds `want` bytes or the content ends.
result<void> read_until(const image_reader& read, std::string& data, std::size_t want) {
  while (data.size() < want) {
    std::size_t have = data.size();
    // Room grows with what came, so a small image never costs the limit.
    std::size_t step = std::min(want - have, std::max(have, std::size_t{64} << 10));
    data.resize(have + step);
    auto got = read(data.data() + have, step);
    data.resize(have + (got ? got.value() : 0));
    if (!got) return fail(got.message());
    if (got.value() == 0) break;
  }
  return done{};
}

class fd_closer {
 public:
  explicit fd_closer(int fd) : fd_(fd) {}
  ~fd_closer() { close(fd_); }
  fd_closer(const fd_closer&) = delete;
  fd_closer& operator=(const fd_closer&) = delete;

 private:
  int fd_;
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> percent_decoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      if (i + 2 >= s.size()) return std::nullopt;
      int hi = hex_value(s[i + 1]);
      int lo = hex_value(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    out.push_back(c);
  }
  return out;
}

}  // namespace

bool declares_entities(std::string_view svg) {
  auto find_nocase = [&](std::string_view what, std::size_t from) {
    auto at = std::search(
        svg.begin() + static_cast<std::ptrdiff_t>(from), svg.end(), what.begin(), what.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return at == svg.end() ? std::string_view::npos : static_cast<std::size_t>(at - svg.begin());
  };
  if (find_nocase("<!entity", 0) != std::string_view::npos) return true;
  for (auto at = find_nocase("<!doctype", 0); at != std::string_view::npos;
       at = find_nocase("<!doctype", at + 1)) {
    auto end = svg.find_first_of("[>", at);
    if (end != std::string_view::npos && svg[end] == '[') return true;
  }
  return false;
}

bool could_be_svg(std::string_view head) {
  auto s = skip_bom_and_space(head);
  return !s.empty() && s.front() == '<';
}

std::optional<std::string_view> sniff_image(std::string_view head) {
  if (auto type = sniff_binary(head)) return type;
  if (is_svg(head.substr(0, k_svg_head_bytes))) return "image/svg+xml";
  return std::nullopt;
}

result<image> read_checked_image(const image_reader& read, std::size_t limit) {
  std::string data;
  if (auto r = read_until(read, data, std::min(k_magic_bytes, limit + 1)); !r)
    return fail(r.message());
  auto type = sniff_binary(data);
  if (!type) {
    if (!could_be_svg(data)) return fail(std::string(k_not_image));
    if (auto r = read_until(read, data, std::min(k_svg_head_bytes, limit + 1)); !r)
      return fail(r.message());
    if (!is_svg(data)) return fail(std::string(k_not_image));
    type = "image/svg+xml";
  }
  // One byte past the limit tells a file that grew, or a size nobody announced.
  if (auto r = read_until(read, data, limit + 1); !r) return fail(r.message());
  if (data.size() > limit) return fail(std::string(k_image_too_large));
  if (*type == "image/svg+xml" && declares_entities(data)) return fail(std::string(k_svg_entities));
  return image{std::string(*type), std::move(data)};
}

result<image> read_image(const std::string& path, std::size_t limit) {
  if (path.find('\0') != std::string::npos) return fail(std::string(k_nul_in_path));
  // Non-blocking, so that opening a FIFO never waits for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(os_error_text(errno));
  fd_closer closer(fd);
  struct stat st;
  if (fstat(fd, &st) != 0) return fail(os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return fail(std::string(k_not_regular));
  if (static_cast<std::uint64_t>(st.st_size) > limit) return fail(std::string(k_image_too_large));
  return read_checked_image(
      [fd](char* into, std::size_t n) -> result<std::size_t> {
        ssize_t got = read_some(fd, into, n);
        if (got < 0) return fail(os_error_text(errno));
        return static_cast<std::size_t>(got);
      },
      limit);
}

std::optional<image_source> image_source_of(std::string_view path) {
  if (!starts(path, k_image_prefix)) return std::nullopt;
  auto rest = path.substr(k_image_prefix.size());
  if (starts(rest, "file/")) {
    auto file = percent_decoded(rest.substr(4));
    if (!file || file->size() < 2) return std::nullopt;
    return image_source{image_source::kind::file, std::move(*file)};
  }
  if (starts(rest, "web/")) {
    auto address = percent_decoded(rest.substr(4));
    if (!address || address->empty()) return std::nullopt;
    return image_source{image_source::kind::web, std::move(*address)};
  }
  return std::nullopt;
}

}  // namespace ivrel
