// Public addresses by the special-purpose registries' ranges, matched with
// GIO's address masks; legacy IPv4 spellings read by the C library.
#include "commands/public_address.h"

#include <arpa/inet.h>
#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <vector>

namespace ivrel {
namespace {

struct unref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
using owned_address = std::unique_ptr<GInetAddress, unref>;

// IPv4 ranges that reach no public host: this network, private, shared,
// loopback, link-local, protocol assignments, documentation, the old 6to4
// relays, benchmarking, multicast, reserved and broadcast.
constexpr std::array k_v4_not_public = {
    "0.0.0.0/8",     "10.0.0.0/8",      "100.64.0.0/10",  "127.0.0.0/8",    "169.254.0.0/16",
    "172.16.0.0/12", "192.0.0.0/24",    "192.0.2.0/24",   "192.88.99.0/24", "192.168.0.0/16",
    "198.18.0.0/15", "198.51.100.0/24", "203.0.113.0/24", "224.0.0.0/4",    "240.0.0.0/4",
};

// Within IPv6's global unicast range (2000::/3), which every public host is
// in: protocol assignments (Teredo, benchmarking, ORCHID) and documentation.
constexpr std::array k_v6_not_public = {"2001::/23", "2001:db8::/32", "3fff::/20"};

// IPv6 prefixes that carry an IPv4 address in their last 32 bits: mapped and
// the well-known NAT64 prefix.
constexpr std::array k_v6_with_v4_tail = {"::ffff:0:0/96", "64:ff9b::/96"};

std::vector<GInetAddressMask*> masks_of(const auto& ranges) {
  std::vector<GInetAddressMask*> out;
  for (const char* range : ranges) {
    GInetAddressMask* mask = g_inet_address_mask_new_from_string(range, nullptr);
    g_assert(mask);
    out.push_back(mask);
  }
  return out;
}

// Made once, kept for the process; masks are only read after that.
struct masks {
  std::vector<GInetAddressMask*> v4 = masks_of(k_v4_not_public);
  std::vector<GInetAddressMask*> v6 = masks_of(k_v6_not_public);
  std::vector<GInetAddressMask*> v4_tail = masks_of(k_v6_with_v4_tail);
  GInetAddressMask* global = g_inet_address_mask_new_from_string("2000::/3", nullptr);
  GInetAddressMask* six_to_four = g_inet_address_mask_new_from_string("2002::/16", nullptr);
};

const masks& ranges() {
  static const masks m;
  return m;
}

bool in_any(const std::vector<GInetAddressMask*>& list, GInetAddress* address) {
  return std::any_of(list.begin(), list.end(),
                     [&](GInetAddressMask* m) { return g_inet_address_mask_matches(m, address); });
}

owned_address v4_at(const guint8* bytes) {
  return owned_address(g_inet_address_new_from_bytes(bytes, G_SOCKET_FAMILY_IPV4));
}

}  // namespace

bool is_public_address(GInetAddress* address) {
  const masks& m = ranges();
  if (g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV4) return !in_any(m.v4, address);
  if (g_inet_address_get_family(address) != G_SOCKET_FAMILY_IPV6) return false;
  const guint8* bytes = g_inet_address_to_bytes(address);
  if (in_any(m.v4_tail, address)) return is_public_address(v4_at(bytes + 12).get());
  if (g_inet_address_mask_matches(m.six_to_four, address))
    return is_public_address(v4_at(bytes + 2).get());
  return g_inet_address_mask_matches(m.global, address) && !in_any(m.v6, address);
}

bool is_public_address(std::string_view text) {
  std::string s(text);
  owned_address address(g_inet_address_new_from_string(s.c_str()));
  return address && is_public_address(address.get());
}

std::optional<std::string> address_literal(std::string_view host) {
  std::string s(host);
  owned_address address;
  if (s.find(':') != std::string::npos) {
    // A zone ("fe80::1%eth0") names the interface, not another address.
    address.reset(g_inet_address_new_from_string(s.substr(0, s.find('%')).c_str()));
  } else {
    // inet_aton takes every form the resolver does: "127.1", "2130706433", "0x7f.1".
    in_addr v4{};
    if (inet_aton(s.c_str(), &v4) != 0)
      address = v4_at(reinterpret_cast<const guint8*>(&v4.s_addr));
  }
  if (!address) return std::nullopt;
  char* text = g_inet_address_to_string(address.get());
  std::string out(text);
  g_free(text);
  return out;
}

bool names_this_machine(std::string_view host) {
  std::string name(host);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (!name.empty() && name.back() == '.') name.pop_back();
  constexpr std::string_view k_local = "localhost";
  return name == k_local || (name.size() > k_local.size() && name.ends_with(k_local) &&
                             name[name.size() - k_local.size() - 1] == '.');
}

}  // namespace ivrel
