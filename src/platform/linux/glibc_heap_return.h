#pragma once

namespace sonorix::platform {

// The C library's allocator keeps freed memory inside its heap, between blocks still in use, and
// gives such pages back to the system only when asked. From now on, every few seconds on the
// default main context, this looks whether the heap's free memory or the process's resident
// memory has grown by more than a MiB since the last time and, if so, hands the free pages back
// (malloc_trim). Used by the application and by the web view's process.
void keep_returning_free_heap_pages();

// One such look, now: true when the heap's free pages were handed back.
bool return_free_heap_pages();

}  // namespace sonorix::platform
