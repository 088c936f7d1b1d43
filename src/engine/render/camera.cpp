// Camera math: view and projection matrices, screen rays and world-to-screen projection.
// Which camera draws and how is the renderer's business.
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/world.h"
#include "engine/render/render_lists.h"
#include "engine/scene/registry.h"

namespace engine {

Camera::Camera() { SetListMembership(RenderLists::Membership<Camera>()); }

void Camera::Declare(TypeBuilder<Camera>& t) {
  t.RS_FIELD(fieldOfView)
      .Above(0)
      .Below(180)
      .RS_FIELD(nearClipPlane)
      .Positive()
      .RS_FIELD(farClipPlane)
      .RS_FIELD(backgroundColor)
      .Check([](const Camera& c, Validation& v) {
        // The negated comparison also rejects a NaN plane, which a plain less-or-equal test would
        // let through.
        if (!(c.farClipPlane > c.nearClipPlane)) v.Error(c, "farClipPlane", "must lie beyond the near plane");
      });
}

Camera* Camera::Main(World& world) {
  // The tag is read each time: a scene may tag its camera after loading.
  const auto cameras = RenderLists::Of(world).cameras.Items();
  for (Camera* c : cameras) {
    if (c->gameObject().CompareTag("MainCamera")) return c;
  }
  // Without a tagged camera the list's first entry serves, so list order decides between several
  // untagged ones.
  return cameras.empty() ? nullptr : cameras[0];
}

Vec2 Camera::ScreenSize() const { return world().window().Size(); }

Mat4 Camera::ViewMatrix() const {
  const Transform& t = transform();
  return glm::lookAtLH(t.Position(), t.Position() + t.Forward(), t.Up());
}

Mat4 Camera::ProjectionMatrix(Vec2 screen) const {
  // A screen of zero height would divide by zero, so it counts as square; 540x960 gives 0.5625.
  const float aspect = screen.y > 0 ? screen.x / screen.y : 1.0f;
  // NO means depth runs from -1 to 1, the range ScreenPointToRay relies on for its two end points.
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  const Vec2 size = ScreenSize();
  const Mat4 inverse = glm::inverse(ProjectionMatrix(size) * ViewMatrix());
  // Both origins are at the bottom left, so y isn't flipped: on 540x960, (270, 960) becomes (0,
  // 1).
  const Vec2 ndc{2 * screen.x / size.x - 1, 2 * screen.y / size.y - 1};
  Vec4 nearPoint = inverse * Vec4(ndc, -1, 1);
  Vec4 farPoint = inverse * Vec4(ndc, 1, 1);
  // Unprojecting leaves w different from 1; dividing by it gives the world position.
  nearPoint /= nearPoint.w;
  farPoint /= farPoint.w;
  return Ray{Vec3(nearPoint), Normalize(Vec3(farPoint) - Vec3(nearPoint))};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Vec2 size = ScreenSize();
  const Vec4 clip = ProjectionMatrix(size) * ViewMatrix() * Vec4(world, 1);
  const float depth = Vec3(ViewMatrix() * Vec4(world, 1)).z;
  // With this projection w equals the view depth, so it is 0 in the camera's own plane, where no
  // screen position exists.
  if (clip.w == 0) return {0, 0, depth};
  const Vec3 ndc = Vec3(clip) / clip.w;
  // Behind the camera w is negative, which mirrors x and y, so check the sign of z before using
  // them.
  return {(ndc.x + 1) * 0.5f * size.x, (ndc.y + 1) * 0.5f * size.y, depth};
}

}  // namespace engine
