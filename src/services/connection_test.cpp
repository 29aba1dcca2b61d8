/*
 * Checks a provider key by requesting the model listing and turning the HTTP result into a
 * verdict. test_connection gets the address from listing_url, collects head and body through the
 * client's callbacks, then judges by status. With a model given, a successful body goes to
 * listing_names_model; a refusal's body is decoded to text for the detail.
 */
#include "services/connection_test.h"

#include "core/json.h"
#include "services/text_decoding.h"

namespace sonorix::services {
namespace {

constexpr std::string_view kGroqKeyPrefix = "gsk_";
constexpr long kNotFound = 404;

// A reply may quote the key back (some services do, in part); the detail is logged by the page.
std::string without_key(std::string text, const std::string& api_key) {
  // An empty key is found at each position, so the loop below would keep inserting "[key]" without
  // end.
  if (api_key.empty()) return text;
  for (auto at = text.find(api_key); at != std::string::npos; at = text.find(api_key, at))
    text.replace(at, api_key.size(), "[key]");
  return text;
}

}  // namespace

std::optional<bool> listing_names_model(const std::string& body, const std::string& model) {
  // Parsing without exceptions turns a malformed body into a discarded value, which is not an
  // object and so ends as nullopt.
  const Json listing = Json::parse(body, nullptr, false);
  if (!listing.is_object()) return std::nullopt;
  const auto data = listing.find("data");
  if (data == listing.end() || !data->is_array()) return std::nullopt;
  for (const Json& entry : *data) {
    // Odd entries are skipped, not held against the listing; an empty "data" array therefore gives
    // false, not nullopt.
    if (!entry.is_object()) continue;
    const auto id = entry.find("id");
    if (id != entry.end() && id->is_string() && id->get<std::string>() == model) return true;
  }
  return false;
}

std::string listing_url(const ProviderEndpoints& endpoints, const std::string& provider,
                        const std::string& api_key) {
  if (is_local_provider(provider)) return endpoints.local + "/models";
  if (api_key.starts_with(kGroqKeyPrefix)) return endpoints.groq + "/models";
  return endpoints.openai + "/models";
}

ConnectionVerdict test_connection(const ProviderSetup& setup, const std::string& provider,
                                  const std::string& api_key,
                                  const std::optional<std::string>& model) {
  ResponseHead head;
  std::string body;
  const auto sent =
      setup.client()->get(listing_url(setup.endpoints, provider, api_key), "Bearer " + api_key,
                          {.on_head = [&head](const ResponseHead& received) { head = received; },
                           .on_data =
                               [&body](std::string_view chunk) {
                                 body.append(chunk);
                                 return true;
                               }});
  // A transfer that broke after the head arrived is still judged by its status below.
  if (!sent && head.status == 0)
    return {ConnectionOutcome::Unreachable, without_key(sent.error().description, api_key)};
  if (head.succeeded()) {
    if (!model || model->empty()) return {ConnectionOutcome::Success, {}};
    return {ConnectionOutcome::Success, {}, listing_names_model(body, *model)};
  }
  if (head.status == kNotFound && is_local_provider(provider))
    return {ConnectionOutcome::Reachable, {}};
  // The key is replaced after decoding, so the search runs on the text that is returned.
  return {ConnectionOutcome::Rejected, without_key(decode_body(body, head.content_type), api_key)};
}

}  // namespace sonorix::services
