#pragma once

#include <webkit2/webkit2.h>

#include "host/asset_catalog.h"

namespace sonorix::host {

// Serves the embedded interface files on the application's own scheme and origin, and marks
// the scheme secure and CORS-enabled so module scripts load.
void register_app_scheme(WebKitWebContext* context, const AssetCatalog& assets);

}  // namespace sonorix::host
