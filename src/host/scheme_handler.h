#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "host/asset_catalog.h"

namespace sonorix::host {

// The application's own scheme and origin: serves the embedded interface files, and hands the
// requests under the bridge's path to the bridge once one is routed. The scheme is marked secure
// and CORS-enabled so module scripts load.
class AppScheme {
 public:
  using BridgeHandler = std::function<void(WebKitURISchemeRequest*)>;

  explicit AppScheme(const AssetCatalog& assets) : assets_(assets) {}

  void register_on(WebKitWebContext* context);
  // Requests under the bridge's path go to `handler`; an empty handler refuses them.
  void route_bridge(BridgeHandler handler) { bridge_ = std::move(handler); }

 private:
  static void serve(WebKitURISchemeRequest* request, gpointer self);

  const AssetCatalog& assets_;
  BridgeHandler bridge_;
};

// Fails `request` as not found.
void finish_not_found(WebKitURISchemeRequest* request, const char* path);

// Answers `request` with `body`, its type named both to WebKit and as a header.
void finish_with_body(WebKitURISchemeRequest* request, guint status,
                      const std::string& content_type, std::string body);

}  // namespace sonorix::host
