#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/command_catalog.h"
#include "local_models/model_catalogue.h"
#include "local_models/model_download.h"
#include "local_models/model_file_import.h"
#include "local_models/model_transfer.h"

namespace sonorix::local_models {

// What the model commands work with.
struct LocalModelsSetup {
  std::filesystem::path folder;
  // The catalogue, or why the one this run was given cannot be used.
  std::expected<std::vector<CatalogueModel>, std::string> catalogue;
  CheckModelFile check;
  // Asks the user for a model file; none when they cancel.
  std::function<std::optional<std::filesystem::path>()> choose;
  std::shared_ptr<ModelTransfer> transfer;
  unsigned hardware_threads = 0;
  DownloadSettings download_settings = {};
};

// Binds "list_local_models", "download_local_model", "cancel_local_model_download",
// "delete_local_model" and "add_local_model_file". Downloads run on threads of their own and
// tell the page of their progress with the "local-model-download" event.
void bind_local_model_commands(core::CommandCatalog& catalog, LocalModelsSetup setup);

}  // namespace sonorix::local_models
