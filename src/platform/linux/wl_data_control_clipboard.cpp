/*
 * Implements the clipboard on a connection shared by the process. Each operation posts a function
 * that works on the device and answers through a promise, while the calling thread waits on the
 * future for a limited time. A read gets either content already in memory or pipes from the
 * clipboard's owner, which the calling thread then drains. A write hands over content to be
 * served, and text writes also keep a fetch signal through which a caller can later wait for a
 * target to fetch the text.
 */
#include "platform/linux/wl_data_control_clipboard.h"

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <future>

#include "platform/linux/wl_data_control_connection.h"

namespace sonorix::platform::wl {
namespace {

// How long a caller waits for the dispatch thread (and the compositor behind it), and for the
// clipboard's owner to hand over its text.
constexpr std::chrono::milliseconds kAnswerWait{2000};
constexpr std::chrono::milliseconds kReadWait{1000};
// Covers all types of one read together, not each of them.
constexpr std::chrono::milliseconds kContentReadWait{3000};
// Larger clipboard content is not taken as dictation context.
constexpr std::size_t kLargestText = 64 * 1024 * 1024;

// The answer when a posted function is called without a device.
constexpr const char* kConnectionGone = "the connection to the compositor was closed";

template <typename T>
using Answer = std::expected<T, std::string>;

// After a timeout the posted function may still run; its late answer goes into the promise's
// state, which nobody reads any more.
template <typename T>
Answer<T> await(std::future<Answer<T>> answer) {
  if (answer.wait_for(kAnswerWait) != std::future_status::ready)
    return std::unexpected("the compositor did not answer");
  return answer.get();
}

// Reads the pipe until its writer closes it, until `give_up_at`, and at most `limit` bytes.
std::expected<std::string, ClipboardReadFailure> read_all(
    const UniqueFd& pipe, std::chrono::steady_clock::time_point give_up_at, std::size_t limit) {
  using Kind = ClipboardReadFailure::Kind;
  std::string bytes;
  char buffer[16384];
  for (;;) {
    // Rounded up, so a rest of 0.4 ms still waits 1 ms instead of counting as expired.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(give_up_at - std::chrono::steady_clock::now());
    pollfd entry{pipe.get(), POLLIN, 0};
    // Once the time is up, poll is skipped and 0 stands for a timeout; a negative wait would make
    // poll block without limit.
    const int ready = left.count() > 0 ? ::poll(&entry, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0)
      return std::unexpected(
          ClipboardReadFailure{Kind::Failed, "the clipboard owner did not hand over its content"});
    const ssize_t got = ::read(pipe.get(), buffer, sizeof buffer);
    // Only the writer closing its end is success. An owner that closes without writing gives an
    // empty string, not a failure.
    if (got == 0) return bytes;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ClipboardReadFailure{
          Kind::Failed, std::string("cannot read the clipboard: ") + std::strerror(errno)});
    }
    // Checked before appending, so `bytes` never grows past `limit`; exactly `limit` bytes still
    // pass. The message shifts bytes to MiB: 67108864 >> 20 is 64.
    if (bytes.size() + static_cast<std::size_t>(got) > limit)
      return std::unexpected(ClipboardReadFailure{
          Kind::TooLarge, "the clipboard holds more than " + std::to_string(limit >> 20) + " MiB"});
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

// Every type's bytes from the owner's pipes, within one deadline and one byte budget.
std::expected<ClipboardContent, ClipboardReadFailure> read_pipes(
    std::vector<std::pair<std::string, UniqueFd>> pipes, std::size_t byte_limit) {
  // Fixed once for all pipes, so a slow first type leaves less time for the rest.
  const auto give_up_at = std::chrono::steady_clock::now() + kContentReadWait;
  ClipboardContent content;
  // With a limit of 100 bytes and 30 in the first type, the second may bring at most 70.
  std::size_t left = byte_limit;
  for (auto& [type, pipe] : pipes) {
    auto bytes = read_all(pipe, give_up_at, left);
    // One failing type fails the whole read; the types already read are dropped.
    if (!bytes) return std::unexpected(bytes.error());
    left -= bytes->size();
    content.formats.push_back({.name = type, .bytes = std::move(*bytes), .type = type});
  }
  return content;
}

// A clipboard object: its own latest write, on the process's shared connection.
class DataControlClipboard final : public Clipboard {
 public:
  std::expected<std::string, std::string> read_text() override {
    auto connection = DataControlConnection::shared();
    if (!connection) return std::unexpected(connection.error());
    // The promise moves into the posted function and the future stays here, so giving up on the
    // wait leaves the function nothing dangling to write to.
    std::promise<Answer<SelectionText>> asked;
    auto answer = asked.get_future();
    (*connection)->post([asked = std::move(asked)](DataControlDevice* device) mutable {
      asked.set_value(device != nullptr ? device->selection_text()
                                        : std::unexpected(kConnectionGone));
    });
    auto selection = await(std::move(answer));
    if (!selection) return std::unexpected(selection.error());
    // Reading happens here, not on the dispatch thread, which may have to write the text.
    if (auto* served = std::get_if<std::string>(&*selection)) return std::move(*served);
    auto text = read_all(std::get<UniqueFd>(*selection),
                         std::chrono::steady_clock::now() + kReadWait, kLargestText);
    if (!text) return std::unexpected(std::move(text.error().reason));
    return std::move(*text);
  }

