// References from component fields to shared assets under assets/ ({ "asset": "anim/panel" }).
// Each asset class says how it is read (T::Kind()); the world keeps one copy per name.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/field_traits.h"

namespace engine {

/// A shared, read-only asset of class T. T provides `static const AssetKind& Kind()`, whose load builds a T.
template <class T>
class AssetRef {
 public:
  AssetRef() = default;
  AssetRef(std::string name, std::shared_ptr<const T> asset)
      : name_(std::move(name)), asset_(std::move(asset)) {}
  const T* Get() const { return asset_.get(); }
  const T* operator->() const { return asset_.get(); }
  explicit operator bool() const { return asset_ != nullptr; }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::shared_ptr<const T> asset_;
};

template <class T>
struct FieldTraits<AssetRef<T>> {
  static std::string TypeName() { return std::string("asset ") + T::Kind().name; }
  static Json Get(const AssetRef<T>& a) { return a ? Json(a.Name()) : Json(nullptr); }
  static void Write(TraceValue& out, const AssetRef<T>& a) {
    if (a) {
      out.Put(a.Name());
    } else {
      out.Null();
    }
  }
  static bool Set(AssetRef<T>& v, const Json& j, FieldContext& ctx) {
    if (j.is_null()) {
      v = {};
      return true;
    }
    if (!j.is_object() || j.size() != 1 || !j.contains("asset") || !j["asset"].is_string()) {
      ctx.Fail("expected an asset reference { \"asset\": NAME }, got " + j.dump());
      return false;
    }
    const std::string name = j["asset"].get<std::string>();
    std::shared_ptr<const void> asset = ctx.ResolveAsset(name, T::Kind(), {});
    if (!asset) return false;
    v = AssetRef<T>(name, std::static_pointer_cast<const T>(asset));
    return true;
  }
};

}  // namespace engine
