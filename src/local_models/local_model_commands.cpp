/*
 * Binds the page's model commands to one shared Models object, which holds the setup, the models
 * folder and the running downloads. The handlers read their arguments and pass them to the
 * functions above them, which answer with JSON or a command error. Starting a download returns at
 * once; its progress and its end reach the page later through emit_report, mostly on the
 * download's own thread. The catalogue may be an error for the whole run: listing and downloading
 * then fail with that error, while deleting and adding files go on.
 */
#include "local_models/local_model_commands.h"

#include <exception>

#include "core/event_names.h"
#include "core/json.h"
#include "local_engine/thread_count.h"
#include "local_models/dictation_cost.h"
#include "local_models/download_manager.h"
#include "local_models/models_folder.h"
#include "logging/log.h"

namespace sonorix::local_models {
namespace {

// The member order matters. The folder and the downloads are built from the setup, and the
// downloads are destroyed first, so their threads have ended while the folder they ask for free
// space still exists. The lambda keeps `this`, so the object must stay at one address.
struct Models {
  LocalModelsSetup setup;
  ModelsFolder folder;
  DownloadManager downloads;

  // `given` is moved into `setup` first, so the later members must read `setup` and not `given`.
  explicit Models(LocalModelsSetup given)
      : setup(std::move(given)),
        folder(setup.folder),
        downloads(
            setup.transfer, [this] { return folder.free_bytes(); }, setup.download_settings) {}

