// Large string buffers: reserve, then advise huge pages for the untouched room.
#include "commands/buffers.h"

#include <sys/mman.h>

#include <cstdint>

namespace ivrel {
namespace {

constexpr std::uintptr_t k_huge_page = std::uintptr_t{2} << 20;
constexpr std::size_t k_advise_from = std::size_t{4} << 20;

}  // namespace

void reserve_buffer(std::string& s, std::size_t capacity) {
  if (capacity <= s.capacity()) return;
  s.reserve(capacity);
  if (capacity < k_advise_from) return;
  // Only whole huge pages inside the room past the current end: the advice
  // must not reach memory the allocator shares with anything else.
  auto begin = reinterpret_cast<std::uintptr_t>(s.data() + s.size());
  auto end = reinterpret_cast<std::uintptr_t>(s.data() + s.capacity());
  begin = (begin + k_huge_page - 1) & ~(k_huge_page - 1);
  end &= ~(k_huge_page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace ivrel
