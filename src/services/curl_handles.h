/*
 * Gives libcurl's easy handles, mime forms, string lists and URL handles unique_ptr owners that
 * free them through the table curl() returns. An empty owner runs no deleter, so it does not cause
 * libcurl to load.
 */
#pragma once

#include <memory>

#include "services/curl_library.h"

namespace sonorix::services {

struct CurlEasyDeleter {
  void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlMimeDeleter {
  void operator()(curl_mime* mime) const { curl().mime_free(mime); }
};
using CurlMime = std::unique_ptr<curl_mime, CurlMimeDeleter>;

struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl().url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

}  // namespace sonorix::services
