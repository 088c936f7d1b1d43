// An RGBA8 image in memory that materials and property blocks can name; nothing is read from image files.
// Uploading is the GL renderer's; the built-in flat shader does not sample textures yet.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/debug_draw.h"

namespace engine {

/// Pixels, rows bottom-up, four bytes each.
class Texture {
 public:
  Texture(int width, int height, std::vector<uint8_t> rgba);
  /// A 1x1 texture of one colour.
  static std::shared_ptr<const Texture> Solid(Color color);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<uint8_t>& Pixels() const { return rgba_; }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> rgba_;
};

}  // namespace engine
