/*
 * Runs one download from its .part file to the finished model, on the caller's thread. `run` opens
 * and hashes what an earlier download left, then calls `request` in a loop that retries, starts
 * over or ends, and finally `verify` compares the checksum and renames the file. The .part file,
 * the running hash and the known total describe the same bytes and must change together. Each way
 * out reports its final state once before it returns.
 */
#include "local_models/model_download.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>

#include "local_models/content_range.h"
#include "local_models/part_file.h"
#include "local_models/sha1.h"
#include "local_models/transfer_rate.h"

namespace sonorix::local_models {
namespace {

// The suffix goes after the whole name, as in "ggml-base.en.bin.part", so the file lies beside its
// target and the last step is a rename within one folder.
std::filesystem::path part_path_of(const std::filesystem::path& target) {
  return target.string() + ".part";
}

// Counts in units of 1000000 bytes and rounds up: 78643200 bytes, the documented size of the tiny
// model, become "79 MB".
std::string megabytes(std::uint64_t bytes) {
  const double value = static_cast<double>(bytes) / 1e6;
  return std::to_string(static_cast<std::uint64_t>(std::ceil(value))) + " MB";
}

// `needed` is what is still to come, not the size of the whole model.
std::string not_enough_space(std::uint64_t needed, std::uint64_t free) {
  return "There is not enough free disk space for this model: it needs " + megabytes(needed) +
         " more and " + megabytes(free) + " are free. Free some space and try again.";
}

constexpr const char* kChecksumMismatch =
    "The downloaded file did not match the model's published checksum, so it was deleted. "
    "Try the download again.";

// What one request came to.
struct Attempt {
  // Complete means that all bytes are there, not that the checksum was compared. StartOver means
  // that the .part file and the server's answer do not fit together. After Ended the caller must
  // only return the state, since a second report would tell the page twice.
  enum Kind { Complete, StartOver, Retry, Ended } kind;
  std::string problem;    // for Retry: why the transfer stopped
  DownloadState ended{};  // for Ended: the final state, already reported
};

// Serves a single download and keeps references to its arguments, so those must outlive it.
class Download {
 public:
  Download(const DownloadJob& job, const DownloadServices& services, StopSignal& stop,
           const DownloadSettings& settings)
      : job_(job), services_(services), stop_(stop), settings_(settings) {}

  DownloadState run() {
    auto opened = PartFile::open(part_path_of(job_.target));
    if (!opened) return fail(opened.error());
    part_.emplace(std::move(*opened));
    // Sent before the hashing, which reads the whole .part file, so the page sees the bytes
    // already there without waiting for it.
    report(DownloadState::Downloading);
    if (auto hashed = hash_what_arrived(); !hashed) {
      if (auto cleared = start_over(); !cleared) return fail(cleared.error());
    }
    // The documented size is approximate and the .part file can be larger; the test keeps the
    // unsigned subtraction from wrapping. With 148897792 expected and 100000000 there, 48897792
    // are left.
    const std::uint64_t left =
        job_.expected_bytes > part_->size() ? job_.expected_bytes - part_->size() : 0;
    // When the free space cannot be told, the download goes ahead.
    if (const auto free = services_.free_bytes(); free && *free < left)
      return fail(not_enough_space(left, *free));

    // `failures` counts failures in a row and begins anew after progress; `restarts` covers the
    // whole run.
    int failures = 0;
    int restarts = 0;
    for (;;) {
      if (stop_.requested()) return cancelled();
      const std::uint64_t before = part_->size();
      Attempt attempt = request();
      if (attempt.kind == Attempt::Ended) return attempt.ended;
      if (attempt.kind == Attempt::Complete) break;
      if (attempt.kind == Attempt::StartOver) {
        // Three fresh starts are allowed and the fourth ends the download, so a server with
        // changing answers cannot keep the loop going. A fresh start is made without a pause.
        if (++restarts > 3)
          return fail(
              "The download server does not send the model file consistently. Try again later.");
        if (auto cleared = start_over(); !cleared) return fail(cleared.error());
        continue;
      }
      // An attempt that brought bytes and then broke off still counts as the first failure of a
      // new row.
      if (part_->size() > before) failures = 0;
      if (++failures > settings_.retries)
        return fail("The download stopped: " + attempt.problem +
                    ". Download the model again to resume where it stopped.");
      // With the default settings the pauses are 500, 1000, 2000, 4000 and 8000 ms, and the sixth
      // failure in a row gives up. The limit of 16 keeps the shift within an int when more retries
      // are set.
      const auto pause = std::min(settings_.first_pause * (1 << std::min(failures - 1, 16)),
                                  settings_.longest_pause);
      if (!stop_.pause(pause)) return cancelled();
    }
    return verify();
  }

