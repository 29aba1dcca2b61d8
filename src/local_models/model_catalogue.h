#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonorix::local_models {

// A published whisper.cpp model that Sonorix can download.
struct CatalogueModel {
  std::string id;    // "base.en"
  std::string file;  // "ggml-base.en.bin", its name in the models folder
  std::string name;  // "Base (English)", for the user
  std::string url;
  // The size the publisher documents (whole MiB, so approximate): enough for the free-space
  // check before a download starts; the server's reply gives the exact total.
  std::uint64_t size_bytes = 0;
  std::string sha1;  // 40 lowercase hex digits
  bool multilingual = false;
  std::string size_name;  // "tiny", "base", "small": what a dictation costs
};

// tiny.en, base.en (the default), small.en, tiny, base, small.
std::span<const CatalogueModel> builtin_catalogue();

inline constexpr std::string_view kDefaultModelFile = "ggml-base.en.bin";

// A catalogue given by a test as JSON: [{id, file, name, url, sizeBytes, sha1, multilingual}].
// Every URL must name a server on this machine (http://127.0.0.1:... or http://localhost:...),
// ids and files must be unique, and files bare names. The error says what is wrong.
std::expected<std::vector<CatalogueModel>, std::string> parse_test_catalogue(std::string_view json);

// The catalogue of this run: the test catalogue that SONORIX_TEST_MODEL_CATALOGUE names when
// the run is driven by automation (a file that cannot be used is an error), else the built-in one.
std::expected<std::vector<CatalogueModel>, std::string> catalogue_for_run(bool automation);

const CatalogueModel* find_model(std::span<const CatalogueModel> catalogue, std::string_view id);

}  // namespace sonorix::local_models
