/*
 * Feeds PolishStreamReader replies cut into chunks and compares both the pieces it emits and the
 * text it collects. Most checks go through read_in_chunks, which runs a reader from the first
 * chunk to finish(). One mixed reply is cut at many places to show that chunk borders do not
 * affect the result, a table then covers single line rules, and the last test makes the callback
 * fail.
 */
#include "services/polish_stream_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace sonorix::services {
namespace {

// What one reader produced. Comparing the pieces as well as the joined text catches a reader that
// splits or merges events differently yet ends up with the same text.
struct Outcome {
  std::vector<std::string> pieces;
  std::string text;
  bool operator==(const Outcome&) const = default;
};

// Runs a new reader over the chunks in order, and expects every call to succeed. Replies that hold
// no usable content must therefore be passed over without an error.
Outcome read_in_chunks(const std::vector<std::string>& chunks) {
  Outcome outcome;
  PolishStreamReader reader([&outcome](const std::string& piece) {
    outcome.pieces.push_back(piece);
    return std::expected<void, std::string>{};
  });
  for (const std::string& chunk : chunks) EXPECT_TRUE(reader.read_chunk(chunk).has_value());
  // Needed before text() is read: a last line without a line feed, such as the "end" line of
  // kReply, is complete only once the input is known to be over.
  EXPECT_TRUE(reader.finish().has_value());
  outcome.text = reader.text();
  return outcome;
}

// Pastes the content into the JSON as it stands, so the caller must escape it first: the C++
// literal "\\n\\\"q\\\"" becomes \n\"q\" in the JSON and decodes to a line feed followed by "q" in
// quotes.
std::string data_line(const std::string& content, const char* ending = "\n") {
  return R"(data: {"choices":[{"delta":{"content":")" + content + R"("}}]})" + ending;
}

// A reply mixing every line kind a provider sends, multi-byte characters, CR LF and LF endings
// and a last line without a line feed.
const std::string kReply =
    ": keep-alive comment\n"
    "event: message\n" +
    std::string(R"(data: {"choices":[{"delta":{"role":"assistant"}}]})") + "\r\n" +
    data_line("Gr\u00fc\u00df", "\r\n") + data_line(" \u65e5\u672c\U0001F600") +
    "data:{\"skipped\":true}\n\n" + data_line("\\n\\\"q\\\"") + "data: not json\n" +
    R"(data: {"choices":[]})" + "\n" + data_line("end", "");

// Only the four lines with a content string yield a piece. The comment, event, role-only,
// unrelated, non-JSON and empty-choices lines of kReply leave no trace, not even an empty piece.
const Outcome kExpected{{"Gr\u00fc\u00df", " \u65e5\u672c\U0001F600", "\n\"q\"", "end"},
                        "Gr\u00fc\u00df \u65e5\u672c\U0001F600\n\"q\"end"};

TEST(PolishStreamReader, WholeReplyInOneChunk) { EXPECT_EQ(read_in_chunks({kReply}), kExpected); }

TEST(PolishStreamReader, EveryCutIntoTwoOrThreeChunksGivesTheSamePieces) {
  // Both ends are included, so an empty first and an empty last chunk are covered too. Cuts also
  // fall inside multi-byte characters and between CR and LF.
  for (std::size_t first = 0; first <= kReply.size(); ++first) {
    ASSERT_EQ(read_in_chunks({kReply.substr(0, first), kReply.substr(first)}), kExpected)
        << "cut at " << first;
    // Starting at the first cut allows an empty middle chunk. The step of 7 keeps the number of
    // runs down, while the changing start still moves the second cut across all offsets.
    for (std::size_t second = first; second <= kReply.size(); second += 7) {
      ASSERT_EQ(read_in_chunks({kReply.substr(0, first), kReply.substr(first, second - first),
                                kReply.substr(second)}),
                kExpected)
          << "cuts at " << first << " and " << second;
    }
  }
}

TEST(PolishStreamReader, RandomCutsAndSingleBytesGiveTheSamePieces) {
  std::vector<std::string> bytes;
  // One byte per chunk splits each multi-byte character and each CR LF pair.
  for (char c : kReply) bytes.emplace_back(1, c);
  EXPECT_EQ(read_in_chunks(bytes), kExpected);

  // The fixed seed repeats the same cuts on every run with a given standard library, so a reported
  // round can be reproduced.
  std::mt19937 random(20261215);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < kReply.size();) {
      // A size of 0 gives an empty chunk and leaves the position unchanged; the loop goes on until
      // later draws reach the end. substr shortens the last chunk when the draw goes past it.
      const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 12)(random);
      chunks.push_back(kReply.substr(at, size));
      at += size;
    }
    ASSERT_EQ(read_in_chunks(chunks), kExpected) << "round " << round;
  }
}

