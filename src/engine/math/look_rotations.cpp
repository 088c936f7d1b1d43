// The grouped look rotation: the same operations as LookRotationUp, in the same order for each direction,
// laid out step by step over a group. Vertical and zero directions go through LookRotationUp itself.
#include "engine/math/look_rotations.h"

namespace engine {

void LookRotationsUp(const Vec3* forward, const Quat* current, Quat* out, std::size_t n) {
  // Eight in flight is enough to keep the divider busy; a group needs no heap.
  constexpr std::size_t kGroup = 8;
  std::size_t i = 0;
  for (; i + kGroup <= n; i += kGroup) {
    Vec3 f[kGroup];
    Vec3 r[kGroup];
    for (std::size_t j = 0; j < kGroup; ++j) f[j] = Normalize(forward[i + j]);
    for (std::size_t j = 0; j < kGroup; ++j) r[j] = Normalize(Cross(kUp, f[j]));
    // Right, up and forward as the columns of a rotation, as LookRotation builds it.
    for (std::size_t j = 0; j < kGroup; ++j)
      out[i + j] = glm::normalize(glm::quat_cast(glm::mat3(r[j], Cross(f[j], r[j]), f[j])));
    for (std::size_t j = 0; j < kGroup; ++j) {
      if (f[j] == kZero || r[j] == kZero) out[i + j] = LookRotationUp(forward[i + j], current[i + j]);
    }
  }
  for (; i < n; ++i) out[i] = LookRotationUp(forward[i], current[i]);
}

}  // namespace engine
