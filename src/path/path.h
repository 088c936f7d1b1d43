// A path: its points in hierarchy order sampled into one polyline with cumulative distances, and the
// queries on it. Each point samples its own stretch; movers keep their own place through IPather.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/component.h"
#include "engine/core/json.h"
#include "engine/math/math.h"
#include "engine/scene/registry.h"
#include "path/path_point.h"
#include "path/pather.h"

namespace railshot {

namespace Actions {
class Action;
}

/// The rail that movers travel; every distance along it is measured on its sampled polyline.
class Path : public engine::Component {
 public:
  /// One entry of the polyline.
  struct Segment {
    int id = 0;                      ///< index of the point whose stretch holds the sample
    engine::Vec3 position{0, 0, 0};  ///< world position of the sample
    float distance = 0;              ///< cumulative distance from the path's start
    /// Unit direction of the piece that ends at this entry (zero for the first entry and for a piece of
    /// length 0); kept with the positions so that a query does not normalise it again every frame.
    engine::Vec3 direction{0, 0, 0};
    friend engine::Json ToJson(const Segment& s);
    friend void WriteTrace(engine::TraceValue& out, const Segment& s);
    friend std::string RecordName(const Segment&) { return "Path.Segment"; }
  };

  /// Where a distance lies on the polyline: the position query's answer before it tells the pather.
  struct Place {
    engine::Vec3 position{0, 0, 0};
    engine::Vec3 forward{0, 0, 0};  ///< unit direction of the piece, zero without pieces
    float distanceToNextPoint = 0;
    int segment = -1;  ///< entry that starts the piece; -1 when the polyline has no pieces
    int id = 0;        ///< the point whose stretch holds the piece
  };

  static void Declare(engine::TypeBuilder<Path>& t);

  /// When created: builds the polyline and remembers where the path object stands.
  void Awake() override;
  /// Every frame after animation: when the path object has moved, places the samples again so they follow it.
  void LateUpdate(const engine::Frame& f) override;
  /// Overlay: the polyline in red.
  void DrawGizmos(engine::DebugDraw& draw) const override;

  /// Collects the active points, samples every stretch and strings the samples into the polyline.
  void UpdatePath();

  /// Position at `distance`; advances the pather's piece and raises its point change, then its end.
  engine::Vec3 GetPosition(IPather& pather, float distance, engine::Vec3& forward,
                           float& distanceToNextPoint) const;
  /// Where `distance` (already clamped to [0, length]) lies, searched forward from entry `segment`; tells
  /// nobody. At the end (distance == length) the answer is the last piece's, as the query places before
  /// it moves to the last entry.
  Place Locate(int segment, float distance) const { return Locate(Polyline(), segment, distance); }

  /// What a search along the polyline reads, held in place: the mover system keeps one while it steps the
  /// movers of one path, rather than looking the arrays up for every mover. Valid until the path is built
  /// again.
  /// What a step on one piece reads, in one place: the entry that starts it and the direction and point of
  /// the entry that ends it. Kept per entry that ends a piece (the first is the start alone).
  struct alignas(32) Piece {
    engine::Vec3 start{0, 0, 0};  ///< position of the entry that starts the piece
    float startDistance = 0;      ///< its distance
    engine::Vec3 direction{0, 0, 0};
    int id = 0;  ///< the point whose stretch holds the piece
  };
  struct View {
    const float* distances = nullptr;   ///< each entry's distance, then kPadding entries beyond any distance
    const Piece* pieces = nullptr;      ///< one per entry
    const float* nextStarts = nullptr;  ///< per point: distance of the next point's first sample (NaN: none)
    int last = -1;                      ///< index of the last entry
  };
  View Polyline() const;
  /// Locate over a view of the polyline.
  static Place Locate(const View& polyline, int segment, float distance);
  /// The search alone, on a polyline with pieces (last >= 1): the entry that ends the piece holding
  /// `distance`, searched forward from entry `segment`; at or past the end, the last entry.
  static int Search(const View& polyline, int segment, float distance);
  /// The point at `distance` on `piece`.
  static engine::Vec3 PositionOnPiece(const Piece& piece, float distance) {
    return piece.start + (distance - piece.startDistance) * piece.direction;
  }
  /// What is left from `distance` to the first sample after point `id`'s stretch; 0 when nothing follows.
  static float DistanceToNextPoint(const View& polyline, int id, float distance) {
    const float nextStart = polyline.nextStarts[id];
    return std::isnan(nextStart) ? 0.0f : nextStart - distance;
  }
  /// As above, without the distance to the next point.
  engine::Vec3 GetPosition(IPather& pather, float distance, engine::Vec3& forward) const;
  /// Position at `distance`, searched from the start; touches no pather.
  engine::Vec3 GetPosition(float distance) const;
  /// Unit direction of the piece holding `distance`, searched from entry `startCheckPoint`; zero at the end.
  engine::Vec3 GetDirection(float distance, int startCheckPoint) const;
  /// Length left after `distance`; negative past the end.
  float LeftDistance(float distance) const { return totalDistance - distance; }
  /// The first encounter at or ahead of `distance`, and the distance at which its approach begins (-1: none).
  Actions::Action* GetClosestAction(float distance, float& preActionDistance) const;

