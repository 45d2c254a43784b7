// Which network addresses are on the public internet: web images come only
// from those, never from this machine or the local network.
#pragma once

#include <optional>
#include <string>
#include <string_view>

typedef struct _GInetAddress GInetAddress;

namespace ivrel {

// False for loopback, unspecified, private, shared (carrier-grade NAT),
// link-local, unique-local, site-local, multicast, broadcast, documentation,
// benchmarking and reserved addresses of either family, and for an IPv6
// address that carries such an IPv4 address (mapped, NAT64, 6to4) or belongs
// to a deprecated or tunnelling range. Any thread.
bool is_public_address(GInetAddress* address);

// The same for an address in its usual text form; false for anything else.
bool is_public_address(std::string_view text);

// When `host` (a URL's host, without brackets) is an address rather than a
// name, in any spelling the system's resolver takes for one ("127.1",
// "2130706433", "0x7f.0.0.1", "::ffff:127.0.0.1"), its usual text form.
std::optional<std::string> address_literal(std::string_view host);

// Whether `host` is a name that means this machine whatever the resolver
// says: "localhost" and every name under it, with or without a final dot.
bool names_this_machine(std::string_view host);

}  // namespace ivrel
