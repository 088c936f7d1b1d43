// Bindings: a scene-data field that names an operation to call, { "call": "PATH:Type.Method", "args": [...]
// }. Buttons, dropdowns and other callers hold them; the registry knows the operations.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/scene/field_traits.h"

namespace engine {

struct OpInfo;

/// One bound operation on a component, resolved and checked when the scene loads.
class Binding {
 public:
  /// True when it names an operation on a live component.
  explicit operator bool() const { return target_ && op_; }
  /// Calls the operation with the bound arguments; returns an error message, empty on success.
  std::string Invoke() const;
  /// The text as written ("/UI:UIController.OnStart_BtnClick").
  const std::string& Text() const { return text_; }
  const Json& Args() const { return args_; }

 private:
  friend struct FieldTraits<Binding>;
  Ref<Component> target_;
  const OpInfo* op_ = nullptr;
  Json args_ = Json::array();
  std::string text_;
};

template <>
struct FieldTraits<Binding> {
  static std::string TypeName() { return "binding"; }
  static Json Get(const Binding& b);
  static void Write(TraceValue& out, const Binding& b);
  static bool Set(Binding& v, const Json& j, FieldContext& ctx);
};

}  // namespace engine
