// Declares the bone thickness field; the figure renderer reads it each frame.
// Nothing runs per frame here.
#include "engine/render/figure_bone.h"

namespace engine {

void FigureBone::Declare(TypeBuilder<FigureBone>& t) { t.RS_FIELD(radius).Positive(); }

}  // namespace engine