TEST(PolishStreamReader, LineRules) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    Outcome expected;
  };
  // An empty content string still counts as a piece, unlike a content that is missing, null or a
  // number.
  const std::string role_only = R"(data: {"choices":[{"delta":{"role":"assistant","content":""}}]})"
                                "\n";
  const std::string accent = data_line("\u00e9");
  // The character takes two bytes in UTF-8, so one past its start lies between them.
  const std::size_t inside_accent = accent.find("\u00e9") + 1;
  // In these rows substr(6) drops "data: " from a built line so that another prefix can be put in
  // front. "[DONE]" discards the rest of its own chunk only: with "a", the marker and "ignored" in
  // one chunk and "b" in the next, the result is "ab". A body that is plain JSON instead of a
  // stream gives its message content as a single piece, even when printed over several lines.
  const Case cases[] = {
      {"three chunks",
       {data_line("Hel"), data_line("lo"), data_line(".")},
       {{"Hel", "lo", "."}, "Hello."}},
      {"empty piece is still an event", {role_only + data_line("x")}, {{"", "x"}, "x"}},
      {"no space after data:", {"data:" + data_line("x").substr(6)}, {{"x"}, "x"}},
      {"no space, done without space",
       {"data:" + data_line("x").substr(6) + "data:[DONE]\n" + data_line("y")},
       {{"x"}, "x"}},
      {"upper-case DATA", {"DATA: " + data_line("x").substr(6)}, {{}, ""}},
      {"done ends only this chunk's lines",
       {data_line("a") + "data: [DONE]\n" + data_line("ignored"), data_line("b")},
       {{"a", "b"}, "ab"}},
      {"done with CR LF",
       {"data: [DONE]\r\n" + data_line("ignored"), data_line("b")},
       {{"b"}, "b"}},
      {"done padded is not done", {"data: [DONE] \n" + data_line("a")}, {{"a"}, "a"}},
      {"null, number and missing content",
       {R"(data: {"choices":[{"delta":{"content":null}}]})"
        "\n"
        R"(data: {"choices":[{"delta":{"content":5}}]})"
        "\n"
        R"(data: {"choices":[{"delta":{}}]})"
        "\n"
        R"(data: {"choices":{"delta":{"content":"x"}}})"
        "\n"},
       {{}, ""}},
      {"whitespace around the JSON",
       {"data:   {\"choices\":[{\"delta\":{\"content\":\"w\"}}]}  \n"},
       {{"w"}, "w"}},
      {"ordinary completion is one piece",
       {R"({"choices":[{"message":{"role":"assistant","content":"Hi"}}]})"},
       {{"Hi"}, "Hi"}},
      {"ordinary completion printed over lines, in pieces",
       {"{\n  \"choices\": [\n    {\"message\": {\"content\": \"Hi", " there\"}}\n  ]\n}\n"},
       {{"Hi there"}, "Hi there"}},
      {"ordinary completion without content",
       {R"({"choices":[{"message":{"content":null}}]})"},
       {{}, ""}},
      {"an error object is no text", {R"({"error":{"message":"model not found"}})"}, {{}, ""}},
      {"a stream that carries no content",
       {"data: {\"choices\":[{\"delta\":{}}]}\n\ndata: [DONE]\n"},
       {{}, ""}},
      {"not JSON at all", {"<html>busy</html>\n"}, {{}, ""}},
      {"invalid UTF-8 replaced",
       {data_line("a\xff"
                  "b")},
       {{"a\uFFFD"
         "b"},
        "a\uFFFD"
        "b"}},
      {"character split across chunks",
       {accent.substr(0, inside_accent), accent.substr(inside_accent)},
       {{"\u00e9"}, "\u00e9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_in_chunks(c.chunks), c.expected) << c.name;
}

// An error from the callback ends read_chunk at once, with the callback's description behind a
// fixed prefix.
TEST(PolishStreamReader, EmitFailureStopsWithItsDescription) {
  int calls = 0;
  PolishStreamReader reader([&calls](const std::string&) -> std::expected<void, std::string> {
    ++calls;
    return std::unexpected(std::string("page is gone"));
  });
  // Both events arrive in one chunk, so a call count of 1 shows that the second is not emitted
  // after the first failed.
  const auto read = reader.read_chunk(data_line("a") + data_line("b"));
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), "Failed to emit event: page is gone");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace sonorix::services
