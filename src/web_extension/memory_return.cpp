// Loaded into the web view's process. The page's work leaves freed memory inside the C library's
// heap, between blocks still in use, and the allocator gives such pages back to the system only
// when asked: over an hour of dictations the web process grew by about 40 MiB that nothing used.
// Every kCheckSeconds this asks how much the heap holds free and, past kHeldFreeLimit, hands
// those pages back (malloc_trim).
#include <gio/gio.h>
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

namespace {

constexpr guint kCheckSeconds = 10;
constexpr size_t kHeldFreeLimit = 4u << 20;

gboolean return_free_memory(gpointer) {
  if (mallinfo2().fordblks > kHeldFreeLimit) malloc_trim(0);
  return G_SOURCE_CONTINUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  g_timeout_add_seconds(kCheckSeconds, return_free_memory, nullptr);
}
