/*
 * Translates control requests to words and back through one table, so the two directions cannot
 * disagree.
 */
#include "shell/control_request.h"

#include <array>
#include <utility>

namespace sonorix::shell {
namespace {

// A new request needs a row here and a larger array size; without a row, request_word returns an
// empty view for it.
constexpr std::array<std::pair<ControlRequest, std::string_view>, 7> kWords{{
    {ControlRequest::Toggle, "toggle"},
    {ControlRequest::Press, "press"},
    {ControlRequest::Release, "release"},
    {ControlRequest::Cancel, "cancel"},
    {ControlRequest::Settings, "settings"},
    {ControlRequest::History, "history"},
    {ControlRequest::Quit, "quit"},
}};

}  // namespace

std::string_view request_word(ControlRequest request) {
  for (const auto& [known, word] : kWords)
    if (known == request) return word;
  return {};
}

std::optional<ControlRequest> parse_request_word(std::string_view word) {
  // The match is exact and case-sensitive: "Toggle" gives nothing.
  for (const auto& [request, known] : kWords)
    if (known == word) return request;
  return std::nullopt;
}

}  // namespace sonorix::shell
