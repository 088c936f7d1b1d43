// Resolving and invoking bindings: the target object by path, the component by type, the operation by name.
// What an operation does is its component's.
#include "engine/scene/binding.h"

#include "engine/core/game_object.h"
#include "engine/scene/registry.h"

namespace engine {

// Set does the checking and Invoke only the calling. Set splits the text into path, type and
// method, looks the operation up in the registry and stores it at once, but leaves the target to a
// callback handed to the context. Until that callback has found a component the binding tests
// false, and Invoke returns a message instead of calling. Get and Write both give back the stored
// text and arguments, not the resolved target.
std::string Binding::Invoke() const {
  if (!*this) return "the binding \"" + text_ + "\" has no live target";
  return op_->call(*target_.Get(), args_);
}

Json FieldTraits<Binding>::Get(const Binding& b) {
  // Empty text marks an unset binding. Empty arguments are left out, which Set reads back as an
  // empty list.
  if (b.text_.empty()) return nullptr;
  Json j{{"call", b.text_}};
  if (!b.args_.empty()) j["args"] = b.args_;
  return j;
}

void FieldTraits<Binding>::Write(TraceValue& out, const Binding& b) {
  if (b.text_.empty()) {
    out.Null();
    return;
  }
  out.BeginObject();
  out.Key("call");
  out.Put(b.text_);
  if (!b.args_.empty()) {
    out.Key("args");
    out.Put(b.args_);
  }
  out.EndObject();
}

bool FieldTraits<Binding>::Set(Binding& v, const Json& j, FieldContext& ctx) {
  if (j.is_null()) {
    v = Binding{};
    return true;
  }
  // The size tests refuse extra keys, so a misspelt "arg" beside "call" is an error and not a
  // silently dropped list.
  const bool shape = j.is_object() && j.contains("call") && j["call"].is_string() &&
                     (j.size() == 1 || (j.size() == 2 && j.contains("args") && j["args"].is_array()));
  if (!shape) {
    ctx.Fail("expected a binding { \"call\": \"PATH:Type.Method\", \"args\": [...] }, got " + j.dump());
    return false;
  }
  const std::string text = j["call"].get<std::string>();
  // Searching from the end lets the path itself hold colons and dots. In
  // "/UI:UIController.OnStart_BtnClick" the colon is at 3 and the dot at 16, giving "/UI",
  // "UIController" and "OnStart_BtnClick". A dot below colon + 2 would leave the type name empty.
  const std::size_t colon = text.rfind(':');
  const std::size_t dot = text.rfind('.');
  if (colon == std::string::npos || colon == 0 || dot == std::string::npos || dot < colon + 2 ||
      dot + 1 == text.size()) {
    ctx.Fail("expected \"PATH:Type.Method\", got \"" + text + "\"", "/call");
    return false;
  }
  const std::string path = text.substr(0, colon);
  const std::string typeName = text.substr(colon + 1, dot - colon - 1);
  const std::string method = text.substr(dot + 1);
  const TypeInfo* type = Registry::Instance().Find(typeName);
  if (!type) {
    ctx.Fail("unknown component type \"" + typeName + "\"", "/call");
    return false;
  }
  const Json args = j.contains("args") ? j["args"] : Json::array();
  const OpInfo* op = type->FindOp(method, static_cast<int>(args.size()));
  // The second lookup ignores the argument count, so a known method called with the wrong number
  // of arguments gets the arity message below and not "no operation".
  if (!op) op = type->FindOp(method);
  if (!op) {
    ctx.Fail(typeName + " has no operation \"" + method + "\"", "/call");
    return false;
  }
  if (static_cast<int>(args.size()) != op->arity) {
    ctx.Fail(typeName + "." + method + op->signature + " takes " + std::to_string(op->arity) +
                 " argument(s), got " + std::to_string(args.size()),
             "/args");
    return false;
  }
  v.text_ = text;
  v.args_ = args;
  v.op_ = op;
  // The callback writes through a reference to v, so the binding must stay at the same address
  // until it runs. It takes the first component whose type is, or derives from, the named one.
  ctx.DeferRef(path, "/call", [&v, type](GameObject& target) -> std::string {
    for (const auto& c : target.Components()) {
      if (c->Type() && c->Type()->IsA(type)) {
        v.target_ = c.get();
        return {};
      }
    }
    return "object " + target.transform().Path() + " has no " + type->Name() + " component";
  });
  return true;
}

}  // namespace engine
