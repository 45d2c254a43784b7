// Completion of the content-security policy.
#include "csp.h"

#include <gtest/gtest.h>

#include "config.h"

namespace ivrel {
namespace {

TEST(complete_csp, adds_script_hashes_and_nonces_to_the_configured_policy) {
  const injected_script scripts[] = {{"a", "x", "'sha256-AAA='"}, {"b", "y", "'sha256-BBB='"}};
  EXPECT_EQ(complete_csp(build_config().content_security_policy, scripts, "N0nce"),
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline' "
            "'nonce-N0nce'; script-src 'self' 'sha256-AAA=' 'sha256-BBB=' 'nonce-N0nce'; "
            "object-src 'none'; base-uri 'none'; form-action 'none'");
}

TEST(complete_csp, extends_and_keeps_given_directives_and_tolerates_stray_separators) {
  const injected_script scripts[] = {{"a", "x", "'sha256-AAA='"}};
  EXPECT_EQ(complete_csp(" script-src 'none' ;; style-src 'self'; base-uri 'self'", scripts, "n"),
            "script-src 'none' 'sha256-AAA=' 'nonce-n'; style-src 'self' 'nonce-n'; "
            "base-uri 'self'; object-src 'none'; form-action 'none'");
  EXPECT_EQ(complete_csp("", {}, "n"),
            "script-src 'nonce-n'; style-src 'nonce-n'; object-src 'none'; base-uri 'none'; "
            "form-action 'none'");
}

TEST(make_nonce, is_fresh_base64_of_sixteen_bytes) {
  auto a = make_nonce(), b = make_nonce();
  EXPECT_EQ(a.size(), 24u);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace ivrel
