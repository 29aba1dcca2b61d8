// "polish_text" against a real streaming chat server on the loopback interface.

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/command_catalog.h"
#include "core/event_names.h"
#include "services/polish_text.h"
#include "services/services_commands.h"
#include "services_fixtures.h"
#include "support/http_silent_listener.h"
#include "support/http_test_server.h"

namespace sonorix::services {
namespace {

using testing::kFakeKey;

struct ChatReply {
  int status = 200;
  std::vector<std::string> chunks;  // written one by one, with a flush between them
  std::string content_type = "text/event-stream";
  bool cut_after_chunks = false;  // close the connection without ending the body
};

struct ReceivedChat {
  std::string authorization;
  std::string content_type;
  std::string body;
};

class ChatServer {
 public:
  void answer_with(ChatReply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
  }
  std::vector<ReceivedChat> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::string base_url() const { return server_.base_url(); }

 private:
  void handle(const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    requests_.push_back({request.get_header_value("Authorization"),
                         request.get_header_value("Content-Type"), request.body});
    response.status = reply_.status;
    if (reply_.status < 200 || reply_.status > 299) {
      std::string body;
      for (const std::string& chunk : reply_.chunks) body += chunk;
      response.set_content(body, reply_.content_type.c_str());
      return;
    }
    response.set_chunked_content_provider(reply_.content_type.c_str(),
                                          [reply = reply_](std::size_t, httplib::DataSink& sink) {
                                            for (const std::string& chunk : reply.chunks)
                                              sink.write(chunk.data(), chunk.size());
                                            if (reply.cut_after_chunks) return false;
                                            sink.done();
                                            return true;
                                          });
  }

  mutable std::mutex mutex_;
  ChatReply reply_;
  std::vector<ReceivedChat> requests_;
  sonorix::testing::LocalHttpServer server_{[this](httplib::Server& server) {
    server.Post("/v1/chat/completions",
                [this](const httplib::Request& request, httplib::Response& response) {
                  handle(request, response);
                });
  }};
};

std::string data_line(const std::string& content, const char* ending = "\n") {
  return R"(data: {"choices":[{"delta":{"content":")" + content + R"("}}]})" + ending;
}

class PolishTextTest : public ::testing::Test {
 protected:
  core::CommandResult run(const PolishTextArgs& args) {
    return polish_text(args, &events, testing::local_setup(server.base_url()));
  }
  core::CommandResult run_with(ChatReply reply) {
    server.answer_with(std::move(reply));
    return run({"hello there", kFakeKey, "en", "groq", std::nullopt, 40, std::nullopt});
  }
  std::vector<std::string> pieces() const {
    std::vector<std::string> out;
    for (const auto& [name, payload] : events.events()) {
      EXPECT_EQ(name, core::events::kPolishEvent);
      out.push_back(payload.get<std::string>());
    }
    return out;
  }

