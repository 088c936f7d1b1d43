// A camera: vertical field of view, near and far planes, placed by its transform looking along +z.
// Projection and rays through screen points are plain math, so they work headless; drawing is the renderer's.
#pragma once

#include "engine/core/component.h"
#include "engine/core/debug_draw.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"

namespace engine {

class World;

/// A half-line: an origin and a unit direction.
struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// A perspective camera in the left-handed world (x right, y up, z forward).
class Camera : public Component {
 public:
  /// Joins the world's cameras (RenderLists) while active and enabled.
  Camera();
  static void Declare(TypeBuilder<Camera>& t);

  /// The camera that draws the game: the first enabled camera on an active object tagged "MainCamera",
  /// else the first enabled camera; null when there is none.
  static Camera* Main(World& world);

  /// The screen this camera draws to, in pixels (the window's drawable size).
  Vec2 ScreenSize() const;
  /// World to camera space (left-handed, looking along +z).
  Mat4 ViewMatrix() const;
  /// Camera space to clip space for a screen of `screen` pixels (OpenGL depth range).
  Mat4 ProjectionMatrix(Vec2 screen) const;
  Mat4 ProjectionMatrix() const { return ProjectionMatrix(ScreenSize()); }
  /// The ray from the near plane through a screen point (pixels, origin bottom-left).
  Ray ScreenPointToRay(Vec2 screen) const;
  /// A world point in screen pixels (origin bottom-left); z is the distance in front of the camera
  /// (negative behind it).
  Vec3 WorldToScreenPoint(Vec3 world) const;

  float FieldOfView() const { return fieldOfView; }
  void SetFieldOfView(float degrees) { fieldOfView = degrees; }

  float fieldOfView = 60;  ///< vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  Color backgroundColor{0.18f, 0.16f, 0.26f, 1};
};

}  // namespace engine
