#pragma once

#include <string_view>

namespace sonorix::host {

// True when the URL may be handed to the system's default handler: it starts with "http://",
// "https://", "mailto:" or "tel:" (scheme letters in any case) and consists of printable ASCII
// only, so no leading space, control character or other invisible text can disguise it. Pages
// percent-encode anything else. Used both by "open_url" and by the link-click rule.
bool is_openable_url(std::string_view url);

}  // namespace sonorix::host
