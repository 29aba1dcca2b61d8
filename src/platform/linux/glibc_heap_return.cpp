#include "platform/linux/glibc_heap_return.h"

#include <glib.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

namespace sonorix::platform {
namespace {

// A dictation's drawing and requests free a few MiB within seconds. Looking every 2 s hands them
// back while the overlay settles, before the next dictation reuses the heap's holes; looking
// every 10 s past 4 MiB left the web process about 2 MiB larger on average over dictations in a
// row.
constexpr guint kCheckSeconds = 2;
constexpr size_t kGrowthLimit = 1u << 20;

// Pages handed back still count as free in the allocator, so its free bytes alone do not say
// whether there is anything to give back. Something is when, since the latest hand-back, the
// heap's free bytes have grown (blocks in use were freed) or the process's resident memory has
// (handed-back pages were taken again, and may be free again by now). A hand-back takes up to a
// few milliseconds in the web process; a look, a few microseconds.
struct Marks {
  size_t free_bytes = 0;
  size_t resident_bytes = 0;
};
Marks after_last_return;

size_t resident_bytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long size = 0;
  unsigned long resident = 0;
  const bool read = std::fscanf(statm, "%lu %lu", &size, &resident) == 2;
  std::fclose(statm);
  return read ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

Marks marks_now() { return {mallinfo2().fordblks, resident_bytes()}; }

gboolean on_check(gpointer) {
  return_free_heap_pages();
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool return_free_heap_pages() {
  const Marks now = marks_now();
  if (now.free_bytes <= after_last_return.free_bytes + kGrowthLimit &&
      now.resident_bytes <= after_last_return.resident_bytes + kGrowthLimit) {
    // Blocks taken from the free ones lower the mark: what is freed next is new.
    if (now.free_bytes < after_last_return.free_bytes)
      after_last_return.free_bytes = now.free_bytes;
    return false;
  }
  malloc_trim(0);
  after_last_return = marks_now();
  return true;
}

void keep_returning_free_heap_pages() { g_timeout_add_seconds(kCheckSeconds, on_check, nullptr); }

}  // namespace sonorix::platform
