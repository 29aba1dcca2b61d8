/*
 * Works out from the hyper-parameters alone which tensors a model holds and how many bytes each
 * takes; no file is opened. weight_type_of turns an ftype into the ggml type that expected_tensors
 * wants for the big weights. Each entry of the list can then be sized by tensor_bytes from its
 * type, ne[0] and the product of the other two dimensions. Every type that weight_type_of returns
 * has a row in kTypeSizes, and a new case needs one too, or tensor_bytes returns nothing for it.
 */
#include "local_engine/model_file_layout.h"

#include <string>

namespace sonorix::local_engine {
namespace {

constexpr std::int32_t kF32 = 0;
constexpr std::int32_t kF16 = 1;

struct TypeSize {
  std::int32_t type;
  std::int64_t block;         // values per block
  std::uint64_t block_bytes;  // bytes per block
};

// ggml's block layouts for the types whisper.cpp model files use.
constexpr TypeSize kTypeSizes[] = {
    {0, 1, 4},       // F32
    {1, 1, 2},       // F16
    {2, 32, 18},     // Q4_0
    {3, 32, 20},     // Q4_1
    {6, 32, 22},     // Q5_0
    {7, 32, 24},     // Q5_1
    {8, 32, 34},     // Q8_0
    {10, 256, 84},   // Q2_K
    {11, 256, 110},  // Q3_K
    {12, 256, 144},  // Q4_K
    {13, 256, 176},  // Q5_K
    {14, 256, 210},  // Q6_K
    {30, 1, 2},      // BF16
};

}  // namespace

// The two numberings agree for some values only: ftype 7 is type 8, while ftype 8 is type 6. An
// ftype must therefore pass through here before it reaches tensor_bytes.
std::optional<std::int32_t> weight_type_of(std::int32_t ftype) {
  switch (ftype) {
    case 0:
      return 0;  // all F32
    case 1:
      return 1;  // F16
    case 2:
      return 2;  // Q4_0
    case 3:
      return 3;  // Q4_1
    case 7:
      return 8;  // Q8_0
    case 8:
      return 6;  // Q5_0
    case 9:
      return 7;  // Q5_1
    case 10:
      return 10;  // Q2_K
    case 11:
      return 11;  // Q3_K
    case 12:
      return 12;  // Q4_K
    case 13:
      return 13;  // Q5_K
    case 14:
      return 14;  // Q6_K
    case 24:
      return 30;  // BF16
    default:
      return std::nullopt;
  }
}

std::optional<std::uint64_t> tensor_bytes(std::int32_t type, std::int64_t ne0, std::int64_t rows) {
  for (const TypeSize& size : kTypeSizes) {
    if (size.type != type) continue;
    // A row has to fill whole blocks. 384 values are 12 blocks of Q5_0, so 12 * 22 = 264 bytes a
    // row, but 384 % 256 leaves 128 and Q4_K gives nothing.
    if (ne0 % size.block != 0) return std::nullopt;
    return static_cast<std::uint64_t>(ne0 / size.block) * size.block_bytes *
           static_cast<std::uint64_t>(rows);
  }
  return std::nullopt;
}

std::vector<ExpectedTensor> expected_tensors(const ModelParameters& p, std::int32_t weight_type) {
  // Convolution kernels are never quantized: their first dimension is 3, which cannot fill a block
  // of 32 values. Every weight type but F32 gets F16 here, BF16 included.
  const std::int32_t conv_type = weight_type == kF32 ? kF32 : kF16;
  std::vector<ExpectedTensor> tensors;
  // Stays F32 whatever the weight type. Unused dimensions are 1, so the product of ne is still the
  // number of values.
  auto vector = [&](std::string name, std::int64_t n) {
    tensors.push_back({std::move(name), 1, {n, 1, 1}, kF32});
  };
  auto matrix = [&](std::string name, std::int64_t ne0, std::int64_t ne1, std::int32_t type) {
    tensors.push_back({std::move(name), 2, {ne0, ne1, 1}, type});
  };
  // One attention or feed-forward block of the encoder or the decoder.
  auto block = [&](const std::string& prefix, std::int64_t state) {
    vector(prefix + "mlp_ln.weight", state);
    vector(prefix + "mlp_ln.bias", state);
    // A bias is as long as its matrix's second dimension: a state of 384 gives 384 x 1536 with
    // 1536 biases, then 1536 x 384 with 384.
    matrix(prefix + "mlp.0.weight", state, 4 * state, weight_type);
    vector(prefix + "mlp.0.bias", 4 * state);
    matrix(prefix + "mlp.2.weight", 4 * state, state, weight_type);
    vector(prefix + "mlp.2.bias", state);
  };
  // The prefix comes without a final dot, unlike block's, because "_ln" joins it directly:
  // "attn_ln.weight" but "attn.query.weight". The key matrix has no bias.
  auto attention = [&](const std::string& prefix, std::int64_t state) {
    vector(prefix + "_ln.weight", state);
    vector(prefix + "_ln.bias", state);
    matrix(prefix + ".query.weight", state, state, weight_type);
    vector(prefix + ".query.bias", state);
    matrix(prefix + ".key.weight", state, state, weight_type);
    matrix(prefix + ".value.weight", state, state, weight_type);
    vector(prefix + ".value.bias", state);
    matrix(prefix + ".out.weight", state, state, weight_type);
    vector(prefix + ".out.bias", state);
  };

  const std::int64_t audio = p.n_audio_state;
  matrix("encoder.positional_embedding", audio, p.n_audio_ctx, kF32);
  tensors.push_back({"encoder.conv1.weight", 3, {3, p.n_mels, audio}, conv_type});
  // Declared as a matrix of 1 by `audio`, so n_dims is 2 here and not 1 as for the other biases.
  matrix("encoder.conv1.bias", 1, audio, kF32);
  tensors.push_back({"encoder.conv2.weight", 3, {3, audio, audio}, conv_type});
  matrix("encoder.conv2.bias", 1, audio, kF32);
  vector("encoder.ln_post.weight", audio);
  vector("encoder.ln_post.bias", audio);
  for (int i = 0; i < p.n_audio_layer; ++i) {
    const std::string prefix = "encoder.blocks." + std::to_string(i) + ".";
    block(prefix, audio);
    attention(prefix + "attn", audio);
  }

  const std::int64_t text = p.n_text_state;
  matrix("decoder.positional_embedding", text, p.n_text_ctx, kF32);
  matrix("decoder.token_embedding.weight", text, p.n_vocab, weight_type);
  vector("decoder.ln.weight", text);
  vector("decoder.ln.bias", text);
  // A decoder layer adds 24 tensors, an encoder layer 15, and 11 stand outside the layers: four
  // layers of each make 11 + 60 + 96 = 167.
  for (int i = 0; i < p.n_text_layer; ++i) {
    const std::string prefix = "decoder.blocks." + std::to_string(i) + ".";
    block(prefix, text);
    attention(prefix + "attn", text);
    attention(prefix + "cross_attn", text);
  }
  return tensors;
}

}  // namespace sonorix::local_engine
