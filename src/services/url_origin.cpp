/*
 * Reduces an http or https URL to its scheme, host and port, so that URLs differing only in path,
 * letter case, user info or a spelled-out default port give the same text. Anything it cannot
 * split cleanly is returned unchanged.
 */
#include "services/url_origin.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "services/ascii_lower.h"

namespace sonorix::services {
namespace {

bool all_digits(std::string_view text) {
  // all_of is true for an empty range, hence the separate test.
  return !text.empty() &&
         std::ranges::all_of(text, [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

std::string origin_of(const std::string& url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  const std::string scheme = ascii_lower(std::string_view(url).substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") return url;
  const std::size_t start = scheme_end + 3;
  const std::size_t end = url.find_first_of("/?#", start);
  // Without a path, query or fragment, end is npos and substr cuts the huge count down to the rest
  // of the URL.
  std::string_view authority = std::string_view(url).substr(start, end - start);
  // The last '@' ends the user info, so one inside a password does not cut the host short.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  // An IPv6 address has colons of its own, so its port is looked for only after the bracket:
  // "[::1]:8080" splits into "[::1]" and "8080".
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return url;
    host = authority.substr(0, close + 1);
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return url;
    if (!rest.empty()) port = rest.substr(1);
  } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (port.empty()) return url;
  }
  if (host.empty() || (!port.empty() && !all_digits(port))) return url;
  const std::string chosen_port =
      port.empty() ? (scheme == "https" ? "443" : "80") : std::string(port);
  return scheme + "://" + ascii_lower(host) + ":" + chosen_port;
}

}  // namespace sonorix::services
