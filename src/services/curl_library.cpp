/*
 * Opens libcurl at run time and fills a table of function pointers for the HTTP code to call
 * through. load() opens the library, resolves each name with bind(), then initialises libcurl and
 * checks for TLS; curl() keeps the finished table for the life of the process. A failure at one of
 * these steps throws, so callers do not see a half-filled table.
 */
#include "services/curl_library.h"

#include <stdexcept>
#include <string>

#include "platform/shared_library.h"

namespace sonorix::services {
namespace {

// The runtime name of libcurl 4 (Debian's libcurl4, which the build's headers come from).
constexpr const char* kCurlFile = "libcurl.so.4";

// Function is deduced from the table's field, which has the type libcurl's header declares, so the
// cast follows that signature. A missing symbol throws here with its name instead of leaving a
// null pointer to be called later.
template <typename Function>
void bind(const platform::SharedLibrary& library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(library.symbol(name));
  if (function == nullptr)
    throw std::runtime_error(std::string("Failed to build HTTP client: ") + kCurlFile + " has no " +
                             name);
}

CurlLibrary load() {
  auto library = platform::SharedLibrary::load(kCurlFile);
  if (!library) throw std::runtime_error("Failed to build HTTP client: " + library.error());
  CurlLibrary api{};
  bind(*library, "curl_global_init", api.global_init);
  bind(*library, "curl_version_info", api.version_info);
  bind(*library, "curl_easy_init", api.easy_init);
  bind(*library, "curl_easy_cleanup", api.easy_cleanup);
  bind(*library, "curl_easy_reset", api.easy_reset);
  bind(*library, "curl_easy_setopt", api.easy_setopt);
  bind(*library, "curl_easy_getinfo", api.easy_getinfo);
  bind(*library, "curl_easy_perform", api.easy_perform);
  bind(*library, "curl_easy_strerror", api.easy_strerror);
  bind(*library, "curl_mime_init", api.mime_init);
  bind(*library, "curl_mime_free", api.mime_free);
  bind(*library, "curl_mime_addpart", api.mime_addpart);
  bind(*library, "curl_mime_name", api.mime_name);
  bind(*library, "curl_mime_data_cb", api.mime_data_cb);
  bind(*library, "curl_mime_filename", api.mime_filename);
  bind(*library, "curl_mime_type", api.mime_type);
  bind(*library, "curl_slist_append", api.slist_append);
  bind(*library, "curl_slist_free_all", api.slist_free_all);
  bind(*library, "curl_url", api.url);
  bind(*library, "curl_url_cleanup", api.url_cleanup);
  bind(*library, "curl_url_set", api.url_set);
  bind(*library, "curl_url_get", api.url_get);
  bind(*library, "curl_free", api.free);

  const curl_version_info_data* info = api.version_info(CURLVERSION_NOW);
  // The null test on info must come before its features are read.
  if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK || info == nullptr ||
      (info->features & CURL_VERSION_SSL) == 0)
    throw std::runtime_error("Failed to build HTTP client");
  return api;
}

}  // namespace

const CurlLibrary& curl() {
  // When load() throws, the static stays uninitialised and the next call tries again.
  static const CurlLibrary api = load();
  return api;
}

}  // namespace sonorix::services
