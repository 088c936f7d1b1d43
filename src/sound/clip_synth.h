// The game's sound clips, synthesised at start-up: one small generator per sound, a few variants of each.
// When they play is the sound manager's; storing and playing samples is the engine's sound layer's.
#pragma once

#include <string_view>

namespace railshot {

/// How many variants each sound's generator makes: clips "<sound>.0" to "<sound>.<N-1>".
inline constexpr int kClipVariants = 3;

/// Registers every generator with the engine's clip catalog (once; again is harmless).
void RegisterGameClips();

}  // namespace railshot
