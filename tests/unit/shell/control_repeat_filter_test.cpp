#include "shell/control_repeat_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sonorix::shell {
namespace {

using namespace std::chrono_literals;
using Clock = ControlRepeatFilter::Clock;

struct Arrival {
  std::chrono::milliseconds at;
  ControlRequest request;
};

// Which of the arrivals count, as a string of 'x' (counts) and '.' (a repeat).
std::string counted(const std::vector<Arrival>& arrivals) {
  ControlRepeatFilter filter(platform::KeyRepeatTiming{500ms, 30ms});
  const Clock::time_point start = Clock::now();
  std::string marks;
  for (const auto& [at, request] : arrivals)
    marks += filter.is_repeat(request, start + at) ? '.' : 'x';
  return marks;
}

// GNOME runs the command of a held custom shortcut at the press, once more after the repeat
// delay, then every repeat interval until the keys come up.
std::vector<Arrival> held_toggle(std::chrono::milliseconds from, std::chrono::milliseconds hold) {
  std::vector<Arrival> arrivals{{from, ControlRequest::Toggle}};
  for (auto at = 470ms; at < hold; at += 31ms)
    arrivals.push_back({from + at, ControlRequest::Toggle});
  return arrivals;
}

std::vector<Arrival> joined(std::vector<Arrival> first, const std::vector<Arrival>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(ControlRepeatFilter, AHeldShortcutIsOnePressAndADeliberateSecondPressStillCounts) {
  const auto hold = held_toggle(0ms, 1500ms);
  EXPECT_EQ(counted(hold), "x" + std::string(hold.size() - 1, '.'));

  // Released at 1.5 s, pressed again 0.3 s later to stop: a tap, then a hold again.
  const auto again = joined(hold, held_toggle(1800ms, 1000ms));
  const std::string marks = counted(again);
  EXPECT_EQ(marks.substr(hold.size()), "x" + std::string(again.size() - hold.size() - 1, '.'));

  // Taps a second apart each count: start, stop, start.
  EXPECT_EQ(counted({{0ms, ControlRequest::Toggle},
                     {1000ms, ControlRequest::Toggle},
                     {2200ms, ControlRequest::Toggle}}),
            "xxx");
}

TEST(ControlRepeatFilter, PressesRepeatUntilTheReleaseAndCancelsAlwaysCount) {
  const struct {
    const char* what;
    std::vector<Arrival> arrivals;
    std::string counted;
  } cases[] = {
      {"a press repeated until its release",
       {{0ms, ControlRequest::Press},
        {500ms, ControlRequest::Press},
        {530ms, ControlRequest::Press},
        {700ms, ControlRequest::Release}},
       "x..x"},
      {"a quick second press after a release",
       {{0ms, ControlRequest::Press},
        {100ms, ControlRequest::Release},
        {250ms, ControlRequest::Press},
        {350ms, ControlRequest::Release}},
       "xxxx"},
      {"Escape held while recording",
       {{0ms, ControlRequest::Cancel},
        {500ms, ControlRequest::Cancel},
        {530ms, ControlRequest::Cancel}},
       "xxx"},
      {"a deliberate second toggle well before the first repeat could come",
       {{0ms, ControlRequest::Toggle}, {300ms, ControlRequest::Toggle}},
       "xx"},
      {"a toggle when the first repeat comes, after a cancel",
       {{0ms, ControlRequest::Toggle},
        {200ms, ControlRequest::Cancel},
        {500ms, ControlRequest::Toggle}},
       "xxx"},
      {"the window's requests inside a held toggle's burst, which they leave as it was",
       {{0ms, ControlRequest::Toggle},
        {30ms, ControlRequest::Settings},
        {60ms, ControlRequest::History},
        {490ms, ControlRequest::Toggle},
        {500ms, ControlRequest::Settings},
        {520ms, ControlRequest::Quit}},
       "xxx.xx"},
  };
  for (const auto& c : cases) EXPECT_EQ(counted(c.arrivals), c.counted) << c.what;
}

}  // namespace
}  // namespace sonorix::shell
