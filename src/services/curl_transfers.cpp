/*
 * Runs HTTP requests on libcurl easy handles borrowed from a connection pool. send() prepares
 * headers and body, sets the options on a reset handle and performs the transfer on the calling
 * thread, while on_header, on_body and on_progress work on one shared Transfer. Exceptions from
 * the response handlers wait in that Transfer until libcurl has returned. A handle goes back to
 * the pool only after a transfer that ended well; otherwise it is destroyed with its connection.
 * preconnect() follows the same cycle with a bodiless request.
 */
#include "services/curl_transfers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>

#include "services/curl_handles.h"

namespace sonorix::services {
namespace {

// What the libcurl callbacks of one transfer share.
struct Transfer {
  CURL* easy;
  const ResponseHandler& handler;
  // Tells send() afterwards whether a failure came before the response or while reading its body.
  bool head_received = false;
  // Separates a reader that had enough from other write errors, which libcurl reports with the
  // same code.
  bool stopped_by_reader = false;
  const FetchOptions* options = nullptr;
  std::string content_range;  // of the reply whose header lines arrive now
  std::exception_ptr error;   // thrown by a handler; rethrown after the transfer

  void deliver_head() {
    head_received = true;
    ResponseHead head;
    curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
    const char* type = nullptr;
    if (curl().easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
      head.content_type = type;
    // libcurl reports -1 when the length is unknown; content_length is then left unset.
    curl_off_t length = -1;
    if (curl().easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0)
      head.content_length = static_cast<std::uint64_t>(length);
    head.content_range = content_range;
    if (handler.on_head) handler.on_head(head);
  }
};

// The value of a header line when it has the (case-insensitive) name, without the line's end.
std::optional<std::string_view> header_value(std::string_view line, std::string_view name) {
  // Only the line's letters are folded, so `name` must be given in lower case. "Content-Range:
  // bytes 5-9/10\r\n" with "content-range" has its colon at index 13 and yields "bytes 5-9/10".
  if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return std::nullopt;
  std::string_view value = line.substr(name.size() + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
    value.remove_suffix(1);
  return value;
}

// libcurl passes one complete header line per call. Lines are only scanned for Content-Range until
// the blank line that ends the head; the status is looked at then. Returning anything but the full
// size makes libcurl fail the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) transfer.content_range.clear();  // a new reply begins
  if (const auto range = header_value(line, "content-range")) transfer.content_range = *range;
  if (line != "\r\n" && line != "\n") return size * count;
  long status = 0;
  curl().easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return size * count;  // an interim reply such as 100 Continue
  // A redirect that libcurl follows: its head is not the answer.
  const bool followed = transfer.options->follow_redirects && status >= 300 && status <= 399;
  if (followed) {
    char* location = nullptr;
    curl().easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &location);
    if (location != nullptr) return size * count;
  }
  // An exception must not unwind through libcurl's C frames, so it is stored for send() to
  // rethrow, and the short count of 0 ends the transfer.
  try {
    transfer.deliver_head();
  } catch (...) {
    transfer.error = std::current_exception();
    return 0;
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  try {
    // Makes sure on_head has run before the first on_data call.
    if (!transfer.head_received) transfer.deliver_head();
    // Without an on_data handler the body is counted as consumed and dropped.
    if (transfer.handler.on_data && !transfer.handler.on_data({data, size * count})) {
      transfer.stopped_by_reader = true;
      return CURL_WRITEFUNC_ERROR;
    }
  } catch (...) {
    transfer.error = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
  return size * count;
}

// Asked often during the transfer, also while it waits for a reply: a stop ends it at once.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& transfer = *static_cast<Transfer*>(user);
  // A non-zero return makes easy_perform give CURLE_ABORTED_BY_CALLBACK, which send() reports as
  // Cancelled.
  if (transfer.options->stop != nullptr && transfer.options->stop->load()) return 1;
  if (transfer.options->tick) {
    // A throwing tick also ends the transfer as cancelled: its exception is not stored, so send()
    // does not rethrow it.
    try {
      transfer.options->tick();
    } catch (...) {
      return 1;
    }
  }
  return 0;
}

// Streams one form part's bytes from the caller's request, which outlives the transfer, so the
// (possibly large) file part is never copied.
struct PartSource {
  std::string_view data;
  // Stays between 0 and data.size(); read_part's subtraction relies on that not to wrap around.
  std::size_t offset = 0;
};

// Copies as much as fits and returns 0 once the part is used up, which libcurl takes as its end. A
// 10-byte part read through a 4-byte buffer gives 4, 4, 2 and then 0.
std::size_t read_part(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto& source = *static_cast<PartSource*>(user);
  const std::size_t length = std::min(size * count, source.data.size() - source.offset);
  std::memcpy(buffer, source.data.data() + source.offset, length);
  source.offset += length;
  return length;
}

// Lets libcurl rewind a part when it has to send the body again, for instance after a reused
// connection turned out to be closed. An offset equal to the size is valid and means the end.
int seek_part(void* user, curl_off_t offset, int origin) {
  auto& source = *static_cast<PartSource*>(user);
  if (origin != SEEK_SET || offset < 0 || static_cast<std::size_t>(offset) > source.data.size())
    return CURL_SEEKFUNC_CANTSEEK;
  source.offset = static_cast<std::size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

std::expected<CurlMime, std::string> build_form(CURL* easy, const std::vector<FormPart>& form,
                                                std::deque<PartSource>& sources) {
  CurlMime mime(curl().mime_init(easy));
  if (!mime) return std::unexpected(curl().easy_strerror(CURLE_OUT_OF_MEMORY));
  for (const FormPart& part : form) {
    curl_mimepart* added = curl().mime_addpart(mime.get());
    if (added == nullptr) return std::unexpected(curl().easy_strerror(CURLE_OUT_OF_MEMORY));
    // libcurl keeps the address of this element. A deque does not move its elements when it grows
    // at the end, whereas a vector could leave earlier parts pointing at freed memory.
    PartSource& source = sources.emplace_back(PartSource{part.data, 0});
    CURLcode code = curl().mime_name(added, part.name.c_str());
    // Each step runs only while the ones before it succeeded, so the first error is the one
    // reported. The null argument is the free callback: the deque, not libcurl, owns the source.
    if (code == CURLE_OK)
      code = curl().mime_data_cb(added, static_cast<curl_off_t>(part.data.size()), read_part,
                                 seek_part, nullptr, &source);
    if (code == CURLE_OK && part.file_name)
      code = curl().mime_filename(added, part.file_name->c_str());
    if (code == CURLE_OK && part.content_type)
      code = curl().mime_type(added, part.content_type->c_str());
    if (code != CURLE_OK) return std::unexpected(curl().easy_strerror(code));
  }
  return mime;
}

CurlSlist build_headers(const HttpRequest& request) {
  curl_slist* list = nullptr;
  const auto add = [&list](const std::string& line) {
    // slist_append returns null on failure and leaves the old list intact, so `list` is replaced
    // only by a real result and can still be freed.
    if (curl_slist* grown = curl().slist_append(list, line.c_str())) list = grown;
  };
  add("Authorization: " + request.authorization);
  add("Expect:");  // send the body at once instead of waiting for "100 Continue"
  // A form's Content-Type carries the boundary that libcurl generates, so libcurl has to write
  // that header itself.
  if (request.form.empty() && !request.content_type.empty())
    add("Content-Type: " + request.content_type);
  return CurlSlist(list);
}

// Prefers the error buffer's text, which is specific to the transfer, over the general sentence
// for the code.
std::string describe(CURLcode code, const char* detail) {
  return (detail != nullptr && *detail != '\0') ? std::string(detail)
                                                : std::string(curl().easy_strerror(code));
}

}  // namespace

CurlTransfers::CurlTransfers(const HttpClientSettings& settings) : settings_(settings) {
  curl();  // loads libcurl, or throws
  pool_ = std::make_unique<ConnectionPool>(settings_.max_idle_per_host, settings_.idle_lifetime);
}

CurlTransfers::~CurlTransfers() = default;

std::expected<void, HttpFailure> CurlTransfers::send(const WireRequest& wire,
                                                     const ResponseHandler& handler,
                                                     const FetchOptions& options) {
  const HttpRequest& request = wire.request;
  // Checked before a handle is taken: a line break in the value would split the header into
  // several lines.
  if (!is_valid_header_value(request.authorization)) {
    return std::unexpected(
        HttpFailure{HttpFailureStage::BeforeResponse,
                    "builder error: the Authorization header value contains a control character"});
  }
  const CurlLibrary& api = curl();
  // Declared before the handle so that they outlive every use of it.
  CurlSlist headers = build_headers(request);
  std::deque<PartSource> sources;
  CurlMime mime;
  const std::string origin = origin_of(request.url);
  CurlEasy easy = pool_->acquire(origin);
  if (!easy) {
    return std::unexpected(
        HttpFailure{HttpFailureStage::BeforeResponse,
                    std::string("network error: ") + api.easy_strerror(CURLE_FAILED_INIT)});
  }
  CURL* handle = easy.get();
  // Clears the options of earlier use but keeps the live connection, which is the reason for
  // pooling the handle.
  api.easy_reset(handle);

  if (wire.method == WireMethod::Get) {
    api.easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  } else if (!request.form.empty()) {
    auto form = build_form(handle, request.form, sources);
    // This early return destroys the handle instead of putting it back into the pool.
    if (!form) return std::unexpected(HttpFailure{HttpFailureStage::BuildingForm, form.error()});
    mime = std::move(*form);
    api.easy_setopt(handle, CURLOPT_MIMEPOST, mime.get());
  } else {
    api.easy_setopt(handle, CURLOPT_POST, 1L);
    // The explicit size lets the body hold zero bytes. POSTFIELDS does not copy, so request.body
    // must stay unchanged until easy_perform returns.
    api.easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                    static_cast<curl_off_t>(request.body.size()));
    api.easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
  }

