// Completing the configured content-security policy for one HTML response.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "assets.h"

namespace ivrel {

// Adds the injected scripts' hashes and `nonce` to script-src, and `nonce` to
// style-src; a directive that is missing starts from default-src. Closes
// object-src, base-uri and form-action ('none') unless the policy sets them.
std::string complete_csp(std::string_view policy, std::span<const injected_script> scripts,
                         std::string_view nonce);

// A fresh random nonce (base64 of 16 bytes).
std::string make_nonce();

}  // namespace ivrel
