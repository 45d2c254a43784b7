// Lookup and decompression of the packaged assets.
#include "assets.h"

#include <brotli/decode.h>

namespace ivrel {

const asset* asset_table::find(std::string_view path) const {
  for (const auto& a : entries_)
    if (a.path == path) return &a;
  return nullptr;
}

// A request for "/guide/" tries "/guide/", then "/guide/.html", then "/guide/index.html". The
// slash is dropped only before the last attempt, which would otherwise look for
// "/guide//index.html".
const asset* asset_table::resolve(std::string_view path) const {
  if (const auto* a = find(path)) return a;
  std::string p(path);
  if (const auto* a = find(p + ".html")) return a;
  if (!p.empty() && p.back() == '/') p.pop_back();
  if (const auto* a = find(p + "/index.html")) return a;
  return find("/index.html");
}

std::optional<std::string> decompress(const asset& a) {
  std::string out(a.plain_size, '\0');
  std::size_t out_size = out.size();
  auto status = BrotliDecoderDecompress(a.size, a.data, &out_size,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  // The decoder sets out_size to the bytes it wrote, so a stream shorter than plain_size is
  // refused instead of being returned with trailing zeros.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || out_size != a.plain_size) return std::nullopt;
  return out;
}

}  // namespace ivrel
