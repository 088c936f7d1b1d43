// Keeping a trail's points on game time and handing its ribbon to the draw list, newest point first.
// Facing the camera and batching the ribbons are the draw list's; the GL renderer draws them.
#include "engine/render/trail_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/draw_list.h"

namespace engine {

namespace {

Color Mix(Color a, Color b, float t) {
  return {LerpUnclamped(a.r, b.r, t), LerpUnclamped(a.g, b.g, t), LerpUnclamped(a.b, b.b, t),
          LerpUnclamped(a.a, b.a, t)};
}

Color Times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

void TrailRenderer::Declare(TypeBuilder<TrailRenderer>& t) {
  t.RS_FIELD(time)
      .Positive()
      .RS_FIELD(startWidth)
      .Min(0)
      .RS_FIELD(endWidth)
      .Min(0)
      .RS_FIELD(minVertexDistance)
      .Min(0)
      .RS_FIELD(startColor)
      .RS_FIELD(endColor)
      .RS_FIELD(emitting)
      .Computed("pointCount", "int", [](const TrailRenderer& r) { return r.PointCount(); })
      .RS_OP(Clear);
}

void TrailRenderer::OnEnable() {
  Clear();
  // Room for a whole trail at 60 frames a second with time running at a quarter of its speed, taken when the
  // trail appears so that it does not grow frame by frame while it follows its object.
  const auto expected = static_cast<std::size_t>(std::ceil(static_cast<double>(time) * 60.0 * 4.0)) + 2;
  points_.reserve(std::min<std::size_t>(expected, 1024));
}

void TrailRenderer::Clear() {
  points_.clear();
  hasHead_ = false;
  hasAnchor_ = false;
}

void TrailRenderer::LateUpdate(const Frame&) {
  const double now = world().time().GameTime();
  // The same allowance as the routines' waits: a 0.3 s trail at 1/60 s per frame keeps a point 18 frames.
  const double lifetime = static_cast<double>(time) - Scheduler::kWaitTolerance;
  std::size_t expired = 0;
  while (expired < points_.size() && now - points_[expired].born >= lifetime) ++expired;
  points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(expired));

  hasHead_ = emitting;
  if (!emitting) return;
  head_ = transform().Position();
  // Measured from the last point kept, even once it has expired: a still object adds nothing (with no
  // minimum distance either), so a trail left behind runs out in place.
  const float moved = Distance(anchor_, head_);
  if (!hasAnchor_ || (moved > kNormalizeEpsilon && moved >= minVertexDistance)) {
    points_.push_back({head_, now});
    anchor_ = head_;
    hasAnchor_ = true;
  }
}

void TrailRenderer::Submit(DrawList& out) const {
  if (points_.empty()) return;
  const double now = world().time().GameTime();
  const SurfaceValues surface = Surface();
  auto add = [&](Vec3 at, double age) {
    const float t = Clamp01(static_cast<float>(age / static_cast<double>(time)));
    out.AddRibbonPoint(at, LerpUnclamped(startWidth, endWidth, t),
                       Times(Mix(startColor, endColor, t), surface.color));
  };
  out.BeginRibbon();
  // From the object itself, which is usually a little ahead of the newest point.
  if (hasHead_ && Distance(head_, points_.back().position) > kNormalizeEpsilon) add(head_, 0);
  for (auto p = points_.rbegin(); p != points_.rend(); ++p) add(p->position, now - p->born);
  out.EndRibbon();
}

}  // namespace engine
