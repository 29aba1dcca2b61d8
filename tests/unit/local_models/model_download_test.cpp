// The download state machine with a scripted server in memory.

#include "local_models/model_download.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "local_models_fixtures.h"

namespace sonorix::local_models {
namespace {

using namespace testing;  // the fixtures
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs the download in the test's own thread against a server in memory and checks four things:
// the state it ends in, the reports, the offsets it asked for and the files it leaves. Bytes
// gather in a .part file beside the target, which gets its final name only after the SHA-1
// matches. The offsets tell a resume from a fresh start, as a request from 0 means that the old
// bytes were given up. Most tests go through the fixture's download(), while those that need
// another stop signal or longer pauses build the job themselves.
constexpr std::size_t kModelBytes = 200'000;

class DownloadTest : public ::testing::Test {
 protected:
  // An empty sha1 stands for the right sum of the content, and no value for free means that the
  // free space is unknown, which does not hold a download back. Each call uses the fixture's one
  // stop signal, so a run after a cancel needs a signal of its own.
  DownloadState download(ScriptedTransfer& transfer,
                         std::optional<std::uint64_t> free = std::nullopt, std::string sha1 = {}) {
    const DownloadJob job{.url = "http://127.0.0.1:1/ggml-test.bin",
                          .target = target(),
                          .sha1 = sha1.empty() ? sha1_of(content_) : sha1,
                          .expected_bytes = content_.size()};
    const DownloadServices services{
        .transfer = transfer, .free_bytes = [free] { return free; }, .report = log_.sink()};
    return run_download(job, services, stop_, quick_retries());
  }

  fs::path target() const { return folder_.path() / "ggml-test.bin"; }
  fs::path part() const { return folder_.path() / "ggml-test.bin.part"; }

