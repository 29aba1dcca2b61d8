// Many short recordings while another thread copies the buffer, as the transcription does.
// Run it under AddressSanitizer too: no race, no callback after a stop, no leak.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio_test_support.h"
#include "live_audio.h"
#include "platform/audio_input.h"

namespace sonorix::audio::testing {
namespace {

TEST(StartStopStress, FiveHundredCyclesWithConcurrentCopiesStayConsistent) {
  LiveAudio live{[] { return platform::make_audio_input(); }};
  std::atomic<bool> done{false};
  std::atomic<int> torn_frames{0};
  std::atomic<long> copies{0};
  std::thread copier([&] {
    while (!done.load()) {
      auto copy = take_snapshot(live.audio);
      if (!copy || copy->samples.size() % copy->channels != 0) ++torn_frames;
      ++copies;
    }
  });

  std::size_t samples_after_stop = 0;
  std::size_t levels_after_stop = 0;
  for (int cycle = 0; cycle < 500; ++cycle) {
    // Nothing arrived since the previous stop returned.
    ASSERT_EQ(live.sample_count(), samples_after_stop) << "cycle " << cycle;
    ASSERT_EQ(live.events.count("audio-level"), levels_after_stop) << "cycle " << cycle;

    auto device = cycle % 2 == 0 ? std::optional<std::string>{}
                                 : std::optional<std::string>{"Test Mic Stereo 48k"};
    ASSERT_TRUE(succeeded(live.call("start_recording", device))) << "cycle " << cycle;
    if (cycle % 25 == 0) {
      std::size_t levels = live.events.count("audio-level");
      ASSERT_TRUE(eventually([&] { return live.events.count("audio-level") > levels + 2; }));
    }
    ASSERT_TRUE(succeeded(live.call("stop_recording"))) << "cycle " << cycle;
    samples_after_stop = live.sample_count();
    levels_after_stop = live.events.count("audio-level");
    if (cycle % 25 == 0) {  // give a late callback the chance to show itself
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  }
  done = true;
  copier.join();
  EXPECT_EQ(torn_frames.load(), 0);
  EXPECT_GT(copies.load(), 500);
  EXPECT_GT(levels_after_stop, 40u);
}

}  // namespace
}  // namespace sonorix::audio::testing
