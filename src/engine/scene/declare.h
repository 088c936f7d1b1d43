// What a component header needs to declare its fields: the builder's name. The builder itself, with its
// fields, constraints and operations, is engine/scene/registry.h, included by the component's source.
#pragma once

namespace engine {

template <class T>
class TypeBuilder;

}  // namespace engine
