#pragma once

namespace sonorix::platform {

// The C library's allocator keeps freed memory inside its heap, between blocks still in use, and
// gives such pages back to the system only when asked. From now on, every few seconds on the
// default main context, this asks how much the heap holds free and, past a MiB, hands those
// pages back (malloc_trim). Used by the application and by the web view's process.
void keep_returning_free_heap_pages();

// One such look, now: true when the heap held more than a MiB free and its pages were handed back.
bool return_free_heap_pages();

}  // namespace sonorix::platform
