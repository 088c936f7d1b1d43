// An enemy of an encounter; for now only the type that encounters list their enemies by.
// Its health, aim, weapon and death arrive with the enemy itself.
#pragma once

#include "engine/core/component.h"

namespace railshot {

/// One enemy placed in a level.
class Enemy : public engine::Component {};

}  // namespace railshot
