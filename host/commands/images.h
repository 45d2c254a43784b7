// Images a document may show: what a file's first bytes say it is, and its
// bytes read under the checks that keep every other kind of file out of the
// page, whatever its name.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace ivrel {

// The largest image served to the page or embedded in an export.
inline constexpr std::size_t k_image_limit = std::size_t{50} << 20;

// Bytes that tell every binary format apart (AVIF's brands included).
inline constexpr std::size_t k_magic_bytes = 64;

// Bytes an SVG may spend on its XML declaration, comments and doctype before
// its root element; one that starts later is not taken for an image.
inline constexpr std::size_t k_svg_head_bytes = 4096;

// The refusals of read_image, besides the system's own texts.
inline constexpr std::string_view k_not_regular = "not a regular file";
inline constexpr std::string_view k_not_image = "not an image";
inline constexpr std::string_view k_image_too_large = "larger than the 50 MB image limit";
inline constexpr std::string_view k_svg_entities =
    "an SVG that declares entities, which could expand without end";

struct image {
  std::string type;  // the media type, such as "image/png"
  std::string bytes;
};

// The media type of PNG, JPEG, GIF, WebP, AVIF, BMP, ICO and SVG content
// that begins with `head`, or nullopt. `head` is the file's first bytes:
// k_magic_bytes (or the whole file when shorter) decide the binary formats
// and whether the content could be SVG at all; an SVG needs all bytes up to
// the start of its root element, at most k_svg_head_bytes.
std::optional<std::string_view> sniff_image(std::string_view head);

// True when `head` (the first k_magic_bytes) could start an SVG: markup,
// after an optional byte-order mark and white space. Only then does a check
// read further than k_magic_bytes.
bool could_be_svg(std::string_view head);

// True when SVG markup declares entities of its own: a doctype with an
// internal subset, or an entity declaration anywhere. A few hundred bytes of
// nested entities expand to gigabytes in the engine's XML parser, which holds
// the page meanwhile; no drawing needs them.
bool declares_entities(std::string_view svg);

// Reads one image's bytes: fills up to `n` bytes at `into` and answers how
// many, 0 at the end, or the failure's text.
using image_reader = std::function<result<std::size_t>(char* into, std::size_t n)>;

// Reads an image through `read` under the checks of read_image: content of a
// kind sniff_image knows, at most `limit` bytes, and no SVG that declares
// entities. Reads k_magic_bytes first, more only for what could be SVG, and
// the rest only of an image.
result<image> read_checked_image(const image_reader& read, std::size_t limit = k_image_limit);

// The image at `path` (links followed): only a regular file of at most
// `limit` bytes whose content sniff_image knows. Opening never waits (a FIFO
// or device answers k_not_regular unread), a file of another kind is refused
// after its first k_magic_bytes, and a markup file after at most
// k_svg_head_bytes. The system's text when it cannot be opened or read.
// Blocking; any thread.
result<image> read_image(const std::string& path, std::size_t limit = k_image_limit);

// What an address under the image space names: a local file by its path
// bytes, or a web address to be fetched by the host.
struct image_source {
  enum class kind { file, web } what;
  std::string target;  // the path bytes, or the web address
};

// The first part of the image space's paths on the app's origin.
inline constexpr std::string_view k_image_prefix = "/.image/";

// Reads the path of a request on the app's origin (as sent, escapes kept):
// "/.image/file" followed by an absolute path with its bytes percent-encoded
// as needed, or "/.image/web/" followed by a percent-encoded web address.
// nullopt for any other path, a relative or empty file path, an escape that
// is not two hex digits, or a NUL byte.
std::optional<image_source> image_source_of(std::string_view path);

}  // namespace ivrel