  ChatServer server;
  testing::RecordingEventSink events;
};

TEST_F(PolishTextTest, SendsACompactSortedStreamingRequest) {
  server.answer_with({200, {data_line("ok")}});
  ASSERT_EQ(run({"say \"hi\"\n", kFakeKey, "fr", "Custom", "Casual", 20, std::nullopt}),
            Json("ok"));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].authorization, std::string("Bearer ") + kFakeKey);
  EXPECT_EQ(requests[0].content_type, "application/json");
  const std::string instructions =
      "Rewrite in a casual, conversational tone. Keep it natural and friendly. Make minimal "
      "changes. Preserve the original wording and style. Output in French.";
  EXPECT_EQ(
      requests[0].body,
      R"({"messages":[{"content":"You are a helpful assistant that improves text. )" +
          instructions + R"(","role":"system"},{"content":")" + instructions +
          R"( Output ONLY the corrected text. Do not add any explanations or quotes.\n\nText: say \"hi\"\n","role":"user"}],"model":"llama3","stream":true})");

  // An empty text still sends a request; the default row's model is used.
  server.answer_with({200, {}});
  EXPECT_EQ(
      run({"", kFakeKey, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
      Json(""));
  const Json sent = Json::parse(server.requests().back().body);
  EXPECT_EQ(sent["model"], "llama-3.1-8b-instant");
  EXPECT_TRUE(sent["messages"][1]["content"].get<std::string>().ends_with("Text: "));
}

TEST_F(PolishTextTest, StreamsPiecesInReplyOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> pieces;
    const char* text;
  };
  const std::string split = data_line("caf\u00e9!");
  const std::size_t inside = split.find("\u00e9") + 1;
  const Case cases[] = {
      {"three chunks",
       {data_line("Hel"), data_line("lo"), data_line(".") + "data: [DONE]\n"},
       {"Hel", "lo", "."},
       "Hello."},
      {"CR LF",
       {data_line("a", "\r\n") + data_line("b", "\r\n") + "data: [DONE]\r\n"},
       {"a", "b"},
       "ab"},
      {"comments, events and data: without the space",
       {": ping\n", "event: delta\n" + data_line("x"), "data:" + data_line("y").substr(6)},
       {"x", "y"},
       "xy"},
      {"role-only first delta",
       {R"(data: {"choices":[{"delta":{"role":"assistant","content":""}}]})"
        "\n",
        data_line("z")},
       {"", "z"},
       "z"},
      {"line split inside a character",
       {split.substr(0, inside), split.substr(inside)},
       {"caf\u00e9!"},
       "caf\u00e9!"},
      {"last line without a line feed",
       {data_line("one"), data_line("two", "")},
       {"one", "two"},
       "onetwo"},
      {"ordinary completion, as one piece",
       {R"({"choices":[{"message":{"role":"assistant","content":"Hello"}}]})"},
       {"Hello"},
       "Hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = pieces().size();
    EXPECT_EQ(run_with({200, c.chunks}), Json(c.text));
    const auto all = pieces();
    EXPECT_EQ(
        std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
        c.pieces);
  }
}

TEST_F(PolishTextTest, FailuresDropThePartialText) {
  EXPECT_EQ(
      run_with(
          {429, {R"({"error":{"message":"Rate limit reached for model"}})"}, "application/json"}),
      core::command_error(R"(API Error: {"error":{"message":"Rate limit reached for model"}})"));
  EXPECT_EQ(run_with({401, {}, "application/json"}), core::command_error("API Error: "));
  EXPECT_EQ(run_with({500, {"d\xe9j\xe0 vu"}, "text/plain; charset=iso-8859-1"}),
            core::command_error("API Error: d\u00e9j\u00e0 vu"));
  EXPECT_TRUE(pieces().empty());

  const auto cut = run_with({200, {data_line("kept"), "data: {\"choi"}, "text/event-stream", true});
  ASSERT_FALSE(cut.has_value());
  EXPECT_TRUE(cut.error().starts_with("Stream error: ")) << cut.error();
  EXPECT_EQ(pieces(), std::vector<std::string>{"kept"});  // already delivered stays delivered
}

TEST_F(PolishTextTest, EventHostFailureEndsTheCall) {
  struct BrokenSink : core::EventSink {
    void emit(std::string_view, const Json&) override { throw std::runtime_error("page closed"); }
  } broken;
  server.answer_with({200, {data_line("a")}});
  EXPECT_EQ(polish_text({"t", kFakeKey, {}, {}, {}, {}, {}}, &broken,
                        testing::local_setup(server.base_url())),
            core::command_error("Failed to emit event: page closed"));
}

TEST(PolishTextTransport, FailuresBeforeAReplyReadAsRequestFailed) {
  testing::RecordingEventSink events;
  sonorix::testing::SilentListener silent;
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(sonorix::testing::refused_port()) + "/v1";
  for (const std::string& base_url : {refused, silent.base_url()}) {
    const auto result =
        polish_text({"t", kFakeKey, {}, {}, {}, {}, {}}, &events, testing::local_setup(base_url));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("Request failed: network error: ")) << result.error();
    EXPECT_EQ(result.error().find(kFakeKey), std::string::npos);
  }
  ChatServer server;
  const auto result = polish_text({"t", "sk-test-FAKE\n0000", {}, {}, {}, {}, {}}, &events,
                                  testing::local_setup(server.base_url()));
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("Request failed: ")) << result.error();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(events.events().empty());
}

TEST(ServicesCommands, PolishTextIsBoundToTheCatalog) {
  ChatServer server;
  server.answer_with({200, {data_line("Hi"), data_line("!")}});
  core::CommandCatalog catalog;
  bind_services_commands(catalog, testing::local_setup(server.base_url()));
  testing::RecordingEventSink events;
  core::CommandContext context{&events, nullptr, nullptr};
  core::CommandArgs args;
  args.set("text", std::string("hi"));
  args.set("apiKey", std::string(kFakeKey));
  args.set("language", std::string("de"));
  args.set("provider", std::string("OpenAI"));
  args.set("preset", std::string("Technical"));
  args.set("intensity", std::uint8_t{90});
  args.set("vocabulary", std::string("kubectl, Sonorix"));
  for (const char* key : {"serverUrl", "plainKeyAllowedFor", "polishModel"})
    args.set(key, std::monostate{});
  EXPECT_EQ(catalog.find("polish_text")->handler(args, context), Json("Hi!"));
  EXPECT_EQ(events.events().size(), 2u);
  const Json sent = Json::parse(server.requests().back().body);
  EXPECT_EQ(sent["model"], "gpt-4o-mini");
  EXPECT_EQ(sent["messages"][0]["content"],
            "You are a helpful assistant that improves text. Preserve technical terms and "
            "jargon. Focus on precision and clarity. Feel free to restructure sentences for "
            "maximum clarity and flow. Output in German. Keep these terms exactly as written: "
            "kubectl, Sonorix.");
}

TEST(ServicesCommands, PolishUnderTheCustomServerUsesItsAddressAndChatModel) {
  ChatServer server;
  server.answer_with({200, {data_line("Hi")}});
  core::CommandCatalog catalog;
  bind_services_commands(catalog, testing::local_setup("http://127.0.0.1:9/nothing-here"));
  testing::RecordingEventSink events;
  core::CommandContext context{&events, nullptr, nullptr};
  core::CommandArgs args;
  for (const char* key : {"language", "preset", "vocabulary", "plainKeyAllowedFor"})
    args.set(key, std::monostate{});
  args.set("intensity", std::monostate{});
  args.set("text", std::string("hi"));
  args.set("apiKey", std::string(kFakeKey));
  args.set("provider", std::string("custom"));
  args.set("serverUrl", server.base_url());
  args.set("polishModel", std::string("qwen2.5"));
  EXPECT_EQ(catalog.find("polish_text")->handler(args, context), Json("Hi"));
  EXPECT_EQ(Json::parse(server.requests().back().body)["model"], "qwen2.5");
}

}  // namespace
}  // namespace sonorix::services
