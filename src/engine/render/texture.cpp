// RGBA8 images generated in code; the renderer decides when to upload them.
// Files of image data are not part of the game's look, so there is no decoder here.
#include "engine/render/texture.h"

#include "engine/core/assert.h"
#include "engine/math/math.h"

namespace engine {

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
  RS_ASSERT(width > 0 && height > 0 && rgba_.size() == static_cast<std::size_t>(width * height * 4),
            "a texture holds width x height RGBA pixels");
}

std::shared_ptr<const Texture> Texture::Solid(Color c) {
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255)); };
  return std::make_shared<const Texture>(1, 1,
                                         std::vector<uint8_t>{byte(c.r), byte(c.g), byte(c.b), byte(c.a)});
}

}  // namespace engine
