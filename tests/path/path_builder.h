// Builds paths in code for the rail tests: points on chosen spots, each with its two handles.
// What a built path holds is the path's business; this only lays the scene out.
#pragma once

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "path/control_point.h"
#include "path/path.h"
#include "path/path_point.h"

namespace test {

/// One point of a built path; handle offsets are local to the point.
struct PointDef {
  engine::Vec3 position;
  railshot::PathPoint::PointType next = railshot::PathPoint::PointType::flat;
  float pathSmooth = railshot::PathPoint::kDefaultPathSmooth;
  engine::Vec3 nextHandle{0, 0, 1};
  engine::Vec3 prevHandle{0, 0, -1};
};

/// An object under `name` as a scene file would have it: CreateObject adds the run-time number, which a laid
/// out path does not carry.
inline engine::GameObject& AddObject(engine::World& w, const std::string& name,
                                     engine::Transform* parent = nullptr) {
  engine::GameObject& o = w.CreateObject(name, parent);
  o.SetName(name);
  return o;
}

inline engine::Transform& AddHandle(engine::World& w, engine::GameObject& point, const char* name,
                                    engine::Vec3 offset) {
  engine::GameObject& h = AddObject(w, name, &point.transform());
  h.AddComponent<railshot::BSPath::ControlPoint>();
  h.transform().SetLocalPosition(offset);
  return h.transform();
}

/// A root object `name` with a Path whose children P0, P1, ... are the given points; built once they are all
/// in.
inline railshot::Path& BuildPath(engine::World& w, const std::vector<PointDef>& defs,
                                 const std::string& name = "Path") {
  engine::GameObject& root = AddObject(w, name);
  auto& path = root.AddComponent<railshot::Path>();
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const PointDef& s = defs[i];
    std::string pointName =
        "P";  // built up in steps: g++ 12 misreads "P" + to_string(i) under -O2 (-Wrestrict)
    pointName += std::to_string(i);
    engine::GameObject& o = AddObject(w, pointName, &root.transform());
    o.transform().SetLocalPosition(s.position);
    auto& point = o.AddComponent<railshot::PathPoint>();
    point.nextPointType = s.next;
    point.pathSmooth = s.pathSmooth;
    point.nextControlPoint = &AddHandle(w, o, "Next", s.nextHandle);
    point.prevControlPoint = &AddHandle(w, o, "Prev", s.prevHandle);
  }
  // Creating the Path built it before it had points; build again as a loaded scene would have it.
  path.UpdatePath();
  path.lastPosition = root.transform().Position();
  return path;
}

/// Flat points on the z axis at the given distances: polyline distances equal the z values.
inline railshot::Path& BuildLine(engine::World& w, const std::vector<float>& zs,
                                 const std::string& name = "Path") {
  std::vector<PointDef> defs;
  for (float z : zs) defs.push_back({{0, 0, z}});
  return BuildPath(w, defs, name);
}

}  // namespace test
