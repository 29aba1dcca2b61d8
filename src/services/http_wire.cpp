/*
 * Turns requests, reply heads and outcomes into framed bytes and back, so that two processes can
 * exchange them over a stream socket. The frame functions treat the payload as plain bytes, and
 * the encode and decode functions never touch the socket. A request's bulk data travels raw behind
 * a JSON description that gives the sizes, so each decoder depends on its encoder's field names
 * and order, and the two must change together. Decoders turn bad input into an error value or
 * nothing and let no JSON exception out.
 */
#include "services/http_wire.h"

#include <array>

#include "core/json.h"
#include "platform/linux/unix_socket_io.h"

namespace sonorix::services {
namespace {

// Far above any recording's upload; a longer length means the stream is out of step.
constexpr std::uint32_t kMaxFrame = 1u << 30;
// 4 + 1 + 4 bytes. The length field counts only the 5 bytes after itself plus the payload: a
// 10-byte payload gives length 15 and puts 19 bytes on the socket.
constexpr std::size_t kHeaderSize = 9;  // length, kind, transfer number

void put_u32(char* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Each byte goes through unsigned char first: where char is signed, 0x80 would otherwise widen to
// 0xFFFFFF80 and spoil the higher bytes.
std::uint32_t get_u32(const char* in) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return value;
}

// Null also when `object` is not a JSON object, as find() then gives end(). The pointer leads into
// `object` and must not outlive it.
const Json* member(const Json& object, const char* name) {
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

bool is_valid_header_value(std::string_view value) {
  for (const char c : value) {
    // Where char is signed, the bytes of non-ASCII text would be negative and fall below 0x20:
    // 0xC3 would compare as -61 instead of 195.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
  }
  return true;
}

bool write_frame(int fd, WireKind kind, std::uint32_t id,
                 const std::vector<std::string_view>& pieces) {
  std::size_t length = 5;
  for (const std::string_view piece : pieces) length += piece.size();
  // Tested on the full-width sum, before the cast to 32 bits could cut it. Nothing has been
  // written yet, so refusing a frame here leaves the stream in step.
  if (length > kMaxFrame) return false;
  std::array<char, kHeaderSize> header{};
  put_u32(header.data(), static_cast<std::uint32_t>(length));
  header[4] = static_cast<char>(kind);
  put_u32(header.data() + 5, id);
  std::vector<std::string_view> parts{{header.data(), header.size()}};
  parts.insert(parts.end(), pieces.begin(), pieces.end());
  return platform::send_all(fd, parts);
}

std::optional<WireFrame> read_frame(int fd) {
  std::array<char, kHeaderSize> header{};
  if (!platform::receive_exact(fd, header.data(), header.size())) return std::nullopt;
  const std::uint32_t length = get_u32(header.data());
  // A length below 5 cannot hold the kind and the number, and `length - 5` would wrap to a huge
  // size. Testing before the resize means that a bad length costs no allocation.
  if (length < 5 || length > kMaxFrame) return std::nullopt;
  WireFrame frame{static_cast<WireKind>(header[4]), get_u32(header.data() + 5), {}};
  frame.payload.resize(length - 5);
  if (!platform::receive_exact(fd, frame.payload.data(), frame.payload.size())) return std::nullopt;
  return frame;
}

// Layout: u32 size of the JSON text, the JSON text, the raw body, then each form part's data in
// order. With an empty body and parts of 3 and 5 bytes, the JSON names the sizes 0, 3 and 5, and 8
// raw bytes follow it. `request` and `description` must stay alive and unchanged while the pieces
// are in use.
std::vector<std::string_view> encode_request(WireMethod method, const HttpRequest& request,
                                             const FetchOptions& options,
                                             std::string& description) {
  Json form = Json::array();
  for (const FormPart& part : request.form) {
    Json entry{{"name", part.name}, {"size", part.data.size()}};
    if (part.file_name) entry["file_name"] = *part.file_name;
    if (part.content_type) entry["content_type"] = *part.content_type;
    form.push_back(std::move(entry));
  }
  const Json facts{{"method", method == WireMethod::Get ? "get" : "post"},
                   {"url", request.url},
                   {"authorization", request.authorization},
                   {"content_type", request.content_type},
                   {"body", request.body.size()},
                   {"form", std::move(form)},
                   {"range_from", options.range_from},
                   {"follow_redirects", options.follow_redirects},
                   {"ticks", static_cast<bool>(options.tick)}};
  const std::string text = facts.dump();
  description.assign(4, '\0');
  put_u32(description.data(), static_cast<std::uint32_t>(text.size()));
  description += text;
  // Taken only now that `description` is complete: appending to it afterwards could move its
  // buffer and leave the first piece dangling.
  std::vector<std::string_view> pieces{description, request.body};
  for (const FormPart& part : request.form) pieces.emplace_back(part.data);
  return pieces;
}

std::expected<WireRequest, std::string> decode_request(std::string_view payload) {
  const auto malformed = [] { return std::unexpected(std::string("a malformed request")); };
  if (payload.size() < 4) return malformed();
  const std::uint32_t text_size = get_u32(payload.data());
  // The subtraction cannot wrap after the test above, whereas adding 4 to the 32-bit text size
  // could.
  if (text_size > payload.size() - 4) return malformed();
  const Json facts = Json::parse(payload.substr(4, text_size), nullptr, false);
  if (!facts.is_object()) return malformed();
  std::string_view rest = payload.substr(4 + text_size);
  // Cuts the next `size` bytes off the front of `rest`. No offsets are sent, so the calls must
  // follow the order in which encode_request laid the data out. A missing, negative or fractional
  // size fails, as does one beyond the bytes left.
  const auto take = [&rest](const Json* size, std::string& into) {
    if (size == nullptr || !size->is_number_unsigned()) return false;
    const auto count = size->get<std::uint64_t>();
    if (count > rest.size()) return false;
    into.assign(rest.substr(0, count));
    rest.remove_prefix(count);
    return true;
  };
  // at() throws on a missing key and get() on a wrong type; the handler below turns both into a
  // malformed request.
  try {
    WireRequest decoded;
    decoded.method =
        facts.at("method").get<std::string>() == "get" ? WireMethod::Get : WireMethod::Post;
    decoded.request.url = facts.at("url").get<std::string>();
    decoded.request.authorization = facts.at("authorization").get<std::string>();
    decoded.request.content_type = facts.at("content_type").get<std::string>();
    decoded.range_from = facts.at("range_from").get<std::uint64_t>();
    decoded.follow_redirects = facts.at("follow_redirects").get<bool>();
    decoded.wants_ticks = facts.at("ticks").get<bool>();
    if (!take(member(facts, "body"), decoded.request.body)) return malformed();
    for (const Json& entry : facts.at("form")) {
      FormPart part;
      part.name = entry.at("name").get<std::string>();
      if (const Json* name = member(entry, "file_name")) part.file_name = name->get<std::string>();
      if (const Json* type = member(entry, "content_type"))
        part.content_type = type->get<std::string>();
      if (!take(member(entry, "size"), part.data)) return malformed();
      decoded.request.form.push_back(std::move(part));
    }
    // Bytes that no size accounts for mean that the description and the data disagree.
    if (!rest.empty()) return malformed();
    return decoded;
  } catch (const Json::exception&) {
    return malformed();
  }
}

std::string encode_head(const ResponseHead& head) {
  Json facts{{"status", head.status},
             {"content_type", head.content_type},
             {"content_range", head.content_range}};
  // Left out rather than sent as 0, so that decode_head can tell an unknown length from an empty
  // body.
  if (head.content_length) facts["content_length"] = *head.content_length;
  return facts.dump();
}

std::optional<ResponseHead> decode_head(std::string_view payload) {
  const Json facts = Json::parse(payload, nullptr, false);
  if (!facts.is_object()) return std::nullopt;
  try {
    ResponseHead head;
    head.status = facts.at("status").get<long>();
    head.content_type = facts.at("content_type").get<std::string>();
    head.content_range = facts.at("content_range").get<std::string>();
    if (const Json* length = member(facts, "content_length"))
      head.content_length = length->get<std::uint64_t>();
    return head;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

// The stage crosses as its enum number, so both ends must agree on the order of HttpFailureStage.
std::string encode_done(const std::expected<void, HttpFailure>& outcome) {
  if (outcome) return Json{{"ok", true}}.dump();
  return Json{{"ok", false},
              {"stage", static_cast<int>(outcome.error().stage)},
              {"description", outcome.error().description}}
      .dump();
}

std::expected<void, HttpFailure> decode_done(std::string_view payload) {
  const Json facts = Json::parse(payload, nullptr, false);
  const auto malformed = [] {
    return std::unexpected(HttpFailure{HttpFailureStage::BeforeResponse,
                                       "network error: the HTTP helper's answer was malformed"});
  };
  if (!facts.is_object()) return malformed();
  try {
    if (facts.at("ok").get<bool>()) return {};
    const int stage = facts.at("stage").get<int>();
    // Relies on BuildingForm being the first stage and Cancelled the last, so 0 to 4 pass. A stage
    // added after Cancelled would be refused until this bound moves.
    if (stage < static_cast<int>(HttpFailureStage::BuildingForm) ||
        stage > static_cast<int>(HttpFailureStage::Cancelled))
      return malformed();
    return std::unexpected(HttpFailure{static_cast<HttpFailureStage>(stage),
                                       facts.at("description").get<std::string>()});
  } catch (const Json::exception&) {
    return malformed();
  }
}

}  // namespace sonorix::services
