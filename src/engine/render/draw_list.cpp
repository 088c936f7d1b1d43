// Grouping a frame's instances into batches, and turning ribbons into camera-facing triangles, without
// allocating once the storage has grown. What an object adds is its renderer's; drawing is the GL renderer's.
#include "engine/render/draw_list.h"

#include <algorithm>
#include <glm/gtc/matrix_inverse.hpp>

#include "engine/core/world.h"
#include "engine/render/mesh.h"
#include "engine/render/render_lists.h"

namespace engine {

namespace {

Vec4 Rgba(Color c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

BatchKey DrawList::KeyFor(const Mesh& mesh, const Material* material, const SurfaceValues& surface) {
  return BatchKey{&mesh, material, surface.Transparent()};
}

void DrawList::Clear() {
  items_.clear();
  batches_.clear();
  arranged_.clear();
  ribbonPoints_.clear();
  ribbonVertices_.clear();
  ribbonStart_ = 0;
}

void DrawList::Add(const Mesh& mesh, const Material* material, const SurfaceValues& s, const Mat4& model,
                   bool blended) {
  Item item;
  item.key = KeyFor(mesh, material, s);
  item.key.transparent = item.key.transparent || blended;
  item.instance.model = model;
  const glm::mat3 normal = glm::inverseTranspose(glm::mat3(model));
  for (int c = 0; c < 3; ++c) item.instance.normal[c] = Vec4(normal[c], 0);
  item.instance.color = Rgba(s.color);
  item.instance.specular = Vec4(s.specColor.r, s.specColor.g, s.specColor.b, s.shininess);
  item.instance.emission = Rgba(s.emission);
  items_.push_back(item);
}

void DrawList::BeginRibbon() { ribbonStart_ = ribbonPoints_.size(); }

void DrawList::AddRibbonPoint(Vec3 position, float width, Color color) {
  ribbonPoints_.push_back(RibbonPoint{position, width, Rgba(color)});
}

void DrawList::EndRibbon() {
  const std::size_t count = ribbonPoints_.size() - ribbonStart_;
  if (count < 2) {
    ribbonPoints_.resize(ribbonStart_);
    return;
  }
  Vec3 sum{0, 0, 0};
  for (std::size_t i = ribbonStart_; i < ribbonPoints_.size(); ++i) sum += ribbonPoints_[i].position;
  Item item;
  item.key = BatchKey{nullptr, nullptr, true, true};
  item.instance.model = glm::translate(Mat4(1), sum / static_cast<float>(count));
  item.ribbonFirst = static_cast<uint32_t>(ribbonStart_);
  item.ribbonCount = static_cast<uint32_t>(count);
  items_.push_back(item);
  ribbonStart_ = ribbonPoints_.size();
}

void DrawList::AppendRibbon(const Item& item, Vec3 eye) {
  const RibbonPoint* p = ribbonPoints_.data() + item.ribbonFirst;
  const auto n = static_cast<int>(item.ribbonCount);
  Vec3 side{0, 0, 0};
  Vec3 left{0, 0, 0}, right{0, 0, 0};
  for (int i = 0; i < n; ++i) {
    // Across the ribbon: square to its run at this point and to the line of sight, so it shows its face.
    const Vec3 along = p[std::min(i + 1, n - 1)].position - p[std::max(i - 1, 0)].position;
    const Vec3 toEye = eye - p[i].position;
    Vec3 across = Normalize(Cross(along, toEye));
    // Seen end on, or at a standstill, the run gives no direction: keep the last one, or any square to the
    // line of sight.
    if (across == kZero) across = side;
    if (across == kZero) across = Normalize(Cross(kUp, toEye));
    if (across == kZero) across = kRight;
    side = across;
    const Vec3 half = across * (p[i].width * 0.5f);
    const Vec3 l = p[i].position - half, r = p[i].position + half;
    if (i > 0) {
      const Vec4 c0 = p[i - 1].color, c1 = p[i].color;
      ribbonVertices_.push_back({left, c0});
      ribbonVertices_.push_back({right, c0});
      ribbonVertices_.push_back({l, c1});
      ribbonVertices_.push_back({right, c0});
      ribbonVertices_.push_back({r, c1});
      ribbonVertices_.push_back({l, c1});
    }
    left = l;
    right = r;
  }
}

void DrawList::Collect(World& world, Vec3 eye, Vec3 forward) {
  Clear();
  for (const ObjectRenderer* r : RenderLists::Of(world).renderers.Items()) r->Submit(*this);
  Arrange(eye, forward);
}

void DrawList::Arrange(Vec3 eye, Vec3 forward) {
  batches_.clear();
  arranged_.clear();
  ribbonVertices_.clear();
  order_.clear();

  // Opaque: one batch per key, in order of first appearance. Few keys per frame, so a linear search with
  // a last-hit shortcut beats hashing.
  std::size_t last = 0;
  for (Item& item : items_) {
    if (item.key.transparent) continue;
    if (last >= batches_.size() || !(batches_[last].key == item.key)) {
      last =
          std::find_if(batches_.begin(), batches_.end(), [&](const Batch& b) { return b.key == item.key; }) -
          batches_.begin();
      if (last == batches_.size()) batches_.push_back(Batch{item.key, 0, 0});
    }
    ++batches_[last].count;
  }
  uint32_t next = 0;
  for (Batch& b : batches_) {
    b.first = next;
    next += b.count;
    b.count = 0;
  }
  arranged_.resize(next);
  for (const Item& item : items_) {
    if (item.key.transparent) continue;
    for (Batch& b : batches_) {
      if (b.key == item.key) {
        arranged_[b.first + b.count++] = item.instance;
        break;
      }
    }
  }

  // Blended: farthest first along the view axis, so nearer glass covers farther glass.
  for (uint32_t i = 0; i < items_.size(); ++i) {
    Item& item = items_[i];
    if (!item.key.transparent) continue;
    item.depth = Dot(Vec3(item.instance.model[3]) - eye, forward);
    order_.push_back(i);
  }
  std::sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) {
    if (items_[a].depth != items_[b].depth) return items_[a].depth > items_[b].depth;
    return a < b;
  });
  for (uint32_t i : order_) {
    const Item& item = items_[i];
    if (item.key.ribbon) {
      if (batches_.empty() || !(batches_.back().key == item.key)) {
        batches_.push_back(Batch{item.key, static_cast<uint32_t>(ribbonVertices_.size()), 0});
      }
      const std::size_t before = ribbonVertices_.size();
      AppendRibbon(item, eye);
      batches_.back().count += static_cast<uint32_t>(ribbonVertices_.size() - before);
      continue;
    }
    if (batches_.empty() || !batches_.back().key.transparent || !(batches_.back().key == item.key)) {
      batches_.push_back(Batch{item.key, static_cast<uint32_t>(arranged_.size()), 0});
    }
    arranged_.push_back(item.instance);
    ++batches_.back().count;
  }
}

}  // namespace engine
