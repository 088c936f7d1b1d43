// One problem found in a scene or template file, with everything a level designer needs to find it.
// The loader and the validator produce these; the runner prints them.
#pragma once

#include <string>

namespace engine {

/// Where a problem is (file, JSON path, object path, component, field) and what it is.
struct LoadError {
  std::string file;
  std::string jsonPath;    ///< such as /objects/0/children/2/components/0/pathSmooth
  std::string objectPath;  ///< such as /Path/P0
  std::string component;   ///< component type, when the problem is in one
  std::string field;       ///< field name, when the problem is in one
  std::string message;
  int line = 0;    ///< 1-based, for syntax errors and line-based files; 0: none
  int column = 0;  ///< 1-based; 0: the whole line is meant

  /// One line: "file:line:col: json path: object path: Type.field: message" (empty parts left out).
  std::string ToString() const;
};

}  // namespace engine