  /// The path's length.
  float TotalDistance() const { return totalDistance; }
  /// A new list of the polyline's positions (empty until built).
  std::vector<engine::Vec3> Points() const;

  // Built when the path is created.
  std::vector<engine::Ref<PathPoint>> points;
  float totalDistance = 0;
  std::vector<Segment> segments;
  bool _init = false;
  engine::Vec3 lastPosition{0, 0, 0};

 private:
  void CollectPoints();
  /// Recomputes every sample's position from the curves; distances stay as built.
  void PlaceSamples();
  /// Recomputes each piece's direction from the positions, and the pieces' records.
  void UpdatePieces();

  // The entries' distances again, side by side, so that the search compares four of them with one load;
  // padded at the end with entries no distance reaches, so that a group of four never reads past the array.
  static constexpr int kPadding = 4;
  std::vector<float> distances_;
  // Per point: where the stretch after it ends, which is the distance of the next point's first sample;
  // NaN for the last point, or one whose successor has no samples.
  std::vector<float> nextStarts_;
  std::vector<Piece> pieces_;
};

inline Path::View Path::Polyline() const {
  return {distances_.data(), pieces_.data(), nextStarts_.data(), static_cast<int>(segments.size()) - 1};
}

// In the header: the mover system asks it for every mover every frame.
inline int Path::Search(const View& polyline, int segment, float d) {
  const int last = polyline.last;
  // Only forward from the current piece: a frame costs the pieces passed since the last one.
  // A pather can hold a piece past the end of a polyline rebuilt shorter: start from the last entry then.
  int k = std::clamp(segment, 0, last);
  const float* dist = polyline.distances;
  // The piece's own start lies at or before d unless the mover went back: it is passed at once, so that the
  // count below starts with the samples the frame passed (a few; counting the start too would take the
  // count past one group of four about as often as not, a branch no guess gets right).
  if (dist[k] > d) return k;
  ++k;
  // The first entry after k that lies beyond d, or the last one. The distances only grow, so the entries at
  // or before d ahead of k are a run: it is counted four at a time without a branch to guess. The padding
  // lies beyond every distance and stops the count past the last entry; k stays within reach of the padding.
#if defined(__SSE2__)
  // The lanes that hold, as a 4-bit mask, to their count.
  static constexpr signed char kCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
  const __m128 at = _mm_set1_ps(d);
  for (;;) {
    const int n = kCount[_mm_movemask_ps(_mm_cmpngt_ps(_mm_loadu_ps(dist + k), at))];
    k += n;
    if (n < 4 || k > last) break;
  }
#else
  for (;;) {
    const int n = static_cast<int>(!(dist[k] > d)) + static_cast<int>(!(dist[k + 1] > d)) +
                  static_cast<int>(!(dist[k + 2] > d)) + static_cast<int>(!(dist[k + 3] > d));
    k += n;
    if (n < 4 || k > last) break;
  }
#endif
  return std::min(k, last);
}

inline Path::Place Path::Locate(const View& polyline, int segment, float d) {
  Place place;
  if (polyline.last <= 0) {
    // No pieces: the one sample there is, or nothing at all for a path that has no points.
    if (polyline.last == 0) place.position = polyline.pieces[0].start;
    return place;
  }
  const int k = Search(polyline, segment, d);
  place.segment = k - 1;
  const Piece& piece = polyline.pieces[k];
  place.id = piece.id;
  place.forward = piece.direction;
  place.position = PositionOnPiece(piece, d);
  place.distanceToNextPoint = DistanceToNextPoint(polyline, piece.id, d);
  return place;
}

}  // namespace railshot
