/*
 * Pins two rules for shared state: a BreakableLock refuses further use once an exception has
 * unwound through a held guard, and a ManagedState keeps one object per type and hands out that
 * same object.
 */
#include "core/breakable_lock.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/managed_state.h"

namespace sonorix::core {
namespace {

TEST(BreakableLock, AHolderThatThrowsBreaksTheRecordForGood) {
  BreakableLock<int> record(1);
  {
    auto guard = record.lock();
    ASSERT_TRUE(guard.has_value());
    **guard = 2;
  }
  EXPECT_FALSE(record.is_broken());
  try {
    // Unwinding destroys this guard and marks the record as broken; the guard above left its scope
    // normally, so the record stayed usable.
    auto guard = record.lock();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(record.is_broken());
  EXPECT_FALSE(record.lock().has_value());
  EXPECT_FALSE(record.lock().has_value());  // the mutex was released again
}

TEST(ManagedState, EachTypeOnceAndEveryHolderSeesTheSameRecord) {
  ManagedState state;
  auto shared = std::make_shared<int>(7);
  state.manage(shared);
  // The type is the key, so a second int pointer is refused whatever it points to.
  EXPECT_THROW(state.manage(std::make_shared<int>(8)), std::logic_error);
  *state.get<std::shared_ptr<int>>() = 9;
  EXPECT_EQ(*shared, 9);
  EXPECT_THROW(state.get<std::shared_ptr<double>>(), std::logic_error);
}

}  // namespace
}  // namespace sonorix::core
