// The pieces a download is made of: the SHA-1, the Content-Range header, the speed and the
// estimate of what a dictation costs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "local_engine/thread_count.h"
#include "local_models/content_range.h"
#include "local_models/dictation_cost.h"
#include "local_models/sha1.h"
#include "local_models/transfer_rate.h"

namespace sonorix::local_models {
namespace {

using namespace std::chrono_literals;

TEST(Sha1, MatchesTheStandardsVectorsWhateverThePieces) {
  struct Case {
    std::string input;
    const char* digest;
  };
  // The third input is 56 bytes long. With the padding byte and the 8-byte length that makes 65,
  // one more than a block, so the padding has to spill into a second block.
  const std::vector<Case> cases = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1'000'000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.input.substr(0, 60));
    // SHA-1 works on blocks of 64 bytes. Pieces of 63 and 64 fall just short of a block and
    // exactly on it, 1000 spans several with a rest, and the size plus one feeds the input in one
    // go.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{64},
                                    std::size_t{1000}, test.input.size() + 1}) {
      Sha1 sum;
      for (std::size_t at = 0; at < test.input.size(); at += piece)
        sum.update(std::string_view(test.input).substr(at, piece));
      EXPECT_EQ(sum.hex_digest(), test.digest) << "pieces of " << piece;
    }
  }
  // After a digest was taken, reset() must leave no trace of the earlier input: "abc" gives the
  // same digest as in the table.
  Sha1 reused;
  reused.update("something else");
  reused.hex_digest();
  reused.reset();
  reused.update("abc");
  EXPECT_EQ(reused.hex_digest(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(ContentRange, ReadsTheFirstByteAndTheTotal) {
  struct Case {
    const char* header;
    std::optional<std::uint64_t> first;
    std::optional<std::uint64_t> total;
  };
  // The two numbers are read independently. A reversed range such as 200-100/1000 or an unreadable
  // first byte loses the first number but keeps the total, and a star stands for an unknown value.
  // A different unit or a missing slash gives neither.
  const std::vector<Case> cases = {
      {"bytes 100-199/1000", 100, 1000},          {"bytes 0-487601966/487601967", 0, 487601967},
      {"bytes */1000", std::nullopt, 1000},       {"bytes 100-199/*", 100, std::nullopt},
      {"bytes 200-100/1000", std::nullopt, 1000}, {"items 1-2/3", std::nullopt, std::nullopt},
      {"bytes 1-2", std::nullopt, std::nullopt},  {"", std::nullopt, std::nullopt},
      {"bytes x-2/3", std::nullopt, 3},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.header);
    const ContentRange range = parse_content_range(test.header);
    EXPECT_EQ(range.first, test.first);
    EXPECT_EQ(range.total, test.total);
  }
}

TEST(TransferRate, ReportsAtMostFourTimesASecondWithASmoothedSpeed) {
  // The test passes the time in by hand, so it needs no sleeping and does not depend on the
  // machine's speed.
  const auto start = TransferRate::Clock::time_point{};
  TransferRate rate(start);
  // Nothing has been received yet, so there is no speed to estimate from.
  EXPECT_FALSE(rate.seconds_left(1000));
  int reports = 0;
  // 1 MB/s in pieces every 10 ms for four seconds.
  for (int tick = 1; tick <= 400; ++tick) {
    const auto now = start + tick * 10ms;
    rate.add(10'000, now);
    if (rate.report_due(now)) ++reports;
  }
  // Four seconds at four reports each make 16.
  EXPECT_EQ(reports, 16);
  EXPECT_NEAR(rate.bytes_per_second(), 1e6, 1e3);
  EXPECT_NEAR(rate.seconds_left(5'000'000).value_or(0), 5.0, 0.01);

  // The speed halves: the estimate follows within a few seconds, not at once.
  for (int tick = 401; tick <= 425; ++tick) rate.add(5'000, start + tick * 10ms);
  // Only 25 ticks, a quarter of a second, have passed at 0.5 MB/s, so the smoothed speed must
  // still lie above 0.6 MB/s.
  EXPECT_GT(rate.bytes_per_second(), 0.6e6);
  for (int tick = 426; tick <= 1000; ++tick) rate.add(5'000, start + tick * 10ms);
  // Another 5.75 seconds later the old speed has faded, and the estimate is within 2% of the new
  // one.
  EXPECT_NEAR(rate.bytes_per_second(), 0.5e6, 0.01e6);
}

TEST(DictationCost, FollowsTheMeasuredCostsAndTheEnginesThreads) {
  // The thread count follows the machine up to a limit of 4.
  EXPECT_EQ(local_engine::whisper_threads(2), 2);
  EXPECT_EQ(local_engine::whisper_threads(16), 4);
  EXPECT_EQ(local_engine::whisper_threads(0), 4);  // unknown
  struct Case {
    const char* size;
    unsigned threads;
    double seconds;
  };
  for (const Case& test : {Case{"tiny", 2, 1.0}, Case{"tiny", 4, 0.9}, Case{"base", 2, 2.2},
                           Case{"base", 4, 1.4}, Case{"small", 2, 6.5}, Case{"small", 4, 4.8}}) {
    SCOPED_TRACE(std::string(test.size) + " on " + std::to_string(test.threads));
    // A missing estimate becomes 0, which matches no expected value and fails the check.
    EXPECT_DOUBLE_EQ(seconds_per_dictation(test.size, test.threads).value_or(0), test.seconds);
  }
  for (const char* size : {"tiny", "base", "small"}) {
    SCOPED_TRACE(size);
    // Starts higher than any real cost so that the first round passes. From there on, more threads
    // may leave the estimate equal but never raise it.
    double previous = 1e9;
    for (unsigned threads = 1; threads <= 8; ++threads) {
      const double seconds = seconds_per_dictation(size, threads).value_or(0);
      EXPECT_GT(seconds, 0);
      EXPECT_LE(seconds, previous);
      previous = seconds;
    }
  }
  // On the same number of threads a larger model must not come out cheaper.
  EXPECT_LE(*seconds_per_dictation("tiny", 8), *seconds_per_dictation("base", 8));
  EXPECT_LT(*seconds_per_dictation("base", 8), *seconds_per_dictation("small", 8));
  // A size without measured costs gives no estimate instead of a guess.
  EXPECT_FALSE(seconds_per_dictation("large", 4));
}

}  // namespace
}  // namespace sonorix::local_models