  Transfer transfer{.easy = handle,
                    .handler = handler,
                    .head_received = false,
                    .stopped_by_reader = false,
                    .options = &options,
                    .content_range = {},
                    .error = nullptr};
  const std::string range = std::to_string(options.range_from) + "-";
  // With range_from 500 the value is "500-", from byte 500 to the end; 0 asks for the whole
  // resource with no Range header.
  if (options.range_from > 0) api.easy_setopt(handle, CURLOPT_RANGE, range.c_str());
  if (options.follow_redirects) {
    api.easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    api.easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    api.easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  char detail[CURL_ERROR_SIZE] = {};
  api.easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  api.easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  // Keeps libcurl from using signals for its timeouts, which would not suit transfers on several
  // threads.
  api.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // Limits each handle to one cached connection, so a pooled handle does not gather more as it is
  // reused.
  api.easy_setopt(handle, CURLOPT_MAXCONNECTS, 1L);
  // The option takes whole seconds. Rounding up turns 1500 ms into 2, and a lifetime below one
  // second does not become 0.
  api.easy_setopt(
      handle, CURLOPT_MAXAGE_CONN,
      static_cast<long>(std::chrono::ceil<std::chrono::seconds>(settings_.idle_lifetime).count()));
  api.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                  static_cast<long>(settings_.connect_timeout.count()));
  // No limit is set on the total time, so a long transfer may go on while it makes progress; one
  // that stays below this speed for low_speed_time ends with a timeout.
  api.easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, settings_.low_speed_limit);
  api.easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                  static_cast<long>(settings_.low_speed_time.count()));
  api.easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  api.easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  api.easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  api.easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  api.easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  // libcurl calls on_progress only with this set to 0; otherwise neither the stop flag nor tick
  // would be looked at.
  api.easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  api.easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  api.easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode code = api.easy_perform(handle);
  // `detail` is destroyed before `easy`, so on the failure paths libcurl must no longer hold its
  // address when the handle is cleaned up.
  api.easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
  // Comes before the code is examined, because the libcurl error is then only the result of the
  // handler's exception.
  if (transfer.error) std::rethrow_exception(transfer.error);
  if (code == CURLE_OK) {
    // The handle still points at locals such as transfer, headers and the form, so it is reset
    // before the pool gets it.
    api.easy_reset(handle);
    pool_->release(origin, std::move(easy));
    return {};
  }
  // The order decides the stage: a stop counts as Cancelled even if the head had arrived, and a
  // reader's stop is told apart before the general body failure.
  if (code == CURLE_ABORTED_BY_CALLBACK)
    return std::unexpected(HttpFailure{HttpFailureStage::Cancelled, "cancelled"});
  if (transfer.stopped_by_reader)
    return std::unexpected(HttpFailure{HttpFailureStage::StoppedByReader, describe(code, detail)});
  if (transfer.head_received)
    return std::unexpected(HttpFailure{HttpFailureStage::ReadingBody, describe(code, detail)});
  return std::unexpected(
      HttpFailure{HttpFailureStage::BeforeResponse, "network error: " + describe(code, detail)});
}

