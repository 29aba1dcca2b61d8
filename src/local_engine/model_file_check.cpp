/*
 * Decides whether a file is a complete whisper model, and why not if it isn't, without reading the
 * weights themselves. check_model_file walks the file in its own order: magic, eleven parameters,
 * mel filters, vocabulary, then one record for each tensor. Each stage supplies the next: the
 * parameters give the list of expected tensors, and that list together with the end of the
 * vocabulary gives the exact length the file must have. The order of the checks also decides which
 * sentence the user gets.
 */
#include "local_engine/model_file_check.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "local_engine/model_file_layout.h"

namespace sonorix::local_engine {
namespace {

constexpr std::uint32_t kMagic = 0x67676d6c;  // "ggml"
constexpr std::int32_t kQuantizationVersionFactor = 1000;
constexpr std::int32_t kFilterBins = 201;  // whisper's 400-sample FFT
// The magic and eleven 32-bit parameters, 48 bytes.
constexpr std::size_t kHeaderBytes = 4 + 11 * 4;

const std::string kNotAModel = "This is not a whisper model file.";
const std::string kDamaged = "This whisper model file is damaged: download it again.";

// Reads little-endian values, remembering when the file ran out.
class Reader {
 public:
  explicit Reader(std::ifstream& in) : in_(in) {}

  // The bytes land directly in the value, so T must be a plain number and the machine
  // little-endian. After a short read the stream stays failed and later reads fail too, so a
  // caller may test just the last of several.
  template <typename T>
  bool read(T& value) {
    in_.read(reinterpret_cast<char*>(&value), sizeof value);
    return static_cast<bool>(in_);
  }
  // Allocates before reading, so callers must bound `count` first.
  bool read_bytes(std::string& out, std::size_t count) {
    out.resize(count);
    in_.read(out.data(), static_cast<std::streamsize>(count));
    return static_cast<bool>(in_);
  }
  void skip_to(std::uint64_t offset) { in_.seekg(static_cast<std::streamoff>(offset)); }
  std::uint64_t offset() { return static_cast<std::uint64_t>(in_.tellg()); }

 private:
  std::ifstream& in_;
};

bool within(std::int32_t value, std::int32_t low, std::int32_t high) {
  return value >= low && value <= high;
}

// The heads are tested to be at least 1 before the remainder that divides by them, so the order of
// these conditions matters. The upper bounds also limit the list of tensors and the sizes computed
// from these numbers.
bool plausible(const ModelParameters& p) {
  return within(p.n_vocab, 1, 1'000'000) && within(p.n_audio_ctx, 1, 1500) &&
         within(p.n_audio_state, 1, 16384) && within(p.n_audio_head, 1, 256) &&
         p.n_audio_state % p.n_audio_head == 0 && within(p.n_audio_layer, 1, 256) &&
         within(p.n_text_ctx, 1, 4096) && p.n_text_state == p.n_audio_state &&
         within(p.n_text_head, 1, 256) && p.n_text_state % p.n_text_head == 0 &&
         within(p.n_text_layer, 1, 256) && within(p.n_mels, 1, 512) && p.ftype >= 0;
}

// whisper.cpp's voice-activity models share the magic but go on with the length and the letters
// of their model type ("silero-...").
bool looks_like_vad_model(const ModelParameters& p) {
  // In such a file the first field is the length of the name and its letters fill the following
  // ones. The limit of 40 is the ten remaining fields of 4 bytes, so the loop stays inside the
  // parameters, provided they lie in the order of the file. A real vocabulary is far larger than
  // 40.
  if (!within(p.n_vocab, 1, 40)) return false;
  const auto* letters = reinterpret_cast<const unsigned char*>(&p.n_audio_ctx);
  for (int i = 0; i < p.n_vocab; ++i) {
    if (!std::isprint(letters[i])) return false;
  }
  return true;
}

// One decimal below 10 MB: 1,500,000 bytes give "1.5 MB" and 147,000,000 give "147 MB".
std::string megabytes(std::uint64_t bytes) {
  const double mb = static_cast<double>(bytes) / 1e6;
  char text[32];
  std::snprintf(text, sizeof text, mb < 10 ? "%.1f MB" : "%.0f MB", mb);
  return text;
}

// The number of audio layers tells whisper's sizes apart. Another count gives an empty name, which
// load_checked_model logs as a custom size.
std::string size_name_of(std::int32_t audio_layers) {
  switch (audio_layers) {
    case 4:
      return "tiny";
    case 6:
      return "base";
    case 12:
      return "small";
    case 24:
      return "medium";
    case 32:
      return "large";
    default:
      return "";
  }
}

// A record starts with three 32-bit numbers (dimensions, name length, type), then 4 bytes for each
// extent, the name and the data. With two dimensions and a name of 30 letters, 12 + 8 + 30 = 50
// bytes come before the data.
std::uint64_t record_bytes(const ExpectedTensor& t, std::uint64_t data_bytes) {
  return 12 + 4 * static_cast<std::uint64_t>(t.n_dims) + t.name.size() + data_bytes;
}

}  // namespace

std::expected<ModelFileFacts, std::string> check_model_file(const std::filesystem::path& file) {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(file, error);
  std::ifstream in(file, std::ios::binary);
  if (error || !in) return std::unexpected("The model file cannot be read.");
  Reader reader(in);

  std::uint32_t magic = 0;
  // Tested before the length, so a short file of another kind is called no model rather than an
  // incomplete one.
  if (!reader.read(magic) || magic != kMagic) return std::unexpected(kNotAModel);
  if (size < kHeaderBytes) {
    return std::unexpected("This whisper model file is incomplete: download it again.");
  }
  std::array<std::int32_t, 11> fields{};
  // These reads need no test of their own: the file was just found to hold all 48 bytes.
  for (std::int32_t& field : fields) reader.read(field);
  ModelParameters p{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5],
                    fields[6], fields[7], fields[8], fields[9], fields[10]};
  // Must come before plausible(), which would turn such a file away with the general sentence.
  if (looks_like_vad_model(p)) {
    return std::unexpected(
        "This is a voice-activity (VAD) model, not a speech model: choose a whisper model "
        "file.");
  }
  if (!plausible(p)) return std::unexpected(kNotAModel);
  // The thousands of ftype carry the quantization version and the rest the file type: 2007 is
  // version 2 of type 7.
  const std::optional<std::int32_t> weight_type =
      weight_type_of(p.ftype % kQuantizationVersionFactor);
  if (!weight_type) {
    return std::unexpected(
        "This whisper model stores its weights in a format Sonorix cannot read (file type " +
        std::to_string(p.ftype % kQuantizationVersionFactor) + ").");
  }

