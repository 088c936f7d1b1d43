// PCG32 stream seeded through SplitMix64, and the float/int/sphere mappings built on it.
// Only integer steps and IEEE basic operations are used, so results do not depend on the C++ library.
#include "engine/core/random.h"

#include <cmath>

// A fused multiply-add rounds once instead of twice, so letting the compiler fuse the float
// arithmetic below would change draws between machines with and without FMA.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace engine {
namespace {

uint64_t SplitMix64(uint64_t& s) {
  uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Squared length written out here, not through GLM, so the no-fusing rule above covers it.
float LengthSquared(float x, float y, float z) {
  const float xx = x * x;
  const float yy = y * y;
  const float zz = z * z;
  return (xx + yy) + zz;
}

}  // namespace

void Random::Seed(uint64_t seed) {
  // SplitMix64 spreads nearby seeds (0, 1, 2...) into unrelated PCG states and streams.
  uint64_t s = seed;
  const uint64_t init_state = SplitMix64(s);
  const uint64_t init_sequence = SplitMix64(s);
  state_ = 0;
  increment_ = (init_sequence << 1u) | 1u;
  NextU32();
  state_ += init_state;
  NextU32();
}

uint32_t Random::NextU32() {
  const uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + increment_;
  const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((0u - rot) & 31u));
}

float Random::Value() {
  // 24 bits fill a float mantissa exactly; dividing by 2^24 - 1 makes both 0 and 1 reachable.
  return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float a, float b) {
  if (a == b) return a;
  const float t = Value();
  // This form hits a and b exactly at t = 0 and 1 and cannot overflow for far-apart ends.
  const float r = a * (1.0f - t) + b * t;
  const float lo = a < b ? a : b;
  const float hi = a < b ? b : a;
  return r < lo ? lo : (r > hi ? hi : r);
}

int Random::Range(int a, int b) {
  if (b <= a) return a;
  // Lemire's multiply-shift with rejection of the few low products that would bias the result.
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
  uint64_t m = static_cast<uint64_t>(NextU32()) * span;
  auto low = static_cast<uint32_t>(m);
  if (low < span) {
    const uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      m = static_cast<uint64_t>(NextU32()) * span;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(m >> 32));
}

Vec3 Random::InsideUnitSphere() {
  // Rejection from the cube: no trigonometry, whose last bits differ between C libraries.
  for (;;) {
    const float x = Range(-1.0f, 1.0f);
    const float y = Range(-1.0f, 1.0f);
    const float z = Range(-1.0f, 1.0f);
    if (LengthSquared(x, y, z) <= 1.0f) return {x, y, z};
  }
}

Vec3 Random::OnUnitSphere() {
  for (;;) {
    const float x = Range(-1.0f, 1.0f);
    const float y = Range(-1.0f, 1.0f);
    const float z = Range(-1.0f, 1.0f);
    const float sq = LengthSquared(x, y, z);
    // Points very near the centre would lose direction precision when scaled up; draw again.
    if (sq <= 1.0f && sq > 1e-4f) {
      const float len = std::sqrt(sq);
      return {x / len, y / len, z / len};
    }
  }
}

Vec2 Random::InsideUnitCircle() {
  for (;;) {
    const float x = Range(-1.0f, 1.0f);
    const float y = Range(-1.0f, 1.0f);
    if (LengthSquared(x, y, 0.0f) <= 1.0f) return {x, y};
  }
}

}  // namespace engine
