#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sonorix::local_models {

// SHA-1 over a stream of pieces, for checking a downloaded file against its published sum (not
// for anything that needs a secure hash).
class Sha1 {
 public:
  Sha1() { reset(); }
  void reset();
  void update(std::string_view bytes);
  // The sum of everything given since the last reset, as 40 lowercase hex digits. Ends the
  // stream: call reset() before the next update.
  std::string hex_digest();

 private:
  void compress(const std::uint8_t* block);

  std::array<std::uint32_t, 5> state_{};
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // bytes
};

}  // namespace sonorix::local_models