  // The mel filters and the vocabulary: their sizes are in the file itself.
  std::int32_t filter_mels = 0;
  std::int32_t filter_bins = 0;
  const std::string incomplete_early = "This whisper model file is incomplete: download it again.";
  if (!reader.read(filter_mels) || !reader.read(filter_bins)) {
    return std::unexpected(incomplete_early);
  }
  if (filter_mels != p.n_mels || filter_bins != kFilterBins) return std::unexpected(kDamaged);
  // The filters are floats that are skipped, not read. With 80 mels the vocabulary starts at 48 +
  // 8 + 4 * 80 * 201 = 64,376. The check below leaves room for the 4 bytes of the token count.
  std::uint64_t offset =
      kHeaderBytes + 8 +
      4ull * static_cast<std::uint64_t>(filter_mels) * static_cast<std::uint64_t>(filter_bins);
  if (offset + 4 > size) return std::unexpected(incomplete_early);
  reader.skip_to(offset);
  std::int32_t tokens = 0;
  reader.read(tokens);
  if (!within(tokens, 0, p.n_vocab)) return std::unexpected(kDamaged);
  std::string scratch;
  for (std::int32_t i = 0; i < tokens; ++i) {
    std::uint32_t length = 0;
    if (!reader.read(length)) return std::unexpected(incomplete_early);
    // Without this limit a corrupt length could ask for an allocation of up to 4 GiB.
    if (length > 4096) return std::unexpected(kDamaged);
    if (!reader.read_bytes(scratch, length)) return std::unexpected(incomplete_early);
  }
  offset = reader.offset();

  // The weights: every one the parameters call for, each once, of the expected shape and type.
  const std::vector<ExpectedTensor> expected = expected_tensors(p, *weight_type);
  std::unordered_map<std::string, std::size_t> index;
  std::vector<std::uint64_t> data_bytes;
  std::uint64_t total = offset;
  for (const ExpectedTensor& t : expected) {
    const std::optional<std::uint64_t> bytes = tensor_bytes(t.type, t.ne[0], t.ne[1] * t.ne[2]);
    if (!bytes) return std::unexpected(kNotAModel);
    // The position stored under a name is valid in `expected`, `data_bytes` and `seen` alike, so
    // the three must keep the same order.
    index.emplace(t.name, data_bytes.size());
    data_bytes.push_back(*bytes);
    total += record_bytes(t, *bytes);
  }
  // The length must match to the byte. A shorter file is taken for an interrupted download and
  // reported with both sizes; a longer one counts as damaged.
  if (size < total) {
    return std::unexpected("This whisper model file is incomplete (" + megabytes(size) + " of " +
                           megabytes(total) + "): download it again.");
  }
  if (size > total) return std::unexpected(kDamaged);

  // Records may come in any order. As many are read as are expected, and an unknown or repeated
  // name is refused, so after the loop none can be missing.
  std::vector<bool> seen(expected.size(), false);
  std::string name;
  for (std::size_t record = 0; record < expected.size(); ++record) {
    std::int32_t n_dims = 0;
    std::int32_t name_length = 0;
    std::int32_t type = 0;
    if (!reader.read(n_dims) || !reader.read(name_length) || !reader.read(type)) {
      return std::unexpected(kDamaged);
    }
    if (!within(n_dims, 1, 3) || !within(name_length, 1, 256)) return std::unexpected(kDamaged);
    // Dimensions the record leaves out count as 1, so the comparison below can always look at all
    // three.
    std::int64_t ne[3] = {1, 1, 1};
    for (int i = 0; i < n_dims; ++i) {
      std::int32_t extent = 0;
      // A failed read shows up in the reading of the name just after, which is at least one byte
      // long.
      reader.read(extent);
      ne[i] = extent;
    }
    if (!reader.read_bytes(name, static_cast<std::size_t>(name_length))) {
      return std::unexpected(kDamaged);
    }
    const auto found = index.find(name);
    if (found == index.end() || seen[found->second]) return std::unexpected(kDamaged);
    const ExpectedTensor& want = expected[found->second];
    if (want.n_dims != n_dims || want.type != type || ne[0] != want.ne[0] || ne[1] != want.ne[1] ||
        ne[2] != want.ne[2]) {
      return std::unexpected(kDamaged);
    }
    seen[found->second] = true;
    // Jumps over the weights to the next record, so the check stays quick even for a large model.
    offset = reader.offset() + data_bytes[found->second];
    reader.skip_to(offset);
  }
  if (offset != size) return std::unexpected(kDamaged);

  // English-only whisper models have 51,864 tokens, one fewer than the smallest multilingual
  // vocabulary.
  return ModelFileFacts{.multilingual = p.n_vocab >= 51865,
                        .size_name = size_name_of(p.n_audio_layer),
                        .bytes = size};
}

}  // namespace sonorix::local_engine
