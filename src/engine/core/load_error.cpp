// Formatting a load problem as the one line that messages show.
#include "engine/core/load_error.h"

namespace engine {

std::string LoadError::ToString() const {
  std::string s = file;
  // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on chains of operator+ when optimising.
  if (line > 0) {
    s += ':';
    s += std::to_string(line);
    if (column > 0) {
      s += ':';
      s += std::to_string(column);
    }
  }
  if (!jsonPath.empty()) {
    s += ": ";
    s += jsonPath;
  }
  if (!objectPath.empty()) {
    s += ": object ";
    s += objectPath;
  }
  if (!component.empty())
    s += ": " + component + (field.empty() ? "" : "." + field);
  else if (!field.empty())
    s += ": " + field;
  return s + ": " + message;
}

}  // namespace engine
