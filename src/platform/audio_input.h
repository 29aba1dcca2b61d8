#pragma once

namespace sonorix::platform {

// A live input stream of the audio input facility. Destroying it stops the capture; no callback
// of the stream runs after the destructor returns.
class AudioInputStream {
 public:
  virtual ~AudioInputStream() = default;
};

}  // namespace sonorix::platform