  const std::string content_ = random_bytes(kModelBytes);
  ScratchFolder folder_;
  ReportLog log_;
  StopSignal stop_;
};

TEST_F(DownloadTest, DownloadsVerifiesAndRenamesReportingEachStateAndTheProgress) {
  ScriptedTransfer transfer(content_);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(download(transfer), DownloadState::Done);
  const auto elapsed = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(read_file(target()), content_);
  EXPECT_FALSE(fs::exists(part()));
  EXPECT_THAT(transfer.requested_from(), ElementsAre(0u));
  EXPECT_THAT(log_.states(), ElementsAre(DownloadState::Downloading, DownloadState::Verifying,
                                         DownloadState::Done));
  std::uint64_t previous = 0;
  std::size_t progress_reports = 0;
  for (const DownloadReport& report : log_.reports) {
    // The received count may stand still but must not fall, also across the change from
    // downloading to verifying.
    EXPECT_GE(report.received_bytes, previous);
    EXPECT_EQ(report.total_bytes, kModelBytes);
    EXPECT_FALSE(report.error);
    previous = report.received_bytes;
    // The limit below grows with the time taken: a run of 600 ms may give 2 + 600 / 250 = 4 such
    // reports.
    if (report.state == DownloadState::Downloading) ++progress_reports;
  }
  // Progress at most four times a second, besides the first report.
  EXPECT_LE(progress_reports,
            2 + std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 250);
  EXPECT_EQ(log_.last().received_bytes, kModelBytes);
}

TEST_F(DownloadTest, AStalledTransferStillTellsWhatArrivedAndItsSpeedFalls) {
  ScriptedTransfer transfer(content_);
  // The stall begins only when the sent bytes equal stall_after exactly. Pieces of 1000 reach
  // 100'000, while the default 4096 would step from 98,304 to 102,400 and never stall.
  transfer.piece_size = 1000;
  transfer.stall_after = 100'000;
  // Released once reports have told of the 100 kB with a speed that then falls.
  transfer.stalled_until = [&] {
    // The log is locked by hand because the loop reads the reports directly. Calling states() or
    // last() in here would lock the same mutex twice in one thread.
    std::lock_guard lock(log_.mutex);
    double fastest = 0;
    for (const DownloadReport& report : log_.reports) {
      if (report.received_bytes != 100'000) continue;
      // With speeds of 900 and then 700 at 100'000 bytes, fastest is 900 when the second is read,
      // and 700 < 900 ends the stall.
      if (report.bytes_per_second < fastest) return true;
      fastest = std::max(fastest, report.bytes_per_second);
    }
    return false;
  };
  EXPECT_EQ(download(transfer), DownloadState::Done);
  // The transfer goes on after ten seconds in any case, so reaching Done proves nothing about the
  // reports; this flag does.
  EXPECT_FALSE(transfer.stall_gave_up) << "no report told of the bytes before the stall";
}

TEST_F(DownloadTest, ResumesAPartialFileWithARangeRequest) {
  write_file(part(), content_.substr(0, 80'000));
  ScriptedTransfer transfer(content_);
  EXPECT_EQ(download(transfer), DownloadState::Done);
  EXPECT_THAT(transfer.requested_from(), ElementsAre(80'000u));
  // The first report already counts the 80'000 bytes on disk, so the page's progress does not
  // begin at zero.
  EXPECT_EQ(log_.reports.front().received_bytes, 80'000u);
  EXPECT_EQ(read_file(target()), content_);
}

TEST_F(DownloadTest, ResumesADroppedConnectionFromWhatArrived) {
  // drop_after counts the bytes of one reply, not the place in the file. The first reply ends at
  // 50'000, the second request gets nothing, and the third adds 60'000 and ends at 110'000. The
  // fourth is past the script and is served to the end.
  ScriptedTransfer transfer(content_, {{.kind = Answer::Serve, .drop_after = 50'000, .status = 0},
                                       {.kind = Answer::NoAnswer, .drop_after = {}, .status = 0},
                                       {.kind = Answer::Serve, .drop_after = 60'000, .status = 0}});
  EXPECT_EQ(download(transfer), DownloadState::Done);
  EXPECT_THAT(transfer.requested_from(), ElementsAre(0u, 50'000u, 50'000u, 110'000u));
  EXPECT_EQ(read_file(target()), content_);
}

// A partial file that the server's reply does not continue: the download starts over and the
// result is the server's file, not the old bytes with the new ones after them.
TEST_F(DownloadTest, StartsOverWhenTheServerDoesNotResume) {
  struct Case {
    const char* what;
    std::string partial;
    std::vector<Answer> script;
    std::vector<std::uint64_t> requests;
  };
  // A 200 brings the whole file, so one request is enough if its body replaces the old 70'000
  // bytes. After a 416 a second request from 0 is needed. The second case needs no script: its
  // part has 200'004 bytes, and the server answers 416 by itself for an offset beyond its 200'000.
  const std::vector<Case> cases = {
      {"200 instead of 206",
       content_.substr(0, 70'000),
       {{.kind = Answer::IgnoreRange, .drop_after = {}, .status = 0}},
       {70'000}},
      {"416 for a file longer than the model", content_ + "tail", {}, {kModelBytes + 4, 0}},
      {"416 for a garbled partial file",
       random_bytes(1000, 9),
       {{.kind = Answer::RangeNotSatisfiable, .drop_after = {}, .status = 0}},
       {1000, 0}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // The case before left a finished model here; each case has to make its own.
    fs::remove(target());
    write_file(part(), test.partial);
    ScriptedTransfer transfer(content_, test.script);
    EXPECT_EQ(download(transfer), DownloadState::Done);
    EXPECT_EQ(transfer.requested_from(), test.requests);
    EXPECT_EQ(read_file(target()), content_);
  }
}

TEST_F(DownloadTest, AWholePartialFileIsVerifiedWithoutFetchingIt) {
  write_file(part(), content_);
  ScriptedTransfer transfer(content_);
  EXPECT_EQ(download(transfer), DownloadState::Done);
  // The one request starts at the very end and gets a 416 that names a size of 200'000. The part
  // is just as long, so it counts as complete and goes on to the checksum, not back to 0.
  EXPECT_THAT(transfer.requested_from(), ElementsAre(kModelBytes));
  EXPECT_EQ(read_file(target()), content_);
}

TEST_F(DownloadTest, AChecksumMismatchDeletesTheFileAndSaysSo) {
  write_file(part(), content_.substr(0, 1000));
  ScriptedTransfer transfer(content_);
  // Forty zeros have the form of a sum but do not match the content.
  EXPECT_EQ(download(transfer, std::nullopt, std::string(40, '0')), DownloadState::Failed);
  // A kept part would be whole, so the next start would only check it and fail in the same way.
  EXPECT_FALSE(fs::exists(part()));
  EXPECT_FALSE(fs::exists(target()));
  // Failed comes straight after Verifying: a wrong sum is not tried again.
  EXPECT_THAT(log_.states(), ElementsAre(DownloadState::Downloading, DownloadState::Verifying,
                                         DownloadState::Failed));
  EXPECT_THAT(log_.last().error.value_or(""), HasSubstr("checksum"));
  EXPECT_THAT(log_.last().error.value_or(""), HasSubstr("deleted"));
}

TEST_F(DownloadTest, CancelKeepsThePartialFileForALaterResume) {
  ScriptedTransfer transfer(content_);
  transfer.on_piece = [this](std::uint64_t sent) {
    // on_piece runs before a piece is handed over, and the stop is looked at right after it. Ten
    // pieces of 4096 make 40'960, so exactly that much arrives and the eleventh is not sent.
    if (sent >= 40'960) stop_.request();
  };
  EXPECT_EQ(download(transfer), DownloadState::Cancelled);
  EXPECT_EQ(log_.last().state, DownloadState::Cancelled);
  EXPECT_FALSE(fs::exists(target()));
  ASSERT_TRUE(fs::exists(part()));
  EXPECT_EQ(read_file(part()), content_.substr(0, 40'960));

  // The next start carries on from there.
  StopSignal fresh;
  ScriptedTransfer again(content_);
  const DownloadJob job{.url = "http://127.0.0.1:1/ggml-test.bin",
                        .target = target(),
                        .sha1 = sha1_of(content_),
                        .expected_bytes = content_.size()};
  const DownloadServices services{.transfer = again,
                                  .free_bytes = [] { return std::nullopt; },
                                  .report = [](const DownloadReport&) {}};
  EXPECT_EQ(run_download(job, services, fresh, quick_retries()), DownloadState::Done);
  // The new run asks from the length of the part that the cancel left.
  EXPECT_THAT(again.requested_from(), ElementsAre(40'960u));
  EXPECT_EQ(read_file(target()), content_);
}

TEST_F(DownloadTest, ACancelDuringThePauseBeforeARetryEndsAtOnce) {
  // Only the first request fails. If the stop were missed, the run would sleep for an hour and
  // then be served to the end.
  ScriptedTransfer transfer(content_, {{.kind = Answer::NoAnswer, .drop_after = {}, .status = 0}});
  const DownloadJob job{.url = "http://127.0.0.1:1/ggml-test.bin",
                        .target = target(),
                        .sha1 = sha1_of(content_),
                        .expected_bytes = content_.size()};
  const DownloadServices services{
      .transfer = transfer, .free_bytes = [] { return std::nullopt; }, .report = log_.sink()};
  // A pause far longer than any test: only the stop can end it.
  const DownloadSettings slow{
      .retries = 3, .first_pause = std::chrono::hours(1), .longest_pause = std::chrono::hours(1)};
  // Waits for the first report, so the stop does not come before the run has begun. The thread is
  // joined at the end of the test, before the job and the transfer go away.
  std::jthread stopper([this] {
    while (log_.states().empty()) std::this_thread::yield();
    stop_.request();
  });
  EXPECT_EQ(run_download(job, services, stop_, slow), DownloadState::Cancelled);
}

TEST_F(DownloadTest, TooLittleFreeSpaceFailsBeforeStartingAndKeepsWhatWasThere) {
  write_file(part(), content_.substr(0, 50'000));
  ScriptedTransfer transfer(content_);
  // Only the missing bytes need room: 200'000 - 50'000 = 150'000, which is still more than the
  // 100'000 free.
  EXPECT_EQ(download(transfer, /*free=*/100'000), DownloadState::Failed);
  // The space is checked before the server is asked.
  EXPECT_TRUE(transfer.requested_from().empty());
  EXPECT_THAT(log_.last().error.value_or(""), HasSubstr("not enough free disk space"));
  EXPECT_EQ(read_file(part()), content_.substr(0, 50'000));
}

TEST_F(DownloadTest, AFullDiskWhileWritingFailsWithASentenceThatSaysSo) {
  // Every write to /dev/full fails with ENOSPC, as on a full file system.
  fs::create_symlink("/dev/full", part());
  ScriptedTransfer transfer(content_);
  EXPECT_EQ(download(transfer), DownloadState::Failed);
  EXPECT_THAT(log_.last().error.value_or(""), HasSubstr("The disk is full"));
  // Looks at the link itself and not at what it points to: a failed write leaves the part in
  // place.
  EXPECT_TRUE(fs::is_symlink(part()));
  EXPECT_FALSE(fs::exists(target()));
}

TEST_F(DownloadTest, GivesUpAfterTheRetriesAndKeepsWhatArrived) {
  // One reply with 30'000 bytes, then more failures than the retries can use up, so the run never
  // gets past the script to a normal answer.
  std::vector<Answer> script = {{.kind = Answer::Serve, .drop_after = 30'000, .status = 0}};
  for (int i = 0; i < 10; ++i)
    script.push_back({.kind = Answer::NoAnswer, .drop_after = {}, .status = 0});
  ScriptedTransfer transfer(content_, script);
  EXPECT_EQ(download(transfer), DownloadState::Failed);
  // The first request and three retries make four.
  EXPECT_EQ(transfer.requested_from().size(), 1u + quick_retries().retries);
  EXPECT_THAT(log_.last().error.value_or(""), HasSubstr("Connection refused"));
  EXPECT_THAT(log_.last().error.value_or(""), HasSubstr("resume"));
  // What arrived stays on disk, as the error text promises when it speaks of a resume.
  EXPECT_EQ(fs::file_size(part()), 30'000u);
}

TEST_F(DownloadTest, AnErrorReplyFailsAtOnceOrIsTriedAgainWhenPassing) {
  struct Case {
    long status;
    DownloadState end;
    std::size_t requests;
  };
  // 404 and 403 end the run after one request. 503 and 429 may pass, so a second request is made,
  // which is past the script and gets the model. The short body of the error reply must not land
  // in the part, or the sum would be wrong and the run would not end in Done.
  for (const Case& test : {Case{404, DownloadState::Failed, 1}, Case{403, DownloadState::Failed, 1},
                           Case{503, DownloadState::Done, 2}, Case{429, DownloadState::Done, 2}}) {
    SCOPED_TRACE(test.status);
    fs::remove(target());
    ScriptedTransfer transfer(content_,
                              {{.kind = Answer::Status, .drop_after = {}, .status = test.status}});
    EXPECT_EQ(download(transfer), test.end);
    EXPECT_EQ(transfer.requested_from().size(), test.requests);
    if (test.end == DownloadState::Failed) {
      // The error text names the status, so the user can tell the refusals apart.
      EXPECT_THAT(log_.last().error.value_or(""), HasSubstr(std::to_string(test.status)));
    }
    // Only a finished download must leave no part; after a failure one may remain.
    EXPECT_FALSE(fs::exists(part()) && test.end == DownloadState::Done);
  }
}

}  // namespace
}  // namespace sonorix::local_models
