// The smoothing functions and the overlay that uses them; the polyline comes from the path beside it.
// Only the level overlay calls these: play never reads the smoothed curve.
#include "path/smooth_path.h"

#include "engine/core/debug_draw.h"
#include "engine/core/game_object.h"
#include "path/bezier.h"
#include "path/path.h"

namespace railshot {

using engine::Vec3;

namespace {

// A neighbour is there when it is shorter than the stand-in for a missing one, that is, finite.
bool Present(Vec3 v) { return engine::Length(v) < engine::Length(SmoothPath::kMissing); }

struct Piece {
  Vec3 c1;
  Vec3 c2;
};

Piece Controls(Vec3 prev, Vec3 p1, Vec3 p2, Vec3 next) {
  const float length = engine::Distance(p1, p2);
  const Vec3 t1 =
      Present(prev) ? SmoothPath::MiddleDirection(prev, p1, p2, false) : engine::Normalize(p2 - p1);
  const Vec3 t2 =
      Present(next) ? SmoothPath::MiddleDirection(p1, p2, next, true) : engine::Normalize(p1 - p2);
  return {p1 + t1 * length / 3.0f, p2 + t2 * length / 3.0f};
}

}  // namespace

void SmoothPath::Declare(engine::TypeBuilder<SmoothPath>& t) {
  t.RS_FIELD(_drawSmoothPath).Check([](const SmoothPath& s, engine::Validation& v) {
    if (!s.GetComponent<Path>())
      v.Error(s, "", "a SmoothPath draws the Path on its own object, and there is none");
  });
}

Vec3 SmoothPath::MiddleDirection(Vec3 p1, Vec3 p2, Vec3 p3, bool inverse) {
  const Vec3 a = inverse ? p1 - p2 : p2 - p1;
  const Vec3 b = inverse ? p2 - p3 : p3 - p2;
  return (engine::Normalize(a) + engine::Normalize(b)) / 2.0f;
}

Vec3 SmoothPath::SmoothPosition(Vec3 prev, Vec3 p1, Vec3 p2, Vec3 next, float time, Vec3& forward) {
  const Piece c = Controls(prev, p1, p2, next);
  forward = Bezier::GetDirection(p1, c.c1, c.c2, p2, time);
  return Bezier::GetPoint(p1, c.c1, c.c2, p2, time);
}

Vec3 SmoothPath::SmoothForward(Vec3 prev, Vec3 p1, Vec3 p2, Vec3 next, float time) {
  const Piece c = Controls(prev, p1, p2, next);
  return Bezier::GetDirection(p1, c.c1, c.c2, p2, time);
}

void SmoothPath::DrawGizmos(engine::DebugDraw& draw) const {
  if (!_drawSmoothPath) return;
  const std::vector<Vec3> positions = GetComponent<Path>()->Points();
  if (positions.size() < 2) return;
  draw.SetColor(engine::Color::Green());
  Vec3 pen = positions[0];
  for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
    const Vec3 prev = i > 0 ? positions[i - 1] : kMissing;
    const Vec3 next = i + 2 < positions.size() ? positions[i + 2] : kMissing;
    for (int step = 0; step < kStepsPerPiece; ++step) {
      Vec3 forward;
      const Vec3 q = SmoothPosition(prev, positions[i], positions[i + 1], next,
                                    static_cast<float>(step) / kStepsPerPiece, forward);
      draw.DrawLine(q, pen);
      pen = q;
    }
  }
}

}  // namespace railshot
