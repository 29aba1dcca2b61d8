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
// Larger clipboard content is not taken as dictation context.
constexpr std::size_t kLargestText = 64 * 1024 * 1024;

constexpr const char* kConnectionGone = "the connection to the compositor was closed";

template <typename T>
using Answer = std::expected<T, std::string>;

template <typename T>
Answer<T> await(std::future<Answer<T>> answer) {
  if (answer.wait_for(kAnswerWait) != std::future_status::ready)
    return std::unexpected("the compositor did not answer");
  return answer.get();
}

// Reads the pipe until its writer closes it, for at most kReadWait.
Answer<std::string> read_all(const UniqueFd& pipe) {
  const auto give_up_at = std::chrono::steady_clock::now() + kReadWait;
  std::string text;
  char buffer[16384];
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(give_up_at - std::chrono::steady_clock::now());
    pollfd entry{pipe.get(), POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&entry, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::unexpected("the clipboard owner did not hand over its text");
    const ssize_t got = ::read(pipe.get(), buffer, sizeof buffer);
    if (got == 0) return text;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string("cannot read the clipboard: ") + std::strerror(errno));
    }
    if (text.size() + static_cast<std::size_t>(got) > kLargestText)
      return std::unexpected("the clipboard text is too large");
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// A clipboard object: its own latest write, on the process's shared connection.
class DataControlClipboard final : public Clipboard {
 public:
  std::expected<std::string, std::string> read_text() override {
    auto connection = DataControlConnection::shared();
    if (!connection) return std::unexpected(connection.error());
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
    return read_all(std::get<UniqueFd>(*selection));
  }

  std::expected<void, std::string> write_text(std::string_view text,
                                              ClipboardRetention retention) override {
    auto connection = DataControlConnection::shared();
    if (!connection) return std::unexpected(connection.error());
    auto fetched = std::make_shared<FetchSignal>();
    auto served = std::make_shared<const ServedText>(std::string(text), retention, fetched);
    std::promise<Answer<std::monostate>> asked;
    auto answer = asked.get_future();
    (*connection)
        ->post([served = std::move(served),
                asked = std::move(asked)](DataControlDevice* device) mutable {
          if (device == nullptr) return asked.set_value(std::unexpected(kConnectionGone));
          device->set_selection(
              std::move(served),
              [asked = std::move(asked)](std::expected<void, std::string> set) mutable {
                if (set)
                  asked.set_value(std::monostate{});
                else
                  asked.set_value(std::unexpected(std::move(set.error())));
              });
        });
    auto set = await(std::move(answer));
    if (!set) return std::unexpected(set.error());
    last_write_ = std::move(fetched);
    return {};
  }

  std::optional<std::chrono::steady_clock::time_point> wait_for_fetch(
      std::chrono::milliseconds timeout) override {
    if (!last_write_) return std::nullopt;
    return last_write_->wait(timeout);
  }

  // A write returns once the compositor has made it the selection, which it announces to the
  // focused program then: before any key event that reaches the compositor later.
  std::chrono::milliseconds time_to_reach_focused_program() const override {
    return std::chrono::milliseconds(0);
  }

 private:
  std::shared_ptr<FetchSignal> last_write_;
};

}  // namespace

std::expected<std::unique_ptr<Clipboard>, std::string> make_wl_data_control_clipboard() {
  if (auto connection = DataControlConnection::shared(); !connection)
    return std::unexpected(connection.error());
  return std::make_unique<DataControlClipboard>();
}

}  // namespace sonorix::platform::wl
