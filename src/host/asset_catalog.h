#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/embedded_assets.h"

namespace sonorix::host {

struct AssetResponse {
  std::string body;
  std::string mime_type;
};

// Serves the embedded interface files by URL path (a query or fragment is ignored).
class AssetCatalog {
 public:
  explicit AssetCatalog(const EmbeddedAsset* table = kEmbeddedAssets) : table_(table) {}

  // Empty when the path is not one of the embedded files.
  std::optional<AssetResponse> find(std::string_view url_path) const;

  // Total stored and original sizes of the embedded files.
  std::size_t stored_size() const;
  std::size_t original_size() const;

 private:
  const EmbeddedAsset* table_;
};

}  // namespace sonorix::host
