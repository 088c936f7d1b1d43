// The sound device: plays mixed sources. The OpenAL side and the headless side implement this.
// Which sounds play, and when, is the game's sound code.
#pragma once

namespace engine {

/// One narrow interface to the sound output.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  /// True when a real device is open (sound can be heard).
  virtual bool Audible() const = 0;
};

}  // namespace engine
