// The packaged UI: Brotli-compressed files looked up by path and served from memory.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ivrel {

struct asset {
  std::string_view path;  // "/index.html", "/assets/index-XXXXXXXX.js"
  std::string_view mime;
  const unsigned char* data;  // Brotli stream
  std::size_t size;
  std::size_t plain_size;
};

// A script that the shell injects into the page itself, with the CSP source
// expression ('sha256-…') that allows it.
struct injected_script {
  std::string_view name;
  std::string_view source;
  std::string_view csp_hash;
};

class asset_table {
 public:
  explicit asset_table(std::span<const asset> entries) : entries_(entries) {}

  // The asset stored under exactly this path, if any.
  const asset* find(std::string_view path) const;

  // What a request for `path` is answered with: the path unchanged, then with
  // ".html", then with "/index.html"; the entry page when all three miss.
  // Null only when the table has no entry page.
  const asset* resolve(std::string_view path) const;

  std::span<const asset> entries() const { return entries_; }

 private:
  std::span<const asset> entries_;
};

// The plain bytes of an asset; nullopt when its stream is corrupt.
std::optional<std::string> decompress(const asset& a);

// The UI built into this binary, and the scripts the shell injects.
const asset_table& packaged_assets();
std::span<const injected_script> injected_scripts();

}  // namespace ivrel