  // Hands out a pointer to the list inside `setup` rather than a copy. It stays valid as long as
  // this object lives and nothing changes the list.
  std::expected<const std::vector<CatalogueModel>*, std::string> catalogue() const {
    if (!setup.catalogue) return std::unexpected(setup.catalogue.error());
    return &*setup.catalogue;
  }
};

// An absent value becomes JSON null, while a real 0 stays 0.
Json nullable(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

// The keys are the same in every state: an unknown time left and a missing error are sent as null,
// not left out.
Json download_payload(const std::string& id, const DownloadReport& report) {
  return Json{{"id", id},
              {"state", state_name(report.state)},
              {"receivedBytes", report.received_bytes},
              {"totalBytes", report.total_bytes},
              {"bytesPerSecond", report.bytes_per_second},
              {"secondsLeft", nullable(report.seconds_left)},
              {"error", report.error ? Json(*report.error) : Json(nullptr)}};
}

// Progress reports are not logged, as they come several times a second; only the other states are.
void emit_report(core::EventSink* events, const std::string& id, const DownloadReport& report) {
  if (report.state == DownloadState::Failed)
    logging::warning("Download of model " + id + " failed: " + report.error.value_or(""));
  else if (report.state != DownloadState::Downloading)
    logging::info("Download of model " + id + ": " + state_name(report.state));
  // Without an event sink the report has still been logged.
  if (events == nullptr) return;
  // This usually runs on the download's thread, so a failure to emit is logged here and does not
  // travel up into the download.
  try {
    events->emit(core::events::kLocalModelDownload, download_payload(id, report));
  } catch (const std::exception& error) {
    logging::warning("Cannot tell the page of the download of " + id + ": " + error.what());
  }
}

// Builds two lists: the catalogue's models, installed or not, and the folder's other files that
// pass the model check.
core::CommandResult list_models(Models& models) {
  const auto catalogue = models.catalogue();
  if (!catalogue) return core::command_error(catalogue.error());
  const auto threads =
      static_cast<unsigned>(local_engine::whisper_threads(models.setup.hardware_threads));
  Json listed = Json::array();
  for (const CatalogueModel& model : **catalogue) {
    const auto installed = models.folder.size_of(model.file);
    const auto partial = models.folder.size_of(model.file + std::string(kPartSuffix));
    // An installed model shows its real size, one not installed the documented size: base.en gives
    // 142 MiB, or 148897792 bytes, until its file is there. Without a .part file the partial count
    // is 0.
    listed.push_back(
        Json{{"id", model.id},
             {"file", model.file},
             {"name", model.name},
             {"sizeBytes", installed.value_or(model.size_bytes)},
             {"multilingual", model.multilingual},
             {"installed", installed.has_value()},
             {"partialBytes", partial.value_or(0)},
             {"downloading", models.downloads.downloading(model.id)},
             {"secondsPerDictation", nullable(seconds_per_dictation(model.size_name, threads))}});
  }
  Json others = Json::array();
  for (const FolderFile& file : models.folder.files()) {
    // A .part file belongs to an unfinished download and is no model of its own.
    if (file.name.ends_with(kPartSuffix)) continue;
    const bool known = std::ranges::any_of(
        **catalogue, [&](const CatalogueModel& model) { return model.file == file.name; });
    if (known) continue;
    // The check runs only on files the catalogue does not know; a file it refuses is left out
    // without an error.
    const auto checked = models.setup.check(models.folder.path() / file.name);
    if (!checked) continue;
    others.push_back(Json{
        {"file", file.name},
        {"sizeBytes", file.bytes},
        {"multilingual", checked->multilingual},
        {"secondsPerDictation", nullable(seconds_per_dictation(checked->size_name, threads))}});
  }
  Json answer{{"folder", models.folder.path().string()},
              {"diskUsedBytes", models.folder.disk_used()},
              {"models", std::move(listed)},
              {"otherFiles", std::move(others)}};
  const auto free = models.folder.free_bytes();
  // Null tells the page that the free space is unknown, which differs from 0 bytes free.
  answer["freeBytes"] = free ? Json(*free) : Json(nullptr);
  return answer;
}

// Everything that can be refused at once is checked before the thread starts, so those errors come
// back as the command's answer and later ones as events.
core::CommandResult start_download(Models& models, const std::string& id, core::EventSink* events) {
  const auto catalogue = models.catalogue();
  if (!catalogue) return core::command_error(catalogue.error());
  const CatalogueModel* model = find_model(**catalogue, id);
  if (model == nullptr) return core::command_error("There is no model \"" + id + "\" to download.");
  const auto target = models.folder.file(model->file);
  if (!target) return core::command_error(target.error());
  // A model that is there already is reported as done with its size on disk, so the page gets the
  // same closing event as after a real download.
  if (const auto installed = models.folder.size_of(model->file)) {
    emit_report(events, id,
                {.state = DownloadState::Done,
                 .received_bytes = *installed,
                 .total_bytes = *installed,
                 .bytes_per_second = 0,
                 .seconds_left = std::nullopt,
                 .error = std::nullopt});
    return Json();
  }
  // The folder must exist before the download opens its .part file in it.
  if (auto created = models.folder.create(); !created) return core::command_error(created.error());
  // A second request while the model downloads is the same download.
  if (!models.downloads.downloading(id))
    logging::info("Download of model " + id + " from " + model->url + " starts");
  // The job gets its own copies of the strings. The sink is kept as a bare pointer and must
  // outlive the download. The check above only serves the log; `start` itself turns down a model
  // that is downloading.
  models.downloads.start(id,
                         {.url = model->url,
                          .target = *target,
                          .sha1 = model->sha1,
                          .expected_bytes = model->size_bytes},
                         [events](const std::string& which, const DownloadReport& report) {
                           emit_report(events, which, report);
                         });
  return Json();
}

// The path is asked for only to refuse a bad name before anything is stopped or removed.
core::CommandResult delete_model(Models& models, const std::string& file) {
  const auto path = models.folder.file(file);
  if (!path) return core::command_error(path.error());
  if (const auto catalogue = models.catalogue()) {
    // The wait has to come before the removal: a download still running could rename its .part
    // file to this name afterwards and bring the model back.
    for (const CatalogueModel& model : **catalogue)
      if (model.file == file) models.downloads.cancel_and_wait(model.id);
  }
  if (auto removed = models.folder.remove(file); !removed)
    return core::command_error(removed.error());
  logging::info("Model file " + file + " deleted");
  return Json();
}

// A given path wins over the chooser. With neither, or when the user cancels, the answer is empty
// and not an error.
core::CommandResult add_model_file(Models& models, const std::optional<std::string>& path) {
  std::optional<std::filesystem::path> source;
  if (path) {
    source = std::filesystem::path(*path);
  } else if (models.setup.choose) {
    source = models.setup.choose();
  }
  if (!source) return Json();
  auto added = import_model_file(models.folder, *source, models.setup.check);
  if (!added) return core::command_error(added.error());
  logging::info("Model file " + *added + " added");
  return Json{{"file", *added}};
}

}  // namespace

void bind_local_model_commands(core::CommandCatalog& catalog, LocalModelsSetup setup) {
  // A bad catalogue is logged here, before `setup` is moved away, and does not keep the commands
  // from being bound.
  if (!setup.catalogue) logging::error("Model catalogue: " + setup.catalogue.error());
  // Each handler shares ownership, so the models live until the last handler is gone; their
  // destruction then stops the downloads that still run.
  auto models = std::make_shared<Models>(std::move(setup));
  catalog.bind("list_local_models",
               [models](const core::CommandArgs&, core::CommandContext&) -> core::CommandResult {
                 return list_models(*models);
               });
  catalog.bind(
      "download_local_model",
      [models](const core::CommandArgs& args, core::CommandContext& ctx) -> core::CommandResult {
        return start_download(*models, args.text("id"), ctx.events);
      });
  catalog.bind(
      "cancel_local_model_download",
      [models](const core::CommandArgs& args, core::CommandContext&) -> core::CommandResult {
        // Answers without waiting for the download to end; the page learns of that from the event.
        models->downloads.cancel(args.text("id"));
        return Json();
      });
  catalog.bind(
      "delete_local_model",
      [models](const core::CommandArgs& args, core::CommandContext&) -> core::CommandResult {
        return delete_model(*models, args.text("file"));
      });
  catalog.bind(
      "add_local_model_file",
      [models](const core::CommandArgs& args, core::CommandContext&) -> core::CommandResult {
        return add_model_file(*models, args.optional_text("path"));
      });
}

}  // namespace sonorix::local_models
