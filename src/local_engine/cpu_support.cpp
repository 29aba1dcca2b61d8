/*
 * Asks the processor at run time for the four instruction sets the shipped whisper.cpp needs, and
 * returns a sentence for the user when one is missing.
 */
#include "local_engine/cpu_support.h"

namespace sonorix::local_engine {

std::optional<std::string> cpu_cannot_run_whisper() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
      __builtin_cpu_supports("f16c") && __builtin_cpu_supports("bmi2")) {
    return std::nullopt;
  }
  return "This computer's processor lacks AVX2, which transcribing on this computer needs: "
         "choose another provider on the API tab.";
#else
  // Other architectures are not tested.
  return std::nullopt;
#endif
}

}  // namespace sonorix::local_engine
