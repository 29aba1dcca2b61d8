// The log lines of the network steps never carry a key, wherever a key turns up in what they are
// given: a model or preset field a user pasted the key into, a URL with credentials, a
// transport error that repeats the Authorization header.

#include "services/step_lines.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace sonorix::services {
namespace {

using namespace std::chrono_literals;

// Starts with "sk-", the prefix that the first test searches for in every line.
constexpr const char* kKey = "sk-test-LOG-4242";

// Puts the same name in both model fields, so a key pasted there reaches the transcription line
// and the polish line alike. The client can stay null because building a line sends nothing.
ProviderConfig config_with(std::string model) {
  return {.base_url = "http://127.0.0.1:11434/v1",
          .api_key = kKey,
          .stt_model = model,
          .chat_model = model,
          .client = nullptr};
}

TEST(StepLines, NoLineCarriesTheKeyWhereverItTurnsUp) {
  // Each line is built by a function, so the rows can prepare their own configuration and the loop
  // calls them all in the same way.
  struct Case {
    const char* name;
    std::function<std::string()> line;
    std::string expected;
  };
  const std::string key = kKey;
  // Durations come from the sample count and rate: 40000 / 16000 gives 2.50 s. An absent provider
  // is logged as groq, and an absent intensity is left out. Text is counted in characters, not
  // bytes, so "Grüße" is 5 although it takes 7 bytes in UTF-8.
  const Case cases[] = {
      {"transcription request",
       [] {
         return transcription_request_line("groq", config_with("whisper-1"), 80044, 40000, 16000);
       },
       "Transcription: 2.50 s of audio (16000 Hz, WAV of 80044 bytes) to groq, model whisper-1"},
      {"the key pasted into the model field",
       [&] { return transcription_request_line(std::nullopt, config_with(key), 44, 0, 16000); },
       "Transcription: 0.00 s of audio (16000 Hz, WAV of 44 bytes) to groq, model [hidden]"},
      {"polish request, the key pasted into the preset",
       [&] { return polish_request_line("custom", config_with("llama"), "Grüße", key, 3); },
       "Polish: 5 characters to custom, model llama, preset [hidden], intensity 3"},
      {"a key of another shape only known from the config",
       [] {
         ProviderConfig config = config_with("m");
         // This value lacks the "sk-" prefix, so it can be hidden only by comparing with the key
         // in the configuration.
         config.api_key = "hunter2hunter2";
         return polish_request_line("openai", config, "x", "hunter2hunter2", std::nullopt);
       },
       "Polish: 1 character to openai, model m, preset [hidden]"},
      {"HTTP with credentials, query and fragment in the URL",
       [&] {
         // User info, query and fragment are all dropped from the logged address, leaving scheme,
         // host and path.
         return http_exchange_line("POST",
                                   "https://user:" + key + "@example.com/v1/chat?key=" + key + "#x",
                                   {.status = 401, .failure = std::nullopt}, 12ms, "Bearer " + key);
       },
       "HTTP POST https://example.com/v1/chat: 401 after 12 ms"},
      {"HTTP failure that repeats the header",
       [&] {
         return http_exchange_line(
             "GET", "http://127.0.0.1:9/v1/models",
             {.status = 0, .failure = "network error: bad header Bearer " + key}, 3ms,
             "Bearer " + key);
       },
       "HTTP GET http://127.0.0.1:9/v1/models: no reply after 3 ms: network error: bad header "
       "Bearer [hidden]"},
      {"HTTP failure with a token that is not key-shaped",
       [] {
         // The token is recognised only because it equals the one in the Authorization value
         // passed as the last argument.
         return http_exchange_line("POST", "http://127.0.0.1:9/v1/audio/transcriptions",
                                   {.status = 0, .failure = "echo: plain-token-1234"}, 3ms,
                                   "Bearer plain-token-1234");
       },
       "HTTP POST http://127.0.0.1:9/v1/audio/transcriptions: no reply after 3 ms: echo: [hidden]"},
  };
  for (const Case& c : cases) {
    const std::string line = c.line();
    EXPECT_EQ(line, c.expected) << c.name;
    // Holds independently of the row's expected text, so a row written with a key in it by mistake
    // would still fail.
    EXPECT_EQ(line.find("sk-"), std::string::npos) << c.name;
  }
}

// The result lines receive the full text but print only its length, so no words reach the log. An
// empty text gets its own wording instead of "0 characters".
TEST(StepLines, ResultsGiveLengthsAndTimesAndSayWhenTheReplyWasEmpty) {
  EXPECT_EQ(transcription_result_line("Quokkas juggle", 690ms),
            "Transcription: 14 characters after 690 ms");
  EXPECT_EQ(transcription_result_line("", 690ms),
            "Transcription: the reply had no text after 690 ms");
  EXPECT_EQ(polish_result_line("Hello, world!", 1520ms), "Polish: 13 characters after 1520 ms");
  EXPECT_EQ(polish_result_line("", 300ms), "Polish: the reply had no text after 300 ms");
}

}  // namespace
}  // namespace sonorix::services
