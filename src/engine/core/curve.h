// Editable 1D animation curves: keys with Hermite tangents, evaluated by time.
// Scene files and tools fill the keys; loading and drawing curves in editors happen elsewhere.
#pragma once

#include <initializer_list>
#include <vector>

namespace engine {

/// One point of a curve with the slopes arriving at it and leaving it (value per unit time).
struct CurveKey {
  /// Where the key sits on the time axis.
  float time = 0.0f;
  /// Curve value at time.
  float value = 0.0f;
  /// Slope arriving from the previous key; infinite makes the segment before a step.
  float inTangent = 0.0f;
  /// Slope leaving towards the next key; infinite makes the segment after a step.
  float outTangent = 0.0f;
};

class Curve {
 public:
  /// An empty curve, which evaluates to 0 everywhere.
  Curve() = default;
  /// A curve with these keys, sorted by time.
  Curve(std::initializer_list<CurveKey> keys);

  /// Keys in time order; whoever edits times through this must keep the order or call SortKeys.
  std::vector<CurveKey>& Keys() { return keys_; }
  /// Keys in time order.
  const std::vector<CurveKey>& Keys() const { return keys_; }

  /// Inserts key after any keys at the same time, keeping time order.
  void AddKey(const CurveKey& key);
  /// Restores time order after direct edits (stable for equal times).
  void SortKeys();

  /// Value at t: Hermite between neighbours, held flat outside the keys, 0 with no keys. Never allocates.
  float Evaluate(float t) const;

  /// Straight line from (t0, v0) to (t1, v1), held flat beyond; a step at t0 when t0 == t1.
  static Curve Linear(float t0, float v0, float t1, float v1);
  /// The same value everywhere, with keys at times 0 and 1 so an editor has something to drag.
  static Curve Constant(float value);

 private:
  std::vector<CurveKey> keys_;
};

}  // namespace engine
