// Object templates: stored object trees under assets/templates/, parsed once and kept by name.
// Building a template's objects is the loader's job.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/load_error.h"

namespace engine {

/// One parsed template file: a single root object description.
class ObjectTemplate {
 public:
  /// The JSON path of the root object in a template file, where the paths of its problems start.
  static constexpr std::string_view kRootPath = "/objects/0";

  /// Reads the template file `file` under the name `name`; null with the reasons appended to `errors`.
  static std::unique_ptr<ObjectTemplate> Read(const std::string& name, const std::string& file,
                                              std::vector<LoadError>& errors);

  const std::string& Name() const { return name_; }
  const std::string& File() const { return file_; }
  /// The root object's JSON, as in a scene file's "objects" entry.
  const Json& Root() const { return root_; }

 private:
  friend class SceneLoader;
  ObjectTemplate() = default;

  std::string name_;
  std::string file_;
  Json root_;
  bool checked_ = false;   // built once to find its faults
  bool checking_ = false;  // being built now (a template may name itself, as a bullet's impact might)
  std::vector<LoadError> faults_;
};

/// The templates of one assets folder, parsed on first use.
class TemplateLibrary {
 public:
  explicit TemplateLibrary(std::string dir) : dir_(std::move(dir)) {}

  /// The template `name` (a file name without .json), or null with the reasons appended to `errors`.
  ObjectTemplate* Get(const std::string& name, std::vector<LoadError>& errors);
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
  std::map<std::string, std::unique_ptr<ObjectTemplate>> cache_;
  std::map<std::string, std::vector<LoadError>> failures_;
};

}  // namespace engine
