// "process_audio" against a real speech-to-text server on the loopback interface.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/command_catalog.h"
#include "logging/line_tap.h"
#include "services/custom_server.h"
#include "services/process_audio.h"
#include "services/services_commands.h"
#include "services_fixtures.h"
#include "support/http_raw_server.h"
#include "support/http_silent_listener.h"
#include "transcription_server.h"

namespace sonorix::services {
namespace {

using testing::CannedReply;
using testing::kFakeKey;

// The WAV file written out by hand from the header table, for 16-bit mono PCM.
std::string expected_wav(const std::vector<std::int16_t>& pcm, std::uint32_t rate) {
  std::string bytes;
  const auto u32 = [&bytes](std::uint32_t v) {
    // Lowest byte first, as WAV requires: 16000 is 0x3E80 and is written as 80 3E 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  const auto u16 = [&bytes](std::uint16_t v) {
    bytes.push_back(static_cast<char>(v & 0xFF));
    bytes.push_back(static_cast<char>(v >> 8));
  };
  // Two bytes for each 16-bit sample; the 44-byte header is not counted.
  const auto data_size = static_cast<std::uint32_t>(2 * pcm.size());
  bytes += "RIFF";
  // The RIFF size leaves out its own eight bytes of tag and size: 44 + data_size - 8 is 36 +
  // data_size.
  u32(36 + data_size);
  bytes += "WAVEfmt ";
  // Length of the format block that follows, up to the "data" tag.
  u32(16);
  // Format 1 is uncompressed PCM; the next value is the channel count, since the upload is always
  // expected in mono.
  u16(1);
  u16(1);
  u32(rate);
  // Bytes per second: one channel of two bytes, so 32000 at 16000 Hz. The next two fields are the
  // bytes per frame and the bits per sample.
  u32(rate * 2);
  u16(2);
  u16(16);
  bytes += "data";
  u32(data_size);
  // The cast keeps the two's-complement bits, so -32768 is written as 00 80.
  for (std::int16_t sample : pcm) u16(static_cast<std::uint16_t>(sample));
  return bytes;
}

// Runs process_audio against a server that belongs to the test. Google Test builds a new fixture
// for each test, so uploads and canned replies do not carry over from one to the next.
class ProcessAudioTest : public ::testing::Test {
 protected:
  // Makes a new setup, and with it a new client, for each call. Tests that need a shared client
  // build the setup themselves.
  core::CommandResult run(const ProcessAudioArgs& args, const audio::AppAudioState& state) {
    return process_audio(state, args, testing::local_setup(server.base_url()));
  }
  // For tests that are not about the audio: these samples are loud enough to pass the silence
  // check, so the request is really made.
  core::CommandResult run_loud(const ProcessAudioArgs& args) {
    return run(args, testing::recorded_state({0.5f, -0.25f, 0.75f}, 16000, 1));
  }

