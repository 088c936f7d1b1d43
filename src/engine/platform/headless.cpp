// The headless sides of window and drawing live in their header; the headless sound device's record is here.
// The real sides come with the desktop shell and engine/audio.
#include "engine/platform/headless.h"

#include "engine/core/world.h"

namespace engine {

void HeadlessAudio::PlayOneShot(uint64_t source, std::shared_ptr<const SoundClip> clip,
                                const VoiceSettings& settings) {
  plays_.push_back({source, clip ? clip->name : std::string(), settings, frame_ + 1});
}

// Plays come during a frame's hooks, after the last frame's end: they belong to the frame after it.
void HeadlessAudio::EndFrame(World& world) { frame_ = world.time().FrameCount(); }

}  // namespace engine
