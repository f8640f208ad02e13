// The world matrix render-side components draw an object at: its attachment node's world
// transform when the object is attached, else its own transform.
#pragma once

#include "base/math/kt_matrix4.h"

class KtWorldObjectComponent;

namespace KtObjectWorldMatrix {
// Identity without an owner.
KtMatrix4 of(const KtWorldObjectComponent* owner);
} // namespace KtObjectWorldMatrix
