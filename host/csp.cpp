// Content-security policy completion.
#include "csp.h"

#include <glib.h>
#include <sys/random.h>

#include <cerrno>

#include <utility>
#include <vector>

namespace ivrel {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string complete_csp(std::string_view policy, std::span<const injected_script> scripts,
                         std::string_view nonce) {
  std::vector<std::pair<std::string, std::string>> directives;  // name, sources
  while (!policy.empty()) {
    auto end = policy.find(';');
    auto part = trim(policy.substr(0, end));
    policy = end == std::string_view::npos ? std::string_view() : policy.substr(end + 1);
    if (part.empty()) continue;
    auto space = part.find(' ');
    std::string name(part.substr(0, space));
    std::string sources(space == std::string_view::npos ? "" : trim(part.substr(space)));
    directives.emplace_back(std::move(name), std::move(sources));
  }
  auto find = [&](std::string_view name) -> std::pair<std::string, std::string>* {
    for (auto& d : directives)
      if (d.first == name) return &d;
    return nullptr;
  };
  auto default_sources = [&] {
    auto* d = find("default-src");
    return d ? d->second : std::string();
  };
  auto extend = [&](std::string_view name, const std::string& extra) {
    auto* d = find(name);
    if (!d) {
      directives.emplace_back(std::string(name), default_sources());
      d = &directives.back();
    }
    d->second += (d->second.empty() ? "" : " ") + extra;
  };

  std::string script_extra;
  for (const auto& s : scripts) script_extra += std::string(s.csp_hash) + " ";
  std::string nonce_source = "'nonce-" + std::string(nonce) + "'";
  extend("script-src", script_extra + nonce_source);
  extend("style-src", nonce_source);
  // What the page never uses is closed: plugins (which default-src would
  // allow from the app's own origin), a <base> that would move every relative
  // address, and form submissions, which default-src does not govern at all.
  for (std::string_view name : {"object-src", "base-uri", "form-action"})
    if (!find(name)) directives.emplace_back(std::string(name), "'none'");

  std::string out;
  for (const auto& [name, sources] : directives) {
    if (!out.empty()) out += "; ";
    out += name;
    if (!sources.empty()) out += " " + sources;
  }
  return out;
}

std::string make_nonce() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    auto n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      for (; got < sizeof bytes; ++got) bytes[got] = static_cast<unsigned char>(g_random_int());
    }
  }
  gchar* b64 = g_base64_encode(bytes, sizeof bytes);
  std::string out(b64);
  g_free(b64);
  return out;
}

}  // namespace ivrel
