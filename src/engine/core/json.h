// The JSON type used for scene data, field values and traces: key order is kept as written.
// Parsing and error positions live in the scene loader.
#pragma once

#include <nlohmann/json.hpp>

namespace engine {

using Json = nlohmann::ordered_json;

/// A float as JSON with its shortest decimal spelling (0.4f reads 0.4, not 0.4000000059604645).
Json FloatJson(float f);

}  // namespace engine
