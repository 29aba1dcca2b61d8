#pragma once

#include <string>

namespace sonorix::services {

// "scheme://host:port" of an http or https URL, with the scheme's port when it names none: the
// key of the connection pool, and how messages name a server. The URL itself when it does not
// parse.
std::string origin_of(const std::string& url);

}  // namespace sonorix::services
