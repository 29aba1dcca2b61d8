#pragma once

#include <cstddef>

namespace sonorix::host {

// One file of the interface, as compiled into the executable.
struct EmbeddedAsset {
  const char* path;  // absolute URL path, e.g. "/index.html"; null ends the table
  const char* mime_type;
  bool brotli;  // stored compressed
  const unsigned char* data;
  std::size_t size;           // stored size
  std::size_t original_size;  // size once decompressed
};

// Generated at build time from the interface's build output.
extern const EmbeddedAsset kEmbeddedAssets[];

}  // namespace sonorix::host
