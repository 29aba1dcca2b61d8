#pragma once

#include <cstdio>
#include <cstdlib>

// A property every input must keep; a broken one aborts so that the fuzzer (or the corpus
// replay) reports the input.
#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)
