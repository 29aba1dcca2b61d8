/*
 * Follows and sets the compositor's selections through listener callbacks that receive the device
 * as their user pointer. An offer is first introduced, collects its types, and becomes current
 * when a selection event names it. Setting a selection creates a source and sends a sync after it;
 * the sync's answer decides whether that source is recorded as owner. Reads return this process's
 * own content directly while it is the recorded owner, and otherwise ask the offer's owner to
 * write into pipes. The state has no lock, so calls and events must share one thread.
 */
#include "platform/linux/wl_data_control_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/linux/selection_machinery.h"

namespace sonorix::platform::wl {

// A selection change the compositor has not confirmed yet: a display sync sent right after it
// tells when it was handled.
struct DataControlDevice::PendingSet {
  DataControlDevice* device;
  DataControlSource* source;  // null once withdrawn
  SelectionSlot slot;
  SelectionSet done;
  // Owned here, so that dropping the entry also destroys the callback and no later event can reach
  // freed memory.
  WlOwned<wl_callback> handled;
};

const wl_registry_listener DataControlDevice::kRegistryListener{.global = on_global,
                                                                .global_remove = on_global_remove};
const zwlr_data_control_device_v1_listener DataControlDevice::kDeviceListener{
    .data_offer = on_data_offer,
    .selection = on_selection,
    .finished = on_finished,
    .primary_selection = on_primary_selection};
const wl_callback_listener DataControlDevice::kSetHandledListener{.done = on_set_handled};

std::expected<std::unique_ptr<DataControlDevice>, std::string> DataControlDevice::bind(
    wl_display* display) {
  // Made on the heap before any event is dispatched, because the listeners keep this address.
  std::unique_ptr<DataControlDevice> device(new DataControlDevice(display));
  // The first round trip delivers the globals; the manager and the seat must both be bound before
  // a data-control device can be requested.
  if (wl_display_roundtrip(display) < 0)
    return std::unexpected("The Wayland compositor closed the connection");
  if (!device->manager_)
    return std::unexpected(
        "The compositor offers no clipboard access for programs without focus "
        "(zwlr_data_control_manager_v1)");
  if (!device->seat_) return std::unexpected("The compositor offers no seat (wl_seat)");
  device->device_.reset(
      zwlr_data_control_manager_v1_get_data_device(device->manager_.get(), device->seat_.get()));
  // Attached before the next round trip, since events that arrive for a proxy without a listener
  // are dropped.
  zwlr_data_control_device_v1_add_listener(device->device_.get(), &kDeviceListener, device.get());
  // The current selection arrives right after the device is made.
  if (wl_display_roundtrip(display) < 0)
    return std::unexpected("The Wayland compositor closed the connection");
  return device;
}

DataControlDevice::DataControlDevice(wl_display* display)
    : display_(display), registry_(wl_display_get_registry(display)) {
  wl_registry_add_listener(registry_.get(), &kRegistryListener, this);
}

DataControlDevice::~DataControlDevice() {
  // The waiting callbacks are answered first, while the rest of the device is still intact.
  for (auto& pending : pending_sets_)
    pending->done(std::unexpected("the connection to the compositor was closed"));
  pending_sets_.clear();
  // Both owner pointers refer into `sources_`, so they are cleared before the sources are
  // destroyed. The sources in turn go before `transfers_`, which they were given on creation.
  owner_ = nullptr;
  primary_owner_ = nullptr;
  sources_.clear();
  selection_.reset();
  primary_.reset();
  introduced_.clear();
}

void DataControlDevice::set_selection(std::shared_ptr<const ServedContent> served,
                                      SelectionSet done, SelectionSlot slot) {
  // Here `done` runs before this function returns, unlike the usual path, where it waits for the
  // sync's answer.
  if (slot == SelectionSlot::Primary && manager_version_ < 2)
    return done(std::unexpected("the compositor cannot set the primary selection"));
  // The source must stay alive for as long as the compositor may ask it for content, so it is kept
  // until withdraw() removes it.
  sources_.push_back(
      std::make_unique<DataControlSource>(manager_.get(), std::move(served), transfers_,
                                          [this](DataControlSource& source) { withdraw(source); }));
  DataControlSource* source = sources_.back().get();
  if (slot == SelectionSlot::Primary)
    zwlr_data_control_device_v1_set_primary_selection(device_.get(), source->proxy());
  else
    zwlr_data_control_device_v1_set_selection(device_.get(), source->proxy());
  auto pending = std::make_unique<PendingSet>(PendingSet{
      this, source, slot, std::move(done), WlOwned<wl_callback>(wl_display_sync(display_))});
  // The listener gets the address of the heap entry, which stays the same when the vector takes
  // over or moves its unique_ptr.
  wl_callback_add_listener(pending->handled.get(), &kSetHandledListener, pending.get());
  pending_sets_.push_back(std::move(pending));
}

std::expected<SelectionText, std::string> DataControlDevice::selection_text() {
  // A recorded owner is answered from memory, without a pipe. Between setting a selection and its
  // confirmation `owner_` is null, so the text then comes through a pipe like another program's.
  if (owner_ != nullptr) {
    for (const char* type : kTextTypes)
      if (const std::string* text = owner_->served().bytes_of(type)) return *text;
    return std::unexpected("the clipboard holds no text");
  }
  if (!selection_) return std::unexpected("the clipboard is empty");
  const auto type = selection_->text_type();
  if (!type) return std::unexpected("the clipboard holds no text");
  auto pipe = receive(*selection_, *type);
  if (!pipe) return std::unexpected(pipe.error());
  return std::move(*pipe);
}

std::expected<SelectionContent, ClipboardReadFailure> DataControlDevice::selection_content(
    SelectionSlot slot) {
  using Kind = ClipboardReadFailure::Kind;
  const bool primary = slot == SelectionSlot::Primary;
  // Content is handed over whole here, whereas the pipes below leave out the machinery types.
  if (DataControlSource* owner = primary ? primary_owner_ : owner_; owner != nullptr)
    return owner->served().content;
  DataControlOffer* offer = primary ? primary_.get() : selection_.get();
  if (offer == nullptr)
    return std::unexpected(ClipboardReadFailure{Kind::Empty, "the clipboard is empty"});
  std::vector<std::pair<std::string, UniqueFd>> pipes;
  for (const std::string& type : offer->types()) {
    if (is_selection_machinery_target(type)) continue;
    auto pipe = receive(*offer, type);
    // One failed pipe fails the whole read; the pipes opened so far close as the vector goes out
    // of scope.
    if (!pipe) return std::unexpected(ClipboardReadFailure{Kind::Failed, pipe.error()});
    pipes.emplace_back(type, std::move(*pipe));
  }
  // Reached with no pipes when the offer names no types or only machinery ones, which counts as
  // empty rather than failed.
  if (pipes.empty())
    return std::unexpected(ClipboardReadFailure{Kind::Empty, "the clipboard offers no content"});
  return pipes;
}

void DataControlDevice::clear_selection(SelectionSlot slot) {
  if (slot == SelectionSlot::Primary) {
    if (manager_version_ < 2) return;
    // A null source unsets the selection. The old source stays in `sources_` until it is
    // withdrawn; only the owner pointer is dropped now, so that reads stop answering from it.
    zwlr_data_control_device_v1_set_primary_selection(device_.get(), nullptr);
    primary_owner_ = nullptr;
  } else {
    zwlr_data_control_device_v1_set_selection(device_.get(), nullptr);
    owner_ = nullptr;
  }
}

// The request is only queued here and leaves with a later flush. Waiting for the content on the
// dispatch thread would therefore block forever.
std::expected<UniqueFd, std::string> DataControlDevice::receive(DataControlOffer& offer,
                                                                const std::string& type) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return std::unexpected(std::string("no pipe for the clipboard content: ") +
                           std::strerror(errno));
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  // The request carries a duplicate of the write end; ours closes here so that the reader sees
  // the end of the content once the owner closes its copy.
  zwlr_data_control_offer_v1_receive(offer.proxy(), type.c_str(), write_end.get());
  return read_end;
}