  std::expected<ClipboardContent, ClipboardReadFailure> read_content(
      std::size_t byte_limit) override {
    return read_selection(SelectionSlot::Clipboard, byte_limit);
  }

  std::expected<ClipboardContent, ClipboardReadFailure> read_primary_content(
      std::size_t byte_limit) override {
    return read_selection(SelectionSlot::Primary, byte_limit);
  }

  std::expected<void, std::string> write_primary_content(const ClipboardContent& content) override {
    // Content without formats empties the primary selection instead of serving a source that
    // offers nothing.
    if (content.formats.empty()) return clear(SelectionSlot::Primary);
    // This signal is not kept in `last_write_`, so `wait_for_fetch` goes on following the latest
    // text write.
    return set(std::make_shared<const ServedContent>(ServedContent{
                   content, ClipboardRetention::Regular, std::make_shared<FetchSignal>()}),
               SelectionSlot::Primary);
  }

  std::expected<void, std::string> write_content(const ClipboardContent& content) override {
    return set(std::make_shared<const ServedContent>(ServedContent{
                   content, ClipboardRetention::Regular, std::make_shared<FetchSignal>()}),
               SelectionSlot::Clipboard);
  }

  std::expected<void, std::string> write_primary_text(std::string_view text,
                                                      ClipboardRetention retention) override {
    // The primary selection of a paste shares the clipboard's signal: a target fetches either.
    auto fetched = last_write_ ? last_write_ : std::make_shared<FetchSignal>();
    auto set_text =
        set(std::make_shared<const ServedContent>(ServedContent::text(text, retention, fetched)),
            SelectionSlot::Primary);
    if (!set_text) return set_text;
    // Changed only after the compositor accepted the write; a failed one leaves the earlier signal
    // in force.
    last_write_ = std::move(fetched);
    return {};
  }

  std::expected<void, std::string> write_text(std::string_view text,
                                              ClipboardRetention retention) override {
    // A new signal per write, so a fetch of earlier text does not count for this one. For a paste
    // to share it, `write_primary_text` has to come after this call.
    auto fetched = std::make_shared<FetchSignal>();
    auto set_text =
        set(std::make_shared<const ServedContent>(ServedContent::text(text, retention, fetched)),
            SelectionSlot::Clipboard);
    if (!set_text) return set_text;
    last_write_ = std::move(fetched);
    return {};
  }

  std::optional<std::chrono::steady_clock::time_point> wait_for_fetch(
      std::chrono::milliseconds timeout) override {
    // No text has been written through this object yet, so there is no fetch to wait for.
    if (!last_write_) return std::nullopt;
    return last_write_->wait(timeout);
  }

  // A write returns once the compositor has made it the selection, which it announces to the
  // focused program then: before any key event that reaches the compositor later.
  std::chrono::milliseconds time_to_reach_focused_program() const override {
    return std::chrono::milliseconds(0);
  }

