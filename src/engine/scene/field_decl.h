// The builder that a field declaration returns: the constraints that chain on the field just declared
// (`.RS_FIELD(_hp).Positive()`), kept in its FieldInfo. Testing built values is constraints.h's.
#pragma once

#include "engine/scene/registry.h"

namespace engine {

/// The builder right after a tuning field: the constraints below apply to that field, and every TypeBuilder
/// call goes on declaring the type.
template <class T, class M, class C>
class FieldDecl : public TypeBuilder<T> {
 public:
  FieldDecl(TypeInfo& info, std::size_t index, M C::*member)
      : TypeBuilder<T>(info), index_(index), member_(member) {}

  /// The reference must be set (every entry, for a list); `why` says what the component does with it.
  FieldDecl& Required(std::string why = {}) {
    static_assert(detail::ReferenceField<M>(), "Required() applies to references and lists of references");
    return Add({FieldConstraint::Kind::Required, 0, std::move(why)});
  }
  /// At least `x` (every axis of a vector, every entry of a list).
  FieldDecl& Min(double x) { return Bound(FieldConstraint::Kind::Min, x); }
  /// At most `x`.
  FieldDecl& Max(double x) { return Bound(FieldConstraint::Kind::Max, x); }
  /// Greater than `x`.
  FieldDecl& Above(double x) { return Bound(FieldConstraint::Kind::Above, x); }
  /// Less than `x`.
  FieldDecl& Below(double x) { return Bound(FieldConstraint::Kind::Below, x); }
  /// Greater than 0: a divisor, a size, a time limit.
  FieldDecl& Positive() { return Above(0); }
  /// From `lo` to `hi`, both included.
  FieldDecl& Range(double lo, double hi) { return Min(lo).Max(hi); }

 private:
  FieldDecl& Bound(FieldConstraint::Kind kind, double x) {
    static_assert(detail::NumericField<M>(), "bounds apply to numbers, vectors and lists of them");
    return Add({kind, x, {}});
  }
  FieldDecl& Add(FieldConstraint k) {
    FieldInfo& f = this->info_.fields_[index_];
    f.constraints.push_back(std::move(k));
    if (!f.test) {
      f.test = [member = member_](const Component& c, const FieldConstraint& constraint) {
        return detail::TestConstraint(static_cast<const T&>(c).*member, constraint);
      };
    }
    return *this;
  }

  std::size_t index_;
  M C::*member_;
};

}  // namespace engine
