// The base of the camera logics a chase component stacks and blends: each gives a camera
// transform and a field of view every frame, and says by its update's result whether it wants to
// stay on the stack.
#pragma once

#include "base/core/kt_object_type_info.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class CameraChaseComponent;
struct KtVector4;

// A camera transform at eye looking at aim (the camera looks along its -Z) with world up; side is
// the X axis used when the view is straight up or down.
KtMatrix4 cameraLookAt(const KtVector4& eye, const KtVector4& aim, const KtVector4& up, const KtVector4& side);

class CameraLogicBase {
  KT_DECLARE_ROOT_TYPE()

public:
  CameraLogicBase() = default;
  virtual ~CameraLogicBase() = default;
  CameraLogicBase(const CameraLogicBase&) = delete;
  CameraLogicBase& operator=(const CameraLogicBase&) = delete;

  // Takes the owner and starts from its current camera; elapsed back to 0.
  virtual void begin(CameraChaseComponent* component);
  virtual void end() { owner = nullptr; }
  // Adds dt to elapsed; false asks the component to blend the logic out.
  virtual bool update(float dt) {
    elapsed += dt;
    return active != 0;
  }
  virtual void reset() {}
  void setActive(bool value) {
    previousActive = active;
    active = value ? 1 : 0;
  }
  // Leaves the component without end().
  void detach() {
    owner = nullptr;
    previousActive = active = 0;
  }

  KtMatrix4 transform;
  float fieldOfView = 0.0f;  // degrees
  float elapsed = 0.0f;
  CameraChaseComponent* owner = nullptr;
  uint8_t previousActive = 0;
  uint8_t active = 0;
};

// Types the data may name that nothing here builds: registered only, never instantiated.
struct CameraLogicPositionAdvance {
  static KtObjectTypeInfo s_typeInfo;  // "CamLogicPosAdv", a camera logic
};
struct CameraTypeBase {
  static KtObjectTypeInfo s_typeInfo;  // "CamTypeBase", a root
};
struct CameraUILogic {
  static KtObjectTypeInfo s_typeInfo;  // "CamUILogic", a root
};
