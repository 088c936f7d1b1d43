// The enemy mover's own fields; moving is the path mover's, reacting is the enemy's.
// The base fields are inherited through the registry.
#include "path/enemy_path_mover.h"

namespace railshot {

void EnemyPathMover::Declare(engine::TypeBuilder<EnemyPathMover>& t) {
  t.RS_FIELD(moveOnStartAction).RS_FIELD(lookAtPlayerOnEndPath);
}

}  // namespace railshot
