#include "platform/linux/glibc_heap_return.h"

#include <glib.h>
#include <malloc.h>

namespace sonorix::platform {
namespace {

// A dictation's drawing and requests free a few MiB within seconds. Looking every 2 s hands them
// back while the overlay settles, before the next dictation reuses the heap's holes; looking
// every 10 s past 4 MiB left the web process about 2 MiB larger on average over dictations in a
// row. One look is a walk over the allocator's free lists, a few microseconds.
constexpr guint kCheckSeconds = 2;
constexpr size_t kHeldFreeLimit = 1u << 20;

gboolean on_check(gpointer) {
  return_free_heap_pages();
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool return_free_heap_pages() {
  if (mallinfo2().fordblks <= kHeldFreeLimit) return false;
  malloc_trim(0);
  return true;
}

void keep_returning_free_heap_pages() { g_timeout_add_seconds(kCheckSeconds, on_check, nullptr); }

}  // namespace sonorix::platform
