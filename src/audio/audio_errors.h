/*
 * Fixed texts that the audio commands return when a device, a lock or the sample format fails
 * them.
 */
#pragma once

namespace sonorix::audio::errors {

inline constexpr const char* kNoInputDevice = "No input device available";
inline constexpr const char* kAudioStateLock = "Failed to lock audio state";
inline constexpr const char* kMicTestLock = "Failed to lock mic test state";
inline constexpr const char* kUnsupportedFormat = "Unsupported sample format";

}  // namespace sonorix::audio::errors
