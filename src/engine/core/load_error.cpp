// Formatting a load problem as the one line that messages show.
#include "engine/core/load_error.h"

#include "engine/core/printable_text.h"

namespace engine {

std::string LoadError::ToString() const {
  // Every part may hold text from a file; escaped, none can break the line.
  std::string s = PrintableText(file);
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
    s += PrintableText(jsonPath);
  }
  if (!objectPath.empty()) {
    s += ": object ";
    s += PrintableText(objectPath);
  }
  if (!component.empty()) {
    s += ": ";
    s += PrintableText(component);
    if (!field.empty()) {
      s += '.';
      s += PrintableText(field);
    }
  } else if (!field.empty()) {
    s += ": ";
    s += PrintableText(field);
  }
  s += ": ";
  s += PrintableText(message);
  return s;
}

}  // namespace engine
