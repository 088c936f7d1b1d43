// Reads the scene's render settings and sun into one frame's environment.
// The shaders that use it are in the GL renderer.
#include "engine/render/render_settings.h"

#include "engine/core/world.h"
#include "engine/render/light.h"
#include "engine/render/render_lists.h"

namespace engine {

RenderSettings::RenderSettings() { SetListMembership(RenderLists::Membership<RenderSettings>()); }

void RenderSettings::Declare(TypeBuilder<RenderSettings>& t) {
  t.RS_FIELD(ambientColor)
      .RS_FIELD(skyTopColor)
      .RS_FIELD(skyHorizonColor)
      .RS_FIELD(fog)
      .RS_FIELD(fogColor)
      .RS_FIELD(fogStart)
      .Min(0)
      .RS_FIELD(fogEnd)
      .Check([](const RenderSettings& s, Validation& v) {
        // The negated comparison rejects equal distances and also NaN, which a plain fogEnd <=
        // fogStart would let through.
        if (!(s.fogEnd > s.fogStart)) v.Error(s, "fogEnd", "must lie beyond fogStart");
      });
}

// Starts from Environment's own defaults; settings and sun are then looked up independently, so a
// world lacking either keeps the defaults for that part.
Environment Environment::Of(World& world) {
  Environment e;
  const auto settings = RenderLists::Of(world).settings.Items();
  if (!settings.empty()) {
    // Only the first listed settings component counts; others are ignored, not blended.
    const RenderSettings* s = settings[0];
    e.ambient = s->ambientColor;
    e.skyTop = s->skyTopColor;
    e.skyHorizon = s->skyHorizonColor;
    e.fog = s->fog;
    e.fogColor = s->fogColor;
    e.fogStart = s->fogStart;
    e.fogEnd = s->fogEnd;
  }
  if (const Light* sun = Light::Main(world)) {
    e.sunDirection = Normalize(sun->Direction());
    // Intensity is folded into the colour and alpha is dropped: (1, 0.5, 0) at intensity 2 becomes
    // (2, 1, 0), so channels may exceed 1.
    e.sunColor = Vec3(sun->color.r, sun->color.g, sun->color.b) * sun->intensity;
  }
  return e;
}

}  // namespace engine