 private:
  // Makes one request from the current end of the .part file. The callbacks only note what
  // happened; the code after the transfer turns these notes into one Attempt.
  Attempt request() {
    const std::uint64_t from = part_->size();
    long status = 0;
    bool accepted = false;
    bool restart = false;
    bool complete = false;
    std::optional<std::string> problem;
    const services::ResponseHandler handler{
        .on_head =
            [&](const services::ResponseHead& head) {
              // Each head is judged afresh, so acceptance of an earlier one does not carry over.
              status = head.status;
              accepted = false;
              if (status == 206) {
                const ContentRange range = parse_content_range(head.content_range);
                // The bytes are appended, so the range must begin exactly where the file ends:
                // with 1000 bytes there, only a range whose first byte is 1000 fits. A partial
                // reply to a request from 0 is not taken either.
                if (from == 0 || range.first != from) {
                  restart = true;
                  return;
                }
                if (range.total) total_ = range.total;
                accepted = true;
              } else if (status == 200) {
                // The server sends the whole file, not the rest: start over with it.
                if (from > 0) {
                  if (auto cleared = start_over(); !cleared) {
                    problem = cleared.error();
                    return;
                  }
                }
                total_ = head.content_length;
                accepted = true;
              } else if (status == 416) {
                // The server has nothing from this offset on. If its total equals what is there,
                // say 500 of 500, the file is whole and only the check remains; otherwise the
                // .part file does not belong to this file.
                const ContentRange range = parse_content_range(head.content_range);
                complete = from > 0 && range.total == from;
                restart = !complete;
                if (complete) total_ = from;
              }
              // Checks the space again, now with the server's total and with the file's size after
              // a possible fresh start.
              if (accepted && total_ && *total_ > part_->size()) {
                const std::uint64_t left = *total_ - part_->size();
                if (const auto free = services_.free_bytes(); free && *free < left) {
                  problem = not_enough_space(left, *free);
                  accepted = false;
                }
              }
            },
        .on_data =
            [&](std::string_view piece) {
              if (stop_.requested() || problem || restart) return false;
              if (!accepted) return true;  // the body of a reply that is not the file
              // A piece that would pass the total is not written at all; the file no longer
              // matches what the server announced.
              if (total_ && part_->size() + piece.size() > *total_) {
                restart = true;
                return false;
              }
              // The piece is hashed only after it was written, so the hash covers exactly the
              // bytes in the file and carries over to the next attempt without reading them again.
              if (auto written = part_->append(piece); !written) {
                problem = written.error();
                return false;
              }
              hash_.update(piece);
              const auto now = TransferRate::Clock::now();
              rate_.add(piece.size(), now);
              if (rate_.report_due(now)) report(DownloadState::Downloading);
              return true;
            }};
    // While no byte arrives the last count is told and the speed falls.
    const auto tick = [&] {
      if (!accepted) return;
      const auto now = TransferRate::Clock::now();
      rate_.add(0, now);
      if (rate_.report_due(now)) report(DownloadState::Downloading);
    };
    std::expected<void, services::HttpFailure> sent;
    // An exception ends the download for good, unlike a failure that the transfer returns, which
    // may be tried again.
    try {
      sent = services_.transfer.get(job_.url, from, stop_.flag(), handler, tick);
    } catch (const std::exception& error) {
      return ended(fail("The model could not be downloaded: " + std::string(error.what()) + "."));
    }
    // The order decides. A stop comes first because it can also look like a broken transfer. A
    // local problem comes before the status, which may well be 200. `complete` must come before
    // the status checks, where 416 would count as a refusal.
    if (stop_.requested()) return ended(cancelled());
    if (problem) return ended(fail(*problem));
    if (complete) return {Attempt::Complete, {}, {}};
    if (restart) return {Attempt::StartOver, {}, {}};
    if (status == 200 || status == 206) {
      if (!sent) return {Attempt::Retry, sent.error().description, {}};
      // Without a total, a transfer that ended without error counts as the whole file, and the
      // checksum decides whether it is.
      if (!total_) total_ = part_->size();
      if (part_->size() == *total_) return {Attempt::Complete, {}, {}};
      return {Attempt::Retry, "the connection closed before the end of the file", {}};
    }
    if (status == 0) return {Attempt::Retry, sent ? "no answer" : sent.error().description, {}};
    // These answers may pass with time, so they are tried again; others, such as 404, end the
    // download.
    if (status == 408 || status == 429 || status >= 500)
      return {Attempt::Retry, "the server answered " + std::to_string(status), {}};
    return ended(fail("The model could not be downloaded: the server answered " +
                      std::to_string(status) + "."));
  }

