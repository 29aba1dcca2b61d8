#include "platform/linux/glibc_heap_return.h"

#include <glib.h>
#include <malloc.h>

namespace sonorix::platform {
namespace {

constexpr guint kCheckSeconds = 10;
constexpr size_t kHeldFreeLimit = 4u << 20;

gboolean return_free_heap_pages(gpointer) {
  if (mallinfo2().fordblks > kHeldFreeLimit) malloc_trim(0);
  return G_SOURCE_CONTINUE;
}

}  // namespace

void keep_returning_free_heap_pages() {
  g_timeout_add_seconds(kCheckSeconds, return_free_heap_pages, nullptr);
}

}  // namespace sonorix::platform