  testing::TranscriptionServer server;
};

TEST_F(ProcessAudioTest, UploadsTheFormTheServerExpects) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    std::uint16_t channels;
    std::uint32_t rate;
    // The mono samples expected in the uploaded file, after mixing and conversion.
    std::vector<std::int16_t> pcm;
    std::optional<std::string> language;
    std::optional<std::string> provider;
    std::optional<std::string> model;
    std::string expected_model;
    // Defaulted so that rows without a vocabulary can leave it out.
    std::optional<std::string> prompt = std::nullopt;
  };
  // Each group of channels is averaged, multiplied by 32767, cut towards zero and limited to the
  // 16-bit range. 0.5 gives 16383.5 and so 16383; -1.5 is limited to -32768, while -1.0 gives
  // -32767. A short last group is still divided by the full channel count: 0.75 / 3 is 0.25, which
  // becomes 8191.
  const Case cases[] = {
      {"two channels",
       {0.5f, -0.5f, 1.0f, 1.0f},
       2,
       48000,
       {0, 32767},
       std::nullopt,
       "groq",
       "whisper-large-v3",
       "whisper-large-v3"},
      {"three channels, short last group",
       {1.5f, 1.5f, 1.5f, -1.5f, -1.5f, -1.5f, 0.75f},
       3,
       44100,
       {32767, -32768, 8191},
       "de",
       std::nullopt,
       std::nullopt,
       "whisper-large-v3-turbo"},
      {"conversion limits",
       {1.0f, -1.0f, 1.5f, -1.5f, 0.99999f},
       1,
       16000,
       {32767, -32767, 32767, -32768, 32766},
       "",
       "openai",
       "",
       ""},
      {"with a vocabulary",
       {0.5f},
       1,
       16000,
       {16383},
       "en",
       std::nullopt,
       std::nullopt,
       "whisper-large-v3-turbo",
       "Sonorix, kubectl, Nguyễn"},
      {"empty vocabulary",
       {0.5f},
       1,
       16000,
       {16383},
       std::nullopt,
       std::nullopt,
       std::nullopt,
       "whisper-large-v3-turbo",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server outlives the single cases and keeps earlier uploads, so each case checks for
    // exactly one more.
    const auto before = server.uploads().size();
    const auto result = run({kFakeKey, c.language, c.provider, c.model, c.prompt},
                            testing::recorded_state(c.samples, c.rate, c.channels));
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, Json("ok"));

    const auto uploads = server.uploads();
    ASSERT_EQ(uploads.size(), before + 1);
    const testing::ReceivedUpload& upload = uploads.back();
    EXPECT_EQ(upload.authorization, std::string("Bearer ") + kFakeKey);
    // An empty language counts as none and its part is left out. An empty model is different: its
    // part is sent with no content.
    const bool with_language = c.language && !c.language->empty();
    const bool with_prompt = c.prompt && !c.prompt->empty();
    // Each flag adds 0 or 1 to the three fixed parts, so the row with "en" and a vocabulary
    // expects five. This must be an assertion, because the indexing below relies on the count.
    ASSERT_EQ(upload.parts.size(), 3u + with_language + with_prompt);
    EXPECT_EQ(upload.parts[0].name, "file");
    EXPECT_EQ(upload.parts[0].file_name, "audio.wav");
    EXPECT_EQ(upload.parts[0].content_type, "audio/wav");
    // Compares the whole file, header included, so a wrong rate, size or sample shows up here.
    EXPECT_EQ(upload.parts[0].content, expected_wav(c.pcm, c.rate));
    EXPECT_EQ(upload.parts[1].name, "model");
    EXPECT_EQ(upload.parts[1].content, c.expected_model);
    EXPECT_EQ(upload.parts[2].name, "response_format");
    EXPECT_EQ(upload.parts[2].content, "json");
    // The language has a fixed index because it comes right after the three fixed parts, before
    // any prompt.
    if (with_language) {
      EXPECT_EQ(upload.parts[3].name, "language");
      EXPECT_EQ(upload.parts[3].content, *c.language);
    }
    // The hint comes after every other part.
    if (with_prompt) {
      EXPECT_EQ(upload.parts.back().name, "prompt");
      EXPECT_EQ(upload.parts.back().content, *c.prompt);
    }
  }
}

