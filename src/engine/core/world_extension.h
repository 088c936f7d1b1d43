// The slot through which a layer above the core keeps a service of its own in each world (the IK layer's
// record of turned bones). The core only owns and frees them; what each holds is its layer's.
#pragma once

namespace engine {

/// A per-world service of a higher layer, owned by the world and freed after its objects are gone.
class WorldExtension {
 public:
  virtual ~WorldExtension() = default;
};

}  // namespace engine
