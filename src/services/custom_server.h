#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "services/provider_table.h"

namespace sonorix::services {

// The longest server address accepted.
inline constexpr std::size_t kMaxServerAddressLength = 2000;

// The sentences that say why an address or a key is refused; the page shows them as they are.
inline constexpr std::string_view kNotAServerAddress =
    "This is not a server address: write it like http://localhost:11434/v1.";
inline constexpr std::string_view kAddressHoldsCredentials =
    "The server address must not hold a user name or password: put the key in the API Key field.";
inline constexpr std::string_view kAddressTooLong =
    "The server address is too long: it may have at most 2000 characters.";
inline constexpr std::string_view kKeyWouldTravelUnencrypted =
    "The API key is not sent unencrypted to another computer: use an https:// address, or allow "
    "it for this server in Settings.";

// A custom server's address, taken apart.
struct ServerAddress {
  // Without a trailing slash; request paths are appended to it.
  std::string base_url;
  bool encrypted = false;  // https
  // As written, lower-cased; an IPv6 address keeps its brackets.
  std::string host;
};

// An http or https address with a host, an optional port and path; no user name or password,
// no query or fragment (request paths are appended), no spaces or control characters.
std::expected<ServerAddress, std::string> parse_server_address(std::string_view text);

// localhost, 127.0.0.1 or [::1]: the only hosts a key may reach over plain http unasked.
bool is_this_machine(std::string_view host);

// What the page tells the core about the custom server of one call.
struct CustomServerArgs {
  // Absent: the compiled-in local address.
  std::optional<std::string> url = std::nullopt;
  // The address for which the user allowed the key over plain http; it counts only when it is
  // `url` itself.
  std::optional<std::string> plain_key_allowed_for = std::nullopt;
  // The chat model for polish; absent or empty: the row's default.
  std::optional<std::string> polish_model = std::nullopt;
};

// The setup of one call: for the custom server, its row points at the checked address and uses
// the chosen chat model; any other provider's setup is returned unchanged. Refuses an address
// that is not one, and a non-empty key that would travel over plain http to another computer
// without the user's leave.
std::expected<ProviderSetup, std::string> setup_for_call(const ProviderSetup& setup,
                                                         const std::optional<std::string>& provider,
                                                         const std::string& api_key,
                                                         const CustomServerArgs& custom);

}  // namespace sonorix::services