// A reply counts as a transcript only if it is one JSON object with exactly one top-level "text"
// string. Other fields are ignored, and the text is not trimmed.
TEST_F(ProcessAudioTest, ReadsTheReplyStrictly) {
  struct Case {
    CannedReply reply;
    core::CommandResult expected;
  };
  // The argument only labels the row and is not used. The result holds just the fixed start of the
  // message, which the loop below recognises and compares as a prefix.
  const auto parse_failure = [](const char*) {
    return core::command_error("Failed to parse response: ");
  };
  // 201 is accepted like 200. For an error status the body is quoted in full, decoded by its
  // charset: byte E9 in ISO-8859-1 becomes an accented letter, while FF without a charset becomes
  // a replacement character. An empty error body leaves just "API Error: ".
  const Case cases[] = {
      {{200, R"({"text":" hello","x_groq":{"id":"r1"},"text_extra":1})"}, Json(" hello")},
      {{200, "  {\"text\":\"hi\"} \r\n\t\n"}, Json("hi")},
      {{201, R"({"meta":{"text":1},"text":"nested keys are not duplicates"})"},
       Json("nested keys are not duplicates")},
      {{200, R"({"text":"hi"},)"}, parse_failure("trailing comma")},
      {{200, R"({"text":"a","text":"b"})"}, parse_failure("duplicate")},
      {{200, R"({"transcript":"hi"})"}, parse_failure("missing")},
      {{200, R"({"text":5})"}, parse_failure("not a string")},
      {{200, R"(["hi"])"}, parse_failure("not an object")},
      {{200, "Thank you."}, parse_failure("not JSON")},
      {{200, ""}, parse_failure("empty")},
      {{401, ""}, core::command_error("API Error: ")},
      {{400, R"({"error":{"message":"model `x` not found"}})"},
       core::command_error(R"(API Error: {"error":{"message":"model `x` not found"}})")},
      {{429, "Rate limit reached", "text/plain"},
       core::command_error("API Error: Rate limit reached")},
      {{500, "cl\xe9 invalide", "text/plain; charset=ISO-8859-1"},
       core::command_error("API Error: cl\u00e9 invalide")},
      {{503, "bad \xff byte", "text/plain"}, core::command_error("API Error: bad \uFFFD byte")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.body);
    server.answer_with(c.reply);
    const auto result =
        run_loud({kFakeKey, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    if (c.expected.has_value()) {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(*result, *c.expected);
    } else if (c.expected.error() == "Failed to parse response: ") {
      // The rest of a parse message depends on the failure, so only its start is fixed; the size
      // check makes sure that some detail follows.
      ASSERT_FALSE(result.has_value());
      EXPECT_TRUE(result.error().starts_with(c.expected.error())) << result.error();
      EXPECT_GT(result.error().size(), c.expected.error().size());
    } else {
      EXPECT_EQ(result, c.expected);
    }
  }
}

TEST_F(ProcessAudioTest, FailsBeforeAnyNetworkWithoutUsableAudio) {
  // Used below as a recording whose lock can no longer be taken.
  audio::AppAudioState broken = testing::recorded_state({0.5f}, 16000, 1);
  try {
    // The guard must be alive when the exception is thrown: it is then released during unwinding,
    // which marks the state as broken for the next caller. Without the guard this row would be an
    // ordinary loud recording.
    auto guard = broken->lock();
    throw std::runtime_error("recording callback failed");
  } catch (const std::runtime_error&) {
  }
  struct Case {
    audio::AppAudioState state;
    const char* error;
  };
  std::vector<float> quiet(32000);
  // The sign alternates, so the average is zero while the level is 0.0009. The limit lies between
  // this and the 0.0011 used at the end of the test.
  for (std::size_t i = 0; i < quiet.size(); ++i) quiet[i] = (i % 2 == 0) ? 0.0009f : -0.0009f;
  const Case cases[] = {
      {broken, "Failed to lock audio state"},
      {testing::recorded_state({}, 48000, 2), "No audio recorded"},
      {testing::recorded_state(quiet, 16000, 1), "No speech detected in the recording"},
      {testing::recorded_state(std::vector<float>(96000, 0.0f), 48000, 2),
       "No speech detected in the recording"},
  };
  int clients_made = 0;
  ProviderSetup setup = testing::local_setup(server.base_url());
  // Wraps the original function to count how often a client is asked for. The capture copies that
  // function before the assignment replaces it; otherwise the wrapper would end up calling itself.
  setup.client = [&clients_made, inner = setup.client] {
    ++clients_made;
    return inner();
  };
  for (const Case& c : cases) {
    EXPECT_EQ(process_audio(c.state, {kFakeKey, {}, {}, {}, {}}, setup),
              core::command_error(c.error));
  }
  EXPECT_EQ(clients_made, 2);  // the two silent takes resolve the provider, the others do not
  // Asking for a client is not yet a request: the silent takes got one, but nothing was uploaded.
  EXPECT_TRUE(server.uploads().empty());

  // Just above the threshold the take is sent.
  for (float& sample : quiet) sample = sample > 0 ? 0.0011f : -0.0011f;
  // The same length and rate as the rejected take, so only the level decides.
  EXPECT_EQ(run({kFakeKey, {}, {}, {}, {}}, testing::recorded_state(quiet, 16000, 1)), Json("ok"));
}

// A line break in the key would end the Authorization header and let the rest be read as a header
// of its own, as the "X-Injected" value shows. Such keys must fail before anything is sent.
TEST_F(ProcessAudioTest, KeyWithAControlCharacterIsNeverSent) {
  for (const std::string& key :
       std::vector<std::string>{"sk-test-FAKE\n0000", "sk-test-FAKE\r\nX-Injected: 1",
                                std::string("sk-test-FAKE\0", 13), "sk-test-FAKE\x7f"}) {
    const auto result = run_loud({key, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("Request failed: ")) << result.error();
    // The message may say that the key is unusable but must not repeat any of it.
    EXPECT_EQ(result.error().find("sk-test-FAKE"), std::string::npos);
  }
  EXPECT_TRUE(server.uploads().empty());
  // A tab is allowed in a header value.
  EXPECT_EQ(run_loud({"sk-test-\tFAKE", std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
            Json("ok"));
  EXPECT_EQ(server.uploads().back().authorization, "Bearer sk-test-\tFAKE");
}

// Uses a raw server because the exact header bytes matter here, including the space after "Bearer"
// when no key follows.
TEST(ProcessAudioWire, EmptyKeyStillSendsTheBearerPrefix) {
  // The Content-Length must match the body: {"text":"ok"} is 13 bytes.
  sonorix::testing::RawHttpServer raw(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 13\r\n"
      "Connection: close\r\n\r\n{\"text\":\"ok\"}");
  EXPECT_EQ(process_audio(testing::recorded_state({0.5f}, 16000, 1), {"", {}, {}, {}, {}},
                          testing::local_setup(raw.base_url())),
            Json("ok"));
  EXPECT_NE(raw.head().find("\r\nAuthorization: Bearer \r\n"), std::string::npos) << raw.head();
  // The fixed path is appended to the base address, whose "/v1" is kept.
  EXPECT_TRUE(raw.head().starts_with("POST /v1/audio/transcriptions HTTP/1.1\r\n"));
}

TEST_F(ProcessAudioTest, SameTakeTwiceReusesOneConnection) {
  // Held by the test so that both calls use the same client and its connections can be counted
  // afterwards.
  auto client = std::make_shared<HttpClient>(testing::quick_settings());
  const ProviderSetup setup = testing::local_setup(server.base_url(), client);
  const auto state = testing::recorded_state({0.5f, -0.5f, 0.25f, 0.1f}, 22050, 2);
  EXPECT_EQ(process_audio(state, {kFakeKey, {}, {}, {}, {}}, setup), Json("ok"));
  EXPECT_EQ(process_audio(state, {kFakeKey, {}, {}, {}, {}}, setup), Json("ok"));

  const auto uploads = server.uploads();
  ASSERT_EQ(uploads.size(), 2u);
  // The client's port identifies its connection, so equal ports mean that the second request did
  // not open a new one.
  EXPECT_EQ(uploads[0].remote_port, uploads[1].remote_port);
  // Equal files show that the first call left the recorded samples as they were, so a take can be
  // sent again.
  EXPECT_EQ(uploads[0].parts[0].content, uploads[1].parts[0].content);
  // After both replies the connection is back in the client, ready for another request.
  EXPECT_EQ(client->idle_connections(server.base_url()), 1u);
}

TEST(ProcessAudioTransport, FailuresReadAsNetworkErrors) {
  sonorix::testing::SilentListener silent;
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(sonorix::testing::refused_port()) + "/v1";
  // The silent server takes the connection and never answers; a shortened low-speed limit ends
  // the wait.
  for (const std::string& base_url : {refused, silent.base_url()}) {
    const auto result = process_audio(testing::recorded_state({0.5f, -0.5f}, 16000, 1),
                                      {kFakeKey, {}, {}, {}, {}}, testing::local_setup(base_url));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("Request failed: network error: ")) << result.error();
    // The page names the server that did not answer.
    const std::string origin = base_url.substr(0, base_url.size() - std::string("/v1").size());
    EXPECT_TRUE(result.error().ends_with(" (server " + origin + ")")) << result.error();
    EXPECT_EQ(result.error().find(kFakeKey), std::string::npos);
  }
}

// The log of a take: what was sent, the HTTP outcome with its time, the transcript's length.
// Never the key, not even when the server repeats it, and never a word of the transcript.
TEST_F(ProcessAudioTest, TheLogHasEachStepWithItsOutcomeButNeverTheKeyOrTheWords) {
  using ::testing::ElementsAre;
  using ::testing::MatchesRegex;
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(sonorix::testing::refused_port()) + "/v1";
  // A pattern, so the literal parentheses are escaped. The three samples of this test last 3 /
  // 16000 s, which rounds to 0.00, and their file has 44 + 2 * 3 = 50 bytes.
  const std::string sent =
      "Transcription: 0.00 s of audio \\(16000 Hz, WAV of 50 bytes\\) to custom, model whisper-1";
  struct Case {
    const char* name;
    CannedReply reply;
    // False sends the request to the refused port, where the canned reply plays no part.
    bool reachable;
    std::vector<std::string> lines;  // patterns
  };
  // A result line with the length appears only after success; the two failures end with the HTTP
  // line. The accepted text has 7 + 1 + 6 + 1 + 9 = 24 characters.
  const Case cases[] = {
      {"accepted",
       {200, R"({"text":"Quokkas juggle marmalade"})", "application/json"},
       true,
       {sent, "HTTP POST http://127.0.0.1:[0-9]+/v1/audio/transcriptions: 200 after [0-9]+ ms",
        "Transcription: 24 characters after [0-9]+ ms"}},
      {"rejected key",
       {401, std::string(R"({"error":{"message":"Invalid API Key )") + kFakeKey + R"("}})",
        "application/json"},
       true,
       {sent, "HTTP POST http://127.0.0.1:[0-9]+/v1/audio/transcriptions: 401 after [0-9]+ ms"}},
      {"refused connection",
       {},
       false,
       {sent,
        "HTTP POST http://127.0.0.1:[0-9]+/v1/audio/transcriptions: no reply after [0-9]+ "
        "ms: network error: .+"}},
  };
  for (const Case& c : cases) {
    server.answer_with(c.reply);
    // Created for each case, so the line count below covers this request alone.
    const logging::LineTap log;
    const auto result =
        process_audio(testing::recorded_state({0.5f, -0.25f, 0.75f}, 16000, 1),
                      {kFakeKey, {}, "custom", "whisper-1", {}},
                      testing::local_setup(c.reachable ? server.base_url() : refused));
    EXPECT_EQ(result.has_value(), c.reachable && c.reply.status == 200) << c.name;
    const auto messages = log.messages();
    // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(messages.size(), c.lines.size()) << c.name << "\n" << log.text();
    // MatchesRegex has to match the entire line, so extra text before or after the pattern fails
    // too.
    for (std::size_t i = 0; i < messages.size(); ++i)
      EXPECT_THAT(messages[i], MatchesRegex(c.lines[i])) << c.name;
    // Searches each line for the key and for every word of the transcript, whichever pattern it
    // matched.
    for (const auto& message : messages) {
      EXPECT_EQ(message.find(kFakeKey), std::string::npos) << message;
      for (const char* word : {"Quokkas", "juggle", "marmalade"})
        EXPECT_EQ(message.find(word), std::string::npos) << message;
    }
  }
}

TEST(ProcessAudioCancel, ACancelEndsTheWaitForASilentServerAtOnce) {
  sonorix::testing::SilentListener silent;
  // Keeps the default limits instead of the shortened test ones, so that the cancel and not an
  // early timeout ends the wait.
  auto client = std::make_shared<HttpClient>();
  ProviderSetup setup{.endpoints = {.groq = silent.base_url(),
                                    .openai = silent.base_url(),
                                    .local = silent.base_url()},
                      .client = [client] { return client; }};
  // Read by the cancelling thread while this one writes it. It is declared before that thread and
  // so outlives it.
  std::atomic<bool> done = false;
  // Cancels until the request has ended: a cancel before the transfer began changes nothing.
  std::jthread canceller([&] {
    // The pause between attempts keeps the thread from spinning while the request is under way.
    while (!done) {
      client->cancel_transfers();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const auto result = process_audio(testing::recorded_state({0.5f, -0.5f}, 16000, 1),
                                    {kFakeKey, {}, {}, {}, {}}, setup);
  // Must come before the end of the test: the jthread's destructor waits for the loop, which
  // watches only this flag, not a stop token.
  done = true;
  // A cancel has its own error, distinct from the "Request failed: " messages of a broken
  // connection.
  EXPECT_EQ(result, core::command_error(std::string(kCancelledError)));
}

TEST_F(ProcessAudioTest, LongTakeIsResampledToFitTheUploadLimit) {
  // 290 s at 44.1 kHz would be a 25.6 MB file.
  std::vector<float> take(290 * 44100);
  // A square wave with a period of 100 samples, 441 Hz at this rate. It is loud enough to count as
  // speech and slow enough to survive the lower rate.
  for (std::size_t i = 0; i < take.size(); ++i) take[i] = (i % 100 < 50) ? 0.2f : -0.2f;
  EXPECT_EQ(run({kFakeKey, {}, {}, {}, {}}, testing::recorded_state(std::move(take), 44100, 1)),
            Json("ok"));
  const std::string wav = server.uploads().back().parts[0].content;
  EXPECT_LE(wav.size(), 25'000'000u);
  // 290 * 16000 is 4,640,000 samples, so the file has 9,280,044 bytes. The exact size shows that
  // the length in seconds is kept.
  EXPECT_EQ(wav.size(), 44 + 2 * static_cast<std::size_t>(290 * 16000));
  // Bytes 24 to 27 of the header hold the sample rate, lowest byte first. The explicit length of 4
  // keeps the two zero bytes in the expected string.
  EXPECT_EQ(wav.substr(24, 4), std::string("\x80\x3e\0\0", 4));  // 16000 Hz
}

TEST_F(ProcessAudioTest, SendsAKeptTakeThoughANewerRecordingReplacedTheSamples) {
  // These three samples stand for the newer recording, while the kept take added below has five,
  // so the upload size tells which was sent.
  const audio::AppAudioState state = testing::recorded_state({0.5f, -0.25f, 0.75f}, 16000, 1);
  {
    // The inner scope releases the lock before process_audio needs it.
    auto record = state->lock();
    (*record)->takes[7] = audio::AudioSnapshot{{0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 16000, 1};
  }
  const ProcessAudioArgs args{kFakeKey, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  const auto setup = testing::local_setup(server.base_url());
  // The take is named by text, and "7" finds the entry stored under the number 7.
  ASSERT_TRUE(process_audio(state, args, setup, "7").has_value());
  // 44 bytes of header, then the five samples of the take (not the three of the record).
  EXPECT_EQ(server.uploads().back().parts[0].content.size(), 44u + 5 * 2);
  // An unknown take is an error; the current samples are not sent in its place.
  EXPECT_EQ(process_audio(state, args, setup, "8"),
            core::command_error("This recording is no longer kept"));
}

// Calls the command through the catalog, so the argument names and their order in the upload are
// checked along with the binding.
TEST(ServicesCommands, ProcessAudioIsBoundToTheCatalog) {
  testing::TranscriptionServer server;
  core::CommandCatalog catalog;
  bind_services_commands(catalog, testing::local_setup(server.base_url()));
  core::ManagedState state;
  // The handler looks up the recording in the managed state, so it must be registered before the
  // call.
  state.manage(testing::recorded_state({0.5f, 0.25f}, 16000, 1));
  core::CommandContext context{nullptr, &state, nullptr};
  core::CommandArgs args;
  args.set("apiKey", std::string(kFakeKey));
  args.set("language", std::string("fr"));
  // std::monostate stands for an argument without a value. Every argument is set, and the absent
  // provider takes its default row, which here leads to the test server like the others.
  args.set("provider", std::monostate{});
  args.set("sttModel", std::string("whisper-large-v3"));
  args.set("prompt", std::string("Nguyễn, kubectl"));
  args.set("take", std::monostate{});
  args.set("serverUrl", std::monostate{});
  args.set("plainKeyAllowedFor", std::monostate{});
  args.set("localModel", std::monostate{});
  EXPECT_EQ(catalog.find("process_audio")->handler(args, context), Json("ok"));
  const auto parts = server.uploads().back().parts;
  // Three fixed parts, then the language and the prompt, since both are given.
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[1].content, "whisper-large-v3");
  EXPECT_EQ(parts[3].content, "fr");
  EXPECT_EQ(parts[4].name, "prompt");
  EXPECT_EQ(parts[4].content, "Nguyễn, kubectl");
}

// The custom server's address comes with the call: the compiled-in local row is not used, and a
// key that would go unencrypted to another computer is not sent at all.
TEST(ServicesCommands, ProcessAudioGoesToTheAddressOfTheCall) {
  testing::TranscriptionServer server;
  core::CommandCatalog catalog;
  // An address that does not lead to the test server, so the upload can arrive there only if the
  // call's own address is used.
  bind_services_commands(catalog, testing::local_setup("http://127.0.0.1:9/nothing-here"));
  core::ManagedState state;
  state.manage(testing::recorded_state({0.5f, 0.25f}, 16000, 1));
  core::CommandContext context{nullptr, &state, nullptr};
  core::CommandArgs args;
  for (const char* key : {"language", "prompt", "take", "plainKeyAllowedFor", "localModel"})
    args.set(key, std::monostate{});
  args.set("apiKey", std::string(kFakeKey));
  args.set("provider", std::string("custom"));
  args.set("sttModel", std::string("whisper-small"));
  // The trailing slash is added on purpose: an address ending with one must work as well.
  args.set("serverUrl", server.base_url() + "/");
  EXPECT_EQ(catalog.find("process_audio")->handler(args, context), Json("ok"));
  ASSERT_EQ(server.uploads().size(), 1u);
  EXPECT_EQ(server.uploads().back().parts[1].content, "whisper-small");

  // Plain http to a host that is not this computer, with a key set and no permission in
  // "plainKeyAllowedFor", so the call is refused.
  args.set("serverUrl", std::string("http://speech.invalid:8080/v1"));
  EXPECT_EQ(catalog.find("process_audio")->handler(args, context),
            core::command_error(std::string(kKeyWouldTravelUnencrypted)));
  // Without a scheme the text is not accepted as an address, and the error differs from the one
  // about the key.
  args.set("serverUrl", std::string("speech.invalid:8080"));
  EXPECT_EQ(catalog.find("process_audio")->handler(args, context),
            core::command_error(std::string(kNotAServerAddress)));
  // Still the one upload from the first call: neither refused address led to a request to this
  // server.
  EXPECT_EQ(server.uploads().size(), 1u);
}

}  // namespace
}  // namespace sonorix::services
