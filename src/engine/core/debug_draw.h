// The debug overlay: lines and spheres that components add for level design (paths, radii, markers).
// The renderer draws what is recorded here; headless runs can count or dump it.
#pragma once

#include <vector>

#include "engine/math/math.h"

namespace engine {

/// An RGBA colour with components in [0, 1].
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
  static constexpr Color White() { return {1, 1, 1, 1}; }
  friend bool operator==(const Color&, const Color&) = default;
};

/// One frame's overlay geometry, in world space.
class DebugDraw {
 public:
  struct Line {
    Vec3 from;
    Vec3 to;
    Color color;
  };
  struct Sphere {
    Vec3 center;
    float radius;
    Color color;
    bool wire;
  };

  void SetColor(Color c) { color_ = c; }
  Color CurrentColor() const { return color_; }
  /// Adds a line in the current colour.
  void DrawLine(Vec3 from, Vec3 to) { lines_.push_back({from, to, color_}); }
  /// Adds a solid sphere in the current colour.
  void DrawSphere(Vec3 center, float radius) { spheres_.push_back({center, radius, color_, false}); }
  /// Adds a wire sphere in the current colour.
  void DrawWireSphere(Vec3 center, float radius) { spheres_.push_back({center, radius, color_, true}); }

  const std::vector<Line>& Lines() const { return lines_; }
  const std::vector<Sphere>& Spheres() const { return spheres_; }
  /// Forgets everything recorded, keeping the storage.
  void Clear() {
    lines_.clear();
    spheres_.clear();
    color_ = Color::White();
  }

 private:
  std::vector<Line> lines_;
  std::vector<Sphere> spheres_;
  Color color_ = Color::White();
};

}  // namespace engine
