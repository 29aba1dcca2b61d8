#pragma once

#include <wayland-client.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/linux/wl_data_control_handles.h"
#include "platform/linux/wl_data_control_offer.h"
#include "platform/linux/wl_data_control_source.h"
#include "platform/linux/wl_data_control_transfers.h"
#include "wlr-data-control-unstable-v1-client.h"

namespace sonorix::platform::wl {

// The current selection's text: the text itself when this process serves the selection, or the
// read end of a pipe its owner writes the text into.
using SelectionText = std::variant<std::string, UniqueFd>;

// The current selection's every format: the content itself when this process serves the
// selection, or one pipe per type that its owner writes that type's bytes into.
using SelectionContent =
    std::variant<ClipboardContent, std::vector<std::pair<std::string, UniqueFd>>>;

// Which selection a source is made: the clipboard, or the primary selection (what a middle click
// pastes), which needs version 2 of the protocol.
enum class SelectionSlot { Clipboard, Primary };
// Learns whether the compositor made a new source the selection.
using SelectionSet = std::move_only_function<void(std::expected<void, std::string>)>;

// The selection of the first seat, seen and set through the data-control protocol, which needs
// no focused window. Tracks the current selection's offer, serves the sources this process set
// until another owner takes over, and writes their content to readers. Used on the dispatch
// thread only, except bind().
class DataControlDevice {
 public:
  // Finds the seat and the data-control manager and learns the current selection, with blocking
  // round trips; call before any thread dispatches the display's events.
  static std::expected<std::unique_ptr<DataControlDevice>, std::string> bind(wl_display* display);

  DataControlDevice(const DataControlDevice&) = delete;
  DataControlDevice& operator=(const DataControlDevice&) = delete;
  // Answers selection changes still waiting for the compositor with an error.
  ~DataControlDevice();

  // Makes a new source serving `served` the selection. `done` runs once the compositor has
  // handled it: with an error when the source was withdrawn at once.
  void set_selection(std::shared_ptr<const ServedContent> served, SelectionSet done,
                     SelectionSlot slot = SelectionSlot::Clipboard);
  // The current selection's text; an error text when it holds none. A pipe must then be read
  // while the display's events keep being dispatched, since this process may be the writer.
  std::expected<SelectionText, std::string> selection_text();

  // The current selection's every format, leaving out the selection machinery's own. As with the
  // text, the pipes must be read while the display's events keep being dispatched.
  std::expected<SelectionContent, ClipboardReadFailure> selection_content(
      SelectionSlot slot = SelectionSlot::Clipboard);
  // Leaves the selection in `slot` to nobody.
  void clear_selection(SelectionSlot slot);

  OutgoingTransfers& transfers() { return transfers_; }
  // False once the compositor has withdrawn the device (e.g. its seat went away).
  bool usable() const { return !finished_; }

 private:
  struct PendingSet;

  explicit DataControlDevice(wl_display* display);

  static void on_global(void* self, wl_registry*, uint32_t name, const char* interface,
                        uint32_t version);
  static void on_global_remove(void*, wl_registry*, uint32_t);
  static void on_data_offer(void* self, zwlr_data_control_device_v1*,
                            zwlr_data_control_offer_v1* offer);
  static void on_selection(void* self, zwlr_data_control_device_v1*,
                           zwlr_data_control_offer_v1* offer);
  static void on_finished(void* self, zwlr_data_control_device_v1*);
  static void on_primary_selection(void* self, zwlr_data_control_device_v1*,
                                   zwlr_data_control_offer_v1* offer);
  static void on_set_handled(void* pending, wl_callback*, uint32_t);
  static const wl_registry_listener kRegistryListener;
  static const zwlr_data_control_device_v1_listener kDeviceListener;
  static const wl_callback_listener kSetHandledListener;

  std::unique_ptr<DataControlOffer> take_introduced(zwlr_data_control_offer_v1* offer);
  void withdraw(DataControlSource& source);
  // A pipe that the owner of `offer` writes `type` into.
  static std::expected<UniqueFd, std::string> receive(DataControlOffer& offer,
                                                      const std::string& type);

  wl_display* display_;
  WlOwned<wl_registry> registry_;
  WlOwned<wl_seat> seat_;
  WlOwned<zwlr_data_control_manager_v1> manager_;
  uint32_t manager_version_ = 0;
  WlOwned<zwlr_data_control_device_v1> device_;
  bool finished_ = false;

  // Offers introduced but not yet made the selection, and the current selection's offer.
  std::unordered_map<zwlr_data_control_offer_v1*, std::unique_ptr<DataControlOffer>> introduced_;
  std::unique_ptr<DataControlOffer> selection_;
  std::unique_ptr<DataControlOffer> primary_;
  // This process's sources that the compositor has not withdrawn yet; `owner_` is the one that
  // is the current selection, if any.
  std::vector<std::unique_ptr<DataControlSource>> sources_;
  DataControlSource* owner_ = nullptr;
  DataControlSource* primary_owner_ = nullptr;
  std::vector<std::unique_ptr<PendingSet>> pending_sets_;
  OutgoingTransfers transfers_;
};

}  // namespace sonorix::platform::wl