namespace {

int on_preconnect_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

}  // namespace

void CurlTransfers::preconnect(const std::string& origin, const std::atomic<bool>& stop) {
  const CurlLibrary& api = curl();
  // `origin` must be spelt as origin_of() gives it, since send() asks the pool under that
  // spelling.
  CurlEasy easy = pool_->acquire(origin);
  if (!easy) return;
  CURL* handle = easy.get();
  api.easy_reset(handle);
  const std::string root = origin + "/";
  api.easy_setopt(handle, CURLOPT_URL, root.c_str());
  api.easy_setopt(handle, CURLOPT_NOBODY, 1L);
  api.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(handle, CURLOPT_MAXCONNECTS, 1L);
  api.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                  static_cast<long>(settings_.connect_timeout.count()));
  // Bounds the whole exchange, not just connecting, so a server that accepts but answers slowly
  // cannot hold this call longer.
  api.easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count()));
  api.easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  api.easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_preconnect_progress);
  // The option takes a non-const pointer; on_preconnect_progress only reads the flag.
  api.easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&stop));
  // An HTTP error status still counts as CURLE_OK here, so a 404 for the root also leaves a usable
  // connection to pool.
  if (api.easy_perform(handle) != CURLE_OK) return;  // the handle and its connection go
  api.easy_reset(handle);
  pool_->release(origin, std::move(easy));
}

std::size_t CurlTransfers::idle_connections(const std::string& url) const {
  return pool_->idle_count(origin_of(url));
}

}  // namespace sonorix::services