 private:
  // Makes a new source serving `served` the selection in `slot`, once the compositor confirmed it.
  static std::expected<void, std::string> set(std::shared_ptr<const ServedContent> served,
                                              SelectionSlot slot) {
    auto connection = DataControlConnection::shared();
    if (!connection) return std::unexpected(connection.error());
    std::promise<Answer<std::monostate>> asked;
    auto answer = asked.get_future();
    (*connection)
        ->post([served = std::move(served), slot,
                asked = std::move(asked)](DataControlDevice* device) mutable {
          if (device == nullptr) return asked.set_value(std::unexpected(kConnectionGone));
          // The promise moves on into the callback, so the caller is released by the compositor's
          // result and not by the mere return of set_selection.
          device->set_selection(
              std::move(served),
              [asked = std::move(asked)](std::expected<void, std::string> set) mutable {
                if (set)
                  asked.set_value(std::monostate{});
                else
                  asked.set_value(std::unexpected(std::move(set.error())));
              },
              slot);
        });
    auto set = await(std::move(answer));
    if (!set) return std::unexpected(set.error());
    return {};
  }

  // Waits on its own instead of through `await`, because its failures carry a kind beside the
  // reason.
  static std::expected<ClipboardContent, ClipboardReadFailure> read_selection(
      SelectionSlot slot, std::size_t byte_limit) {
    using Kind = ClipboardReadFailure::Kind;
    auto connection = DataControlConnection::shared();
    if (!connection) return std::unexpected(ClipboardReadFailure{Kind::Failed, connection.error()});
    std::promise<std::expected<SelectionContent, ClipboardReadFailure>> asked;
    auto answer = asked.get_future();
    (*connection)->post([slot, asked = std::move(asked)](DataControlDevice* device) mutable {
      asked.set_value(device != nullptr
                          ? device->selection_content(slot)
                          : std::unexpected(ClipboardReadFailure{Kind::Failed, kConnectionGone}));
    });
    if (answer.wait_for(kAnswerWait) != std::future_status::ready)
      return std::unexpected(ClipboardReadFailure{Kind::Failed, "the compositor did not answer"});
    auto selection = answer.get();
    if (!selection) return std::unexpected(selection.error());
    if (auto* served = std::get_if<ClipboardContent>(&*selection)) {
      // Content already in memory is held to the same limit as bytes from pipes, so the caller's
      // budget applies whoever owns the selection.
      if (served->byte_count() > byte_limit)
        return std::unexpected(ClipboardReadFailure{Kind::TooLarge, "the clipboard is too large"});
      return std::move(*served);
    }
    // Reading happens here, not on the dispatch thread, which may have to write the content.
    return read_pipes(std::move(std::get<1>(*selection)), byte_limit);
  }

  // Unlike `set`, it answers as soon as clear_selection has returned, without a callback to wait
  // for.
  static std::expected<void, std::string> clear(SelectionSlot slot) {
    auto connection = DataControlConnection::shared();
    if (!connection) return std::unexpected(connection.error());
    std::promise<Answer<std::monostate>> asked;
    auto answer = asked.get_future();
    (*connection)->post([slot, asked = std::move(asked)](DataControlDevice* device) mutable {
      if (device == nullptr) return asked.set_value(std::unexpected(kConnectionGone));
      device->clear_selection(slot);
      asked.set_value(std::monostate{});
    });
    auto cleared = await(std::move(answer));
    if (!cleared) return std::unexpected(cleared.error());
    return {};
  }

  // The signal of the last successful text write, to either selection; null until there is one.
  std::shared_ptr<FetchSignal> last_write_;
};

}  // namespace

// Asks for the connection up front, so an unreachable compositor shows when the clipboard is made.
// The object keeps no connection: each operation asks for the shared one again.
std::expected<std::unique_ptr<Clipboard>, std::string> make_wl_data_control_clipboard() {
  if (auto connection = DataControlConnection::shared(); !connection)
    return std::unexpected(connection.error());
  return std::make_unique<DataControlClipboard>();
}

}  // namespace sonorix::platform::wl
