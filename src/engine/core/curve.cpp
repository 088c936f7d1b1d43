// Key upkeep and Hermite evaluation for Curve.
// Evaluate is called every frame by animated components, so it only reads and never allocates.
#include "engine/core/curve.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

bool EarlierThan(float t, const CurveKey& key) { return t < key.time; }
bool KeyBefore(const CurveKey& a, const CurveKey& b) { return a.time < b.time; }

}  // namespace

Curve::Curve(std::initializer_list<CurveKey> keys) : keys_(keys) { SortKeys(); }

void Curve::AddKey(const CurveKey& key) {
  keys_.insert(std::upper_bound(keys_.begin(), keys_.end(), key.time, EarlierThan), key);
}

void Curve::SortKeys() { std::stable_sort(keys_.begin(), keys_.end(), KeyBefore); }

float Curve::Evaluate(float t) const {
  if (keys_.empty()) return 0.0f;
  // Written as !(t > first) so a NaN time also lands here rather than past the end of the search.
  if (!(t > keys_.front().time)) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;

  // Strictly inside: the first key later than t has a key at or before t on its left.
  const auto right = std::upper_bound(keys_.begin(), keys_.end(), t, EarlierThan);
  const CurveKey& k0 = *(right - 1);
  const CurveKey& k1 = *right;
  if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;

  const float dt = k1.time - k0.time;  // > 0, as k0.time <= t < k1.time
  const float s = (t - k0.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit time; the basis works per unit s, hence the dt.
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
  const float dt = t1 - t0;
  const float slope = dt != 0.0f ? (v1 - v0) / dt : 0.0f;
  Curve curve;
  curve.AddKey({t0, v0, slope, slope});
  curve.AddKey({t1, v1, slope, slope});
  return curve;
}

Curve Curve::Constant(float value) { return Curve{{0.0f, value, 0.0f, 0.0f}, {1.0f, value, 0.0f, 0.0f}}; }

}  // namespace engine
