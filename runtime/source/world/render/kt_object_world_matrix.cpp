// World matrix of an object for the render side.
#include "world/render/kt_object_world_matrix.h"

#include "world/kt_world_object_component.h"

KtMatrix4 KtObjectWorldMatrix::of(const KtWorldObjectComponent* owner) {
  if (owner == nullptr) return KtMatrix4{};
  return owner->transform;
}
