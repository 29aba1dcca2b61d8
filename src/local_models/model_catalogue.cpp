/*
 * Supplies the list of models that can be downloaded: a built-in table, or, for an automated run
 * that names one, a JSON file. The JSON goes through parse_test_catalogue, which accepts the whole
 * list or refuses it at the first bad entry. Callers look models up by id with find_model, which
 * returns pointers into the list they passed, so that list must outlive the result.
 */
#include "local_models/model_catalogue.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "core/json.h"
#include "local_engine/model_file_name.h"

namespace sonorix::local_models {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// File name, URL and language all follow from the id: "base.en" gives "ggml-base.en.bin", the same
// name at the end of the URL, and not multilingual because of ".en". A size of 142 becomes 142 *
// 1048576 = 148897792 bytes.
CatalogueModel published(std::string id, std::string name, std::uint64_t mebibytes,
                         std::string sha1, std::string size_name) {
  std::string file = "ggml-" + id + ".bin";
  // `id` and `file` are copied, not moved, because later fields still read them.
  return {.id = id,
          .file = file,
          .name = std::move(name),
          .url = "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/" + file,
          .size_bytes = mebibytes * kMiB,
          .sha1 = std::move(sha1),
          .multilingual = !id.ends_with(".en"),
          .size_name = std::move(size_name)};
}

// The sums and sizes whisper.cpp 1.9.1 lists in its models/README.md.
const std::vector<CatalogueModel>& published_models() {
  // Built once, on the first call, and kept until the program ends, so spans over it stay valid.
  static const std::vector<CatalogueModel> models = {
      published("tiny.en", "Tiny (English)", 75, "c78c86eb1a8faa21b369bcd33207cc90d64ae9df",
                "tiny"),
      published("base.en", "Base (English)", 142, "137c40403d78fd54d454da0f9bd998f78703390c",
                "base"),
      published("small.en", "Small (English)", 466, "db8a495a91d927739e50b3fc1cc4c6b8f6c2d022",
                "small"),
      published("tiny", "Tiny (multilingual)", 75, "bd577a113a864445d4c299885e0cb97d4ba92b5f",
                "tiny"),
      published("base", "Base (multilingual)", 142, "465707469ff3a37a2b9b8d8f89f2f99de7299dac",
                "base"),
      published("small", "Small (multilingual)", 466, "55356645c2b361a969dfd0ef2c5a50d530afd8d5",
                "small"),
  };
  return models;
}

bool is_loopback_url(std::string_view url) {
  return url.starts_with("http://127.0.0.1:") || url.starts_with("http://localhost:");
}

// Upper-case digits are refused because the download compares the sum with its own as plain text.
bool is_sha1_hex(std::string_view text) {
  if (text.size() != 40) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// "tiny" for "tiny.en", "tiny-q5_1" or "tiny": the first word of the id.
std::string size_name_of(std::string_view id) {
  // Without a separator `end` is npos, and substr then returns the whole id.
  const auto end = id.find_first_of(".-_");
  return std::string(id.substr(0, end));
}

}  // namespace

std::span<const CatalogueModel> builtin_catalogue() { return published_models(); }

std::expected<std::vector<CatalogueModel>, std::string> parse_test_catalogue(
    std::string_view json) {
  // With exceptions turned off, malformed text yields a discarded value. That is no array, so it
  // ends in the same error as JSON of another kind.
  const Json parsed = Json::parse(json, nullptr, false);
  if (!parsed.is_array()) return std::unexpected(std::string("the catalogue is not a JSON array"));
  std::vector<CatalogueModel> models;
  std::set<std::string> ids;
  std::set<std::string> files;
  for (const Json& entry : parsed) {
    if (!entry.is_object())
      return std::unexpected(std::string("a catalogue entry is not an object"));
    CatalogueModel model;
    // A missing key and a value of the wrong type both throw a Json::exception, so one handler
    // covers them.
    try {
      model.id = entry.at("id").get<std::string>();
      model.file = entry.at("file").get<std::string>();
      model.name = entry.at("name").get<std::string>();
      model.url = entry.at("url").get<std::string>();
      model.size_bytes = entry.at("sizeBytes").get<std::uint64_t>();
      model.sha1 = entry.at("sha1").get<std::string>();
      model.multilingual = entry.at("multilingual").get<bool>();
    } catch (const Json::exception& error) {
      return std::unexpected("a catalogue entry is incomplete: " + std::string(error.what()));
    }
    // The size name is worked out from the id and not read from the JSON: "small.en" gives
    // "small".
    model.size_name = size_name_of(model.id);
    if (!is_loopback_url(model.url))
      return std::unexpected("the URL of " + model.id + " is not on this machine: " + model.url);
    if (!local_engine::is_bare_file_name(model.file))
      return std::unexpected("the file of " + model.id + " is not a bare file name: " + model.file);
    if (!is_sha1_hex(model.sha1))
      return std::unexpected("the sha1 of " + model.id + " is not 40 lowercase hex digits");
    // Ids must differ because running downloads are keyed by id and find_model stops at the first
    // match.
    if (!ids.insert(model.id).second) return std::unexpected("the id " + model.id + " comes twice");
    // Two models with one file name would write to the same .part file and replace each other's
    // result.
    if (!files.insert(model.file).second)
      return std::unexpected("the file " + model.file + " comes twice");
    models.push_back(std::move(model));
  }
  return models;
}

// The variable counts only under automation; otherwise, or when it is unset or empty, the built-in
// list is copied. A named file that fails does not fall back to that list but makes the whole
// catalogue an error.
std::expected<std::vector<CatalogueModel>, std::string> catalogue_for_run(bool automation) {
  const char* variable = std::getenv("SONORIX_TEST_MODEL_CATALOGUE");
  if (!automation || variable == nullptr || *variable == '\0')
    return std::vector<CatalogueModel>(published_models());
  std::ifstream in(variable, std::ios::binary);
  if (!in) return std::unexpected("cannot read the test model catalogue " + std::string(variable));
  std::ostringstream text;
  text << in.rdbuf();
  auto models = parse_test_catalogue(text.str());
  if (!models)
    return std::unexpected("the test model catalogue " + std::string(variable) +
                           " is refused: " + models.error());
  return models;
}

// Returns null for an unknown id, so callers must check before they use the result.
const CatalogueModel* find_model(std::span<const CatalogueModel> catalogue, std::string_view id) {
  for (const CatalogueModel& model : catalogue)
    if (model.id == id) return &model;
  return nullptr;
}

}  // namespace sonorix::local_models
