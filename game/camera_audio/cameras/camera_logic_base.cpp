// The camera logic base and the logic types registered without a class of their own.
#include "camera_audio/cameras/camera_logic_base.h"

#include "camera_audio/cameras/camera_chase_component.h"
#include "ui/utils/utils.h"

// Registers the logic types and gives camera logics their shared start, taken from the component's
// current camera, and a look-at matrix built from cross products.
KT_DEFINE_TYPE(CameraLogicBase, "CamLogicBase", nullptr);
KT_DEFINE_TYPE(CameraLogicPositionAdvance, "CamLogicPosAdv", &CameraLogicBase::s_typeInfo);
KT_DEFINE_TYPE(CameraTypeBase, "CamTypeBase", nullptr);
KT_DEFINE_TYPE(CameraUILogic, "CamUILogic", nullptr);

void CameraLogicBase::begin(CameraChaseComponent* component) {
  owner = component;
  if (component != nullptr) transform = component->getCameraTransform();
  elapsed = 0.0f;
}

KtMatrix4 cameraLookAt(const KtVector4& eye, const KtVector4& aim, const KtVector4& up, const KtVector4& side) {
  const KtVector4 back = Utils::normalise({eye.x - aim.x, eye.y - aim.y, eye.z - aim.z, 0.0f});
  KtVector4 x = Utils::normalise(Utils::cross(up, back));
  // With up parallel to the view the cross product vanishes and leaves no X axis, so side steps
  // in. Y is then derived from back and x.
  if (x.x == 0.0f && x.y == 0.0f && x.z == 0.0f) x = side;
  KtMatrix4 m;
  m.col[0] = x;
  m.col[1] = Utils::cross(back, x);
  m.col[2] = back;
  m.col[3] = {eye.x, eye.y, eye.z, 1.0f};
  return m;
}
