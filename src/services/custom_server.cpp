/*
 * Checks the typed address of a custom server and derives the provider setup for one call from it.
 * parse_server_address goes from the cheap checks on length and characters to scheme, authority,
 * host and port, with host_of judging the authority. setup_for_call uses the parsed result to
 * decide whether the key may travel, and changes only its own copy of the setup.
 */
#include "services/custom_server.h"

#include <algorithm>
#include <cctype>

#include "services/ascii_lower.h"

namespace sonorix::services {
namespace {

bool is_space_or_control(unsigned char c) { return c <= 0x20 || c == 0x7F; }

// Bytes from 0x80 up pass, so names written in UTF-8 are accepted as typed.
bool is_host_name(std::string_view host) {
  return !host.empty() && std::ranges::all_of(host, [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_' || c >= 0x80;
  });
}

bool is_ipv6_literal(std::string_view inside) {
  return !inside.empty() && std::ranges::all_of(inside, [](unsigned char c) {
    return std::isxdigit(c) != 0 || c == ':' || c == '.';
  });
}

bool is_port(std::string_view port) {
  // Five digits at most keep stoi from overflowing: "70000" is parsed and then fails the range,
  // while "00080" passes as 80.
  if (port.empty() || port.size() > 5) return false;
  if (!std::ranges::all_of(port, [](unsigned char c) { return std::isdigit(c) != 0; }))
    return false;
  const int value = std::stoi(std::string(port));
  return value >= 1 && value <= 65535;
}

// The host of an authority without user information ("host", "host:port", "[v6]:port").
std::optional<std::string_view> host_of(std::string_view authority) {
  std::string_view host = authority;
  std::string_view rest;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    if (!is_ipv6_literal(host.substr(1, host.size() - 2))) return std::nullopt;
    rest = authority.substr(close + 1);
  } else {
    // Without brackets the first colon starts the port, so a bare "::1" leaves an empty host and
    // is refused.
    const auto colon = authority.find(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      rest = authority.substr(colon);
    }
    if (!is_host_name(host)) return std::nullopt;
  }
  if (rest.empty()) return host;
  // "[::1]:8080" arrives here with the rest ":8080"; "host:" is refused because its port is empty.
  if (!rest.starts_with(':') || !is_port(rest.substr(1))) return std::nullopt;
  return host;
}

}  // namespace

std::expected<ServerAddress, std::string> parse_server_address(std::string_view text) {
  const auto refuse = [](std::string_view why) { return std::unexpected(std::string(why)); };
  if (text.size() > kMaxServerAddressLength) return refuse(kAddressTooLong);
  if (std::ranges::any_of(text, [](unsigned char c) { return is_space_or_control(c); }))
    return refuse(kNotAServerAddress);
  // Used only to recognise the scheme; the base address is cut from `text`, so the path keeps its
  // case.
  const std::string lowered = ascii_lower(text);
  ServerAddress address;
  std::size_t after_scheme = 0;
  if (lowered.starts_with("https://")) {
    address.encrypted = true;
    after_scheme = 8;
  } else if (lowered.starts_with("http://")) {
    after_scheme = 7;
  } else {
    return refuse(kNotAServerAddress);
  }
  if (text.find_first_of("?#") != std::string_view::npos) return refuse(kNotAServerAddress);
  const std::string_view rest = text.substr(after_scheme);
  const std::string_view authority = rest.substr(0, rest.find('/'));
  // Looks at the authority alone, so an '@' in the path is allowed. Tested before host_of, which
  // would refuse "user:pw@host" with the less helpful general message.
  if (authority.find('@') != std::string_view::npos) return refuse(kAddressHoldsCredentials);
  const std::optional<std::string_view> host = host_of(authority);
  if (!host) return refuse(kNotAServerAddress);
  address.host = ascii_lower(*host);
  std::string_view base = text;
  while (base.ends_with('/')) base.remove_suffix(1);
  address.base_url = std::string(base);
  return address;
}

bool is_this_machine(std::string_view host) {
  const std::string lowered = ascii_lower(host);
  return lowered == "localhost" || lowered == "127.0.0.1" || lowered == "[::1]";
}

std::expected<ProviderSetup, std::string> setup_for_call(const ProviderSetup& setup,
                                                         const std::optional<std::string>& provider,
                                                         const std::string& api_key,
                                                         const CustomServerArgs& custom) {
  if (!provider || !is_local_provider(*provider)) return setup;
  ProviderSetup call = setup;
  if (custom.polish_model && !custom.polish_model->empty())
    call.custom_chat_model = *custom.polish_model;
  // A chosen chat model applies even without an address; the endpoint then stays as the setup has
  // it.
  if (!custom.url) return call;
  auto address = parse_server_address(*custom.url);
  if (!address) return std::unexpected(std::move(address.error()));
  const bool allowed = custom.plain_key_allowed_for == custom.url;
  if (!api_key.empty() && !address->encrypted && !is_this_machine(address->host) && !allowed)
    return std::unexpected(std::string(kKeyWouldTravelUnencrypted));
  call.endpoints.local = std::move(address->base_url);
  return call;
}

}  // namespace sonorix::services
