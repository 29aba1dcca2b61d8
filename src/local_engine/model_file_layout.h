#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The weights that whisper.cpp's loader expects for a set of hyper-parameters: names, shapes
// and storage types, laid out as the loader creates them.
namespace sonorix::local_engine {

struct ModelParameters {
  std::int32_t n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer;
  std::int32_t n_text_ctx, n_text_state, n_text_head, n_text_layer, n_mels, ftype;
};

struct ExpectedTensor {
  std::string name;
  std::int32_t n_dims;
  std::int64_t ne[3];
  std::int32_t type;  // a ggml type number
};

// The ggml type of the big weights for a file type (ftype modulo the quantization version), or
// nothing for file types this build cannot read.
std::optional<std::int32_t> weight_type_of(std::int32_t ftype);
// Bytes of a tensor of `type` with `ne0 * rows` values, or nothing when ne0 does not fill whole
// blocks of a quantized type.
std::optional<std::uint64_t> tensor_bytes(std::int32_t type, std::int64_t ne0, std::int64_t rows);

std::vector<ExpectedTensor> expected_tensors(const ModelParameters& p, std::int32_t weight_type);

}  // namespace sonorix::local_engine
