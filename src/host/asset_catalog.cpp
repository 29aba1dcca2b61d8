/*
 * Finds interface files by URL path in a table that ends at an entry with a null path, and adds up
 * their sizes. Brotli entries are unpacked anew on each lookup; nothing is cached.
 */
#include "host/asset_catalog.h"

#include <brotli/decode.h>

namespace sonorix::host {
namespace {

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
  std::string out(asset.original_size, '\0');
  size_t size = out.size();
  // `size` goes in as the room available and comes back as the bytes written, so a result shorter
  // than the table promises is refused too.
  if (BrotliDecoderDecompress(asset.size, asset.data, &size,
                              reinterpret_cast<uint8_t*>(out.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != asset.original_size) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<AssetResponse> AssetCatalog::find(std::string_view url_path) const {
  // "/index.html?v=2" becomes "/index.html"; without "?" or "#" the search gives npos and the
  // whole path stays.
  url_path = url_path.substr(0, url_path.find_first_of("?#"));
  for (const EmbeddedAsset* asset = table_; asset->path != nullptr; ++asset) {
    if (url_path != asset->path) continue;
    if (!asset->brotli)
      return AssetResponse{std::string(reinterpret_cast<const char*>(asset->data), asset->size),
                           asset->mime_type};
    auto body = decompress(*asset);
    if (!body) return std::nullopt;
    return AssetResponse{std::move(*body), asset->mime_type};
  }
  return std::nullopt;
}

std::size_t AssetCatalog::stored_size() const {
  std::size_t total = 0;
  for (const EmbeddedAsset* asset = table_; asset->path != nullptr; ++asset) total += asset->size;
  return total;
}

std::size_t AssetCatalog::original_size() const {
  std::size_t total = 0;
  for (const EmbeddedAsset* asset = table_; asset->path != nullptr; ++asset)
    total += asset->original_size;
  return total;
}

}  // namespace sonorix::host
