/*
 * Embeds the raw samples of two cues in the program's read-only data and hands them out as views,
 * without opening a file at run time.
 */
#include "platform/linux/cue_sounds.h"

// The decoded cues, built into the executable (the build passes the paths of the raw files).
__asm__(
    ".section .rodata\n"
    ".balign 16\n"
    ".globl sonorix_cue_start_samples\n.hidden sonorix_cue_start_samples\n"
    "sonorix_cue_start_samples:\n"
    ".incbin \"" SONORIX_CUE_START_PCM
    "\"\n"
    ".globl sonorix_cue_start_samples_end\n.hidden sonorix_cue_start_samples_end\n"
    "sonorix_cue_start_samples_end:\n"
    ".balign 16\n"
    ".globl sonorix_cue_stop_samples\n.hidden sonorix_cue_stop_samples\n"
    "sonorix_cue_stop_samples:\n"
    ".incbin \"" SONORIX_CUE_STOP_PCM
    "\"\n"
    ".globl sonorix_cue_stop_samples_end\n.hidden sonorix_cue_stop_samples_end\n"
    "sonorix_cue_stop_samples_end:\n"
    ".previous\n");

extern "C" {
// C linkage keeps these names equal to the assembler labels. Each end label stands right behind
// the last byte, before any alignment padding, so the padding is not counted as samples.
extern const std::uint8_t sonorix_cue_start_samples[];
extern const std::uint8_t sonorix_cue_start_samples_end[];
extern const std::uint8_t sonorix_cue_stop_samples[];
extern const std::uint8_t sonorix_cue_stop_samples_end[];
}

namespace sonorix::platform::linux_pulse {

// The bytes last as long as the program, so callers may keep the span.
std::span<const std::uint8_t> cue_samples(Cue cue) {
  if (cue == Cue::Start) return {sonorix_cue_start_samples, sonorix_cue_start_samples_end};
  return {sonorix_cue_stop_samples, sonorix_cue_stop_samples_end};
}

}  // namespace sonorix::platform::linux_pulse
