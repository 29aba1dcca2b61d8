// Loaded into the web view's process. The page's work leaves freed memory inside the C library's
// heap: over an hour of dictations the web process grew by about 40 MiB that nothing used, until
// the heap's free pages were handed back.
#include <webkit2/webkit-web-extension.h>

#include "platform/linux/glibc_heap_return.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  sonorix::platform::keep_returning_free_heap_pages();
}
