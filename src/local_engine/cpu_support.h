#pragma once

#include <optional>
#include <string>

namespace sonorix::local_engine {

// The whisper.cpp that Sonorix ships is built for x86-64 processors with AVX2, FMA, F16C and
// BMI2 (Intel since 2013, AMD since 2015). On an older processor its code would stop the
// program (an illegal instruction): this is the sentence that says so instead, or nothing when
// the processor has them.
std::optional<std::string> cpu_cannot_run_whisper();

}  // namespace sonorix::local_engine