void DataControlDevice::on_global(void* self, wl_registry* registry, uint32_t name,
                                  const char* interface, uint32_t version) {
  auto& device = *static_cast<DataControlDevice*>(self);
  const std::string_view offered(interface);
  // The first seat announced wins; later ones are ignored because `seat_` is already set.
  if (offered == wl_seat_interface.name && !device.seat_) {
    device.seat_.reset(
        static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
  } else if (offered == zwlr_data_control_manager_v1_interface.name && !device.manager_) {
    // Version 2 adds the primary selection.
    device.manager_version_ = std::min<uint32_t>(version, 2);
    // Binding above the announced version is a protocol error, hence the minimum: an announced 1
    // binds 1 and leaves the primary selection unavailable, while 2 or 3 binds 2.
    device.manager_.reset(static_cast<zwlr_data_control_manager_v1*>(wl_registry_bind(
        registry, name, &zwlr_data_control_manager_v1_interface, device.manager_version_)));
  }
}

void DataControlDevice::on_global_remove(void*, wl_registry*, uint32_t) {}

void DataControlDevice::on_data_offer(void* self, zwlr_data_control_device_v1*,
                                      zwlr_data_control_offer_v1* offer) {
  auto& device = *static_cast<DataControlDevice*>(self);
  // The wrapper has to exist before this callback returns, because the events listing the offer's
  // types follow and need its listener.
  device.introduced_.emplace(offer, std::make_unique<DataControlOffer>(offer));
}

void DataControlDevice::on_selection(void* self, zwlr_data_control_device_v1*,
                                     zwlr_data_control_offer_v1* offer) {
  auto& device = *static_cast<DataControlDevice*>(self);
  // Replacing the pointer destroys the previous offer. A null `offer` means that nothing is
  // selected and leaves `selection_` null.
  device.selection_ = device.take_introduced(offer);
  // Whose selection this is becomes known when a pending change is confirmed.
  device.owner_ = nullptr;
}

void DataControlDevice::on_primary_selection(void* self, zwlr_data_control_device_v1*,
                                             zwlr_data_control_offer_v1* offer) {
  auto& device = *static_cast<DataControlDevice*>(self);
  device.primary_ = device.take_introduced(offer);
  device.primary_owner_ = nullptr;
}

void DataControlDevice::on_finished(void* self, zwlr_data_control_device_v1*) {
  // Only marks the device; the dispatch loop sees usable() turn false after this round and ends
  // the connection.
  static_cast<DataControlDevice*>(self)->finished_ = true;
}

void DataControlDevice::on_set_handled(void* data, wl_callback*, uint32_t) {
  auto* pending = static_cast<PendingSet*>(data);
  DataControlDevice& device = *pending->device;
  // The compositor answers in order: had it made the source the selection, the selection event
  // for it came before this answer, and a withdrawal would have come too.
  if (pending->source != nullptr)
    (pending->slot == SelectionSlot::Clipboard ? device.owner_ : device.primary_owner_) =
        pending->source;
  // Erasing the entry frees `pending`, so the callback and the outcome are taken out first. `done`
  // runs last, when the list is consistent again, and may start another selection change.
  auto done = std::move(pending->done);
  const bool taken = pending->source != nullptr;
  std::erase_if(device.pending_sets_, [&](const auto& entry) { return entry.get() == pending; });
  if (taken)
    done({});
  else
    done(std::unexpected("another program took the clipboard over at once"));
}

std::unique_ptr<DataControlOffer> DataControlDevice::take_introduced(
    zwlr_data_control_offer_v1* offer) {
  if (offer == nullptr) return nullptr;
  auto found = introduced_.find(offer);
  // An offer that was never introduced, or was already taken, is treated as no selection.
  if (found == introduced_.end()) return nullptr;
  auto taken = std::move(found->second);
  introduced_.erase(found);
  return taken;
}

void DataControlDevice::withdraw(DataControlSource& source) {
  if (owner_ == &source) owner_ = nullptr;
  if (primary_owner_ == &source) primary_owner_ = nullptr;
  // Nulling the source in a waiting change is what makes on_set_handled() report failure: if A is
  // set and withdrawn before its sync is answered, the answer finds null and `done` gets the
  // error.
  for (auto& pending : pending_sets_)
    if (pending->source == &source) pending->source = nullptr;
  // Destroys the source, so the code that called back must not touch it afterwards. The pointers
  // to it are cleared above for the same reason.
  std::erase_if(sources_, [&](const auto& entry) { return entry.get() == &source; });
}

}  // namespace sonorix::platform::wl