  DownloadState verify() {
    report(DownloadState::Verifying);
    const std::filesystem::path part_path = part_path_of(job_.target);
    if (auto finished = part_->finish(); !finished) return fail(finished.error());
    // Closes the file before it is removed or renamed. From here on `report` takes the received
    // bytes from the total.
    part_.reset();
    // The hash was built up as the bytes came in, so the file is not read again here.
    if (hash_.hex_digest() != job_.sha1) {
      std::error_code ignored;
      // If the removal fails, the user still gets the checksum message.
      std::filesystem::remove(part_path, ignored);
      return fail(kChecksumMismatch);
    }
    // The target name appears only after the checksum matched, so a file under that name is never
    // a half-finished download.
    if (auto renamed = rename_durably(part_path, job_.target); !renamed)
      return fail(renamed.error());
    report(DownloadState::Done);
    return DownloadState::Done;
  }

  // The sum carries on over a resumed file: what is there already goes in first.
  std::expected<void, std::string> hash_what_arrived() {
    hash_.reset();
    // For an empty file the freshly reset hash is already right.
    if (part_->size() == 0) return {};
    return part_->read_all([this](std::string_view piece) {
      hash_.update(piece);
      return !stop_.requested();
    });
  }

  // Hash, total and file are cleared together: a hash kept from dropped bytes would make the final
  // checksum fail.
  std::expected<void, std::string> start_over() {
    hash_.reset();
    total_.reset();
    return part_->clear();
  }

  Attempt ended(DownloadState state) { return {Attempt::Ended, {}, state}; }

  DownloadState cancelled() {
    report(DownloadState::Cancelled);
    return DownloadState::Cancelled;
  }

  DownloadState fail(std::string sentence) {
    report(DownloadState::Failed, std::move(sentence));
    return DownloadState::Failed;
  }

  // Until the server names a total, the documented size stands in. The time left is given only
  // while downloading and while bytes are missing, which also keeps the subtraction from wrapping.
  void report(DownloadState state, std::optional<std::string> error = std::nullopt) {
    DownloadReport report;
    report.state = state;
    report.received_bytes = part_ ? part_->size() : received_at_end();
    report.total_bytes = total_.value_or(job_.expected_bytes);
    report.bytes_per_second = rate_.bytes_per_second();
    if (state == DownloadState::Downloading && report.total_bytes > report.received_bytes)
      report.seconds_left = rate_.seconds_left(report.total_bytes - report.received_bytes);
    report.error = std::move(error);
    services_.report(report);
  }

  // After the .part file was closed: the whole file arrived.
  std::uint64_t received_at_end() const { return total_.value_or(0); }

  const DownloadJob& job_;
  const DownloadServices& services_;
  StopSignal& stop_;
  const DownloadSettings& settings_;
  // Empty before `run` has opened the file and after `verify` has closed it. If opening fails, the
  // report shows 0 bytes received, as no total is known either.
  std::optional<PartFile> part_;
  std::optional<std::uint64_t> total_;
  Sha1 hash_;
  TransferRate rate_{TransferRate::Clock::now()};
};

}  // namespace

// These words go to the page as well as to the log. Cancelled leaves the switch and shares the
// last return, so every path returns a name.
const char* state_name(DownloadState state) {
  switch (state) {
    case DownloadState::Downloading:
      return "downloading";
    case DownloadState::Verifying:
      return "verifying";
    case DownloadState::Done:
      return "done";
    case DownloadState::Failed:
      return "failed";
    case DownloadState::Cancelled:
      break;
  }
  return "cancelled";
}

// Blocks until the download has ended, so it belongs on a thread of its own; `stop` is the way to
// end it early from another thread.
DownloadState run_download(const DownloadJob& job, const DownloadServices& services,
                           StopSignal& stop, const DownloadSettings& settings) {
  return Download(job, services, stop, settings).run();
}

}  // namespace sonorix::local_models
