// Loading the settings store's file from arbitrary bytes on disk, then one change and a save:
// the store never fails on content, an unreadable file is kept aside (never overwritten), and
// what is saved reads back as exactly what the store held.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/json.h"
#include "fuzz_check.h"
#include "host/facilities/settings_stores.h"

namespace {

namespace fs = std::filesystem;
using sonorix::Json;

const fs::path& data_dir() {
  static const fs::path dir = [] {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("sonorix-settings-fuzz-" + std::to_string(getpid()));
  }();
  return dir;
}

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Json call(sonorix::host::SettingsStores& stores, const char* op, Json args = Json::object()) {
  args["path"] = "settings.json";
  auto result = stores.handle(op, args);
  FUZZ_CHECK(result.has_value());
  return *result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string original(reinterpret_cast<const char*>(data), size);
  std::error_code ignored;
  fs::remove_all(data_dir(), ignored);
  fs::create_directories(data_dir());
  const fs::path file = data_dir() / "settings.json";
  std::ofstream(file, std::ios::binary) << original;

  Json entries;
  {
    sonorix::host::SettingsStores stores(data_dir());
    call(stores, "load");
    entries = call(stores, "entries");
    FUZZ_CHECK(entries.is_array());
    const Json parsed = Json::parse(original, nullptr, /*allow_exceptions=*/false);
    const bool readable = !parsed.is_discarded() && parsed.is_object();
    FUZZ_CHECK(call(stores, "length") == Json(readable ? parsed.size() : 0));
    if (!readable) {
      // Kept aside byte for byte before anything could overwrite it.
      FUZZ_CHECK(!fs::exists(file));
      bool kept = false;
      for (const auto& entry : fs::directory_iterator(data_dir()))
        kept = kept || read_all(entry.path()) == original;
      FUZZ_CHECK(kept);
    }
    call(stores, "set", {{"key", "fuzzMarker"}, {"value", original.size()}});
    call(stores, "save");
    entries = call(stores, "entries");
  }

  sonorix::host::SettingsStores reread(data_dir());
  call(reread, "load");
  FUZZ_CHECK(call(reread, "entries") == entries);
  fs::remove_all(data_dir(), ignored);
  return 0;
}
