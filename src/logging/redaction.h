#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sonorix::logging {

// What stands in the log where a secret was.
inline constexpr std::string_view kHidden = "[hidden]";

// The text fit for the log: every occurrence of each of `secrets` (those of at least four
// characters) is replaced by kHidden, and so is every word that looks like an API key whatever
// it is ("sk-…", "gsk_…", "xai-…", or the token after "Bearer "), so that a key that a server
// echoes in its error, or a key of another provider, never reaches the log either.
std::string redact(std::string_view text, const std::vector<std::string_view>& secrets = {});

}  // namespace sonorix::logging
