#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sonorix::local_models {

// A Content-Range header: "bytes 100-199/1000" (first 100, total 1000), "bytes */1000" (the
// reply to a range past the end: no first byte), "bytes 100-199/*" (total unknown).
struct ContentRange {
  std::optional<std::uint64_t> first;
  std::optional<std::uint64_t> total;
};

ContentRange parse_content_range(std::string_view value);

}  // namespace sonorix::local_models
