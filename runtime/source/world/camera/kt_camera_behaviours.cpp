// The five camera behaviours and their factories.
#include "world/camera/kt_camera_behaviours.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_property_store.h"
#include "world/render/kt_render_property_reader.h"

#include <cmath>
#include <cstring>

// Supplies the behaviours that shape a camera's state each frame: one replays animated values,
// three follow or watch a target object, and one shakes the view. KtCameraComponent::update passes
// the same KtCameraState to each behaviour beside it in child order, so a behaviour sees what the
// earlier ones wrote. The target-based ones share KtLinkedCameraComponent: initialise reads
// targetId and finds the exist component, activate asks that component for a link, and linkAdded
// and linkRemoved set and clear the target pointer. Until a target arrives, their updates use a
// fallback or a fixed view. The factories at the end create the components from a pool.
KT_DEFINE_TYPE(KtAnimatedCameraComponent, "AnimCamera", &KtCameraBehaviourComponent::s_typeInfo);
KT_DEFINE_TYPE(KtLinkedCameraComponent, "LinkedCamera", &KtCameraBehaviourComponent::s_typeInfo);
KT_DEFINE_TYPE(KtChaseCameraComponent, "ChaseCamera", &KtLinkedCameraComponent::s_typeInfo);
KT_DEFINE_TYPE(KtInCarCameraComponent, "InCarCamera", &KtLinkedCameraComponent::s_typeInfo);
KT_DEFINE_TYPE(KtShakeCameraComponent, "ShakeCamera", &KtCameraBehaviourComponent::s_typeInfo);
KT_DEFINE_TYPE(KtTrackingCameraComponent, "TrackingCamera", &KtLinkedCameraComponent::s_typeInfo);

// The same name is used to add the link, to remove it and to recognise it in the callbacks, so
// links made for other purposes are ignored.
const KtShortName KtLinkedCameraComponent::kLinkName("cameraTarget");

namespace {
float length3(const KtVector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Reads a required property: missing ones are reported (87) and reading goes on.
struct Required {
  KtComponentInitContext& ctx;
  KtErrorCode code = 0;
  // Keeps the code of the last missing property. Callers look at it after all their reads, so one
  // pass reports every missing name.
  void check(bool found, const char* name) {
    if (!found) code = ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName(name), nullptr);
  }
  void readFloat(const char* name, float& out) { check(KtRenderPropertyReader::readFloat(ctx.sources, name, out), name); }
  void readVector(const char* name, KtVector4& out) {
    check(KtRenderPropertyReader::readVector(ctx.sources, name, &out.x), name);
    // Clears the fourth component whether or not the property was found, since offsets and
    // directions use only x, y and z.
    out.w = 0.0f;
  }
  void readId(const char* name, KtWorldObjectId& out) {
    check(KtRenderPropertyReader::readObjectId(ctx.sources, name, out), name);
  }
};

// Publishes each value as plain memory; the code of the last one that failed.
struct Publisher {
  KtPropertyStore& store;
  KtPropertyPath& path;
  KtErrorCode code = 0;
  // A failure does not stop the values after it from being published.
  void value(const char* name, void* data, uint32_t size) {
    if (KtErrorCode c = store.publishValue(path, name, data, size, nullptr)) code = c;
  }
};

KtCameraComponent* cameraOf(KtGameComponentHierarchy* parent) {
  return static_cast<KtCameraComponent*>(KtGameObjectInstance::findComponent(parent, &KtCameraComponent::s_typeInfo));
}

// Hamilton product a * b. Order matters: used as a rotation, the result applies b first and then
// a.
KtQuaternion multiply(const KtQuaternion& a, const KtQuaternion& b) {
  return KtQuaternion{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Uses only the first three columns, so the translation in col[3] is left out and callers add it
// where they need a point. Any scale in those columns carries over to the result.
KtVector4 rotate(const KtMatrix4& m, const KtVector4& v) {
  return KtVector4{m.col[0].x * v.x + m.col[1].x * v.y + m.col[2].x * v.z,
                   m.col[0].y * v.x + m.col[1].y * v.y + m.col[2].y * v.z,
                   m.col[0].z * v.x + m.col[1].z * v.y + m.col[2].z * v.z, 0.0f};
}

KtVector4 add(const KtVector4& a, const KtVector4& b) { return KtVector4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
} // namespace

// Takes over the camera's pose and lens as starting values for the animation. It fails when there
// is no camera under the same parent.
KtErrorCode KtAnimatedCameraComponent::copyFromCamera() {
  KtCameraComponent* camera = cameraOf(parent);
  KT_FAIL_IF(camera == nullptr, KtErr::kFailed, "AnimCamera %s: no camera beside it", name.text);
  const KtCameraState& s = camera->current();
  position = s.position;
  rotation = s.rotation;
  // Turns the aperture back into an angle in radians. A width of 2 at an effective focal length of
  // 1 gives 2 * atan(1), about 1.571, which is 90 degrees.
  fov = 2.0f * std::atan(0.5f * s.lens.apertureWidth / (s.lens.focalLength - s.lens.focalOffset));
  nearClip = s.lens.nearClip;
  farClip = s.lens.farClip;
  return 0;
}

KtErrorCode KtAnimatedCameraComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtCameraBehaviourComponent::initialise(ctx, assets)) return code;
  return copyFromCamera();
}

// Copies again on each activation, so the animation starts from the camera's state at that moment
// and not from the one at initialisation or from values left by an earlier run.
KtErrorCode KtAnimatedCameraComponent::activate() { return copyFromCamera(); }

KtErrorCode KtAnimatedCameraComponent::publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t) {
  Publisher p{store, path};
  // Sizes are in bytes: 16 for a vector or quaternion of four floats, 4 for a single float. They
  // must follow the member types if those change.
  p.value("position", &position, 16);
  p.value("rotation", &rotation, 16);
  p.value("fov", &fov, 4);
  p.value("near_clip", &nearClip, 4);
  p.value("far_clip", &farClip, 4);
  return p.code;
}

KtErrorCode KtAnimatedCameraComponent::update(double, KtCameraState& state) {
  if (parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo)) {
    const KtMatrix4& m = static_cast<KtWorldObjectComponent*>(parent)->transform;
    position = add(rotate(m, position), m.col[3]);
    rotation = multiply(KtCameraMath::quaternionOf(m), rotation);
  }
  // Pose and clip planes replace whatever earlier behaviours wrote, instead of adding to it.
  state.position = position;
  state.rotation = rotation;
  KtCameraLens& lens = state.lens;
  // The aspect ratio has to be taken before apertureWidth is overwritten, because the height is
  // rebuilt from it below. An aperture of 1.6 by 0.9 keeps its ratio of about 1.78 whatever the
  // new width.
  const double a = static_cast<double>(lens.apertureWidth) / lens.apertureHeight;
  const double h = fov == 90.0f ? 2.0 * nearClip : 2.0 * nearClip * std::tan(static_cast<double>(fov) / 2.0);
  const float t = static_cast<float>(std::tan(std::atan(h / (2.0 * a * nearClip))));
  lens.apertureWidth = 2.0f * (lens.focalLength - lens.focalOffset) * t;
  lens.apertureHeight = static_cast<float>(lens.apertureWidth / a);
  lens.nearClip = nearClip;
  lens.farClip = farClip;
  return 0;
}

// The cast to the interface matters: the KtILinkable part may lie at another address than the
// component itself, and the caller only gets a void pointer.
void* KtLinkedCameraComponent::getInterface(const KtObjectTypeInfo* type) {
  return type == &KtILinkable::s_typeInfo ? static_cast<KtILinkable*>(this) : nullptr;
}

// Called as the last step of initialise in the target-based cameras. Both activate and deactivate
// need the pointer it stores and fail with kNotFound without it.
KtErrorCode KtLinkedCameraComponent::findExist() {
  m_exist = static_cast<KtExistComponent*>(KtGameObjectInstance::findComponent(parent, &KtExistComponent::s_typeInfo));
  KT_FAIL_IF(m_exist == nullptr, KtErr::kNotFound, "%s: no exist component beside the camera", name.text);
  return 0;
}

// Only requests the link. The target pointer is not set here but in linkAdded, so update has to
// cope with a null target after activation.
KtErrorCode KtLinkedCameraComponent::activate() {
  if (m_exist == nullptr) return KtError::setLast(KtErr::kNotFound);
  return m_exist->addExistLink(targetId, kLinkName);
}

// Must pass the same targetId and link name as activate, or the link added there would not be the
// one removed.
KtErrorCode KtLinkedCameraComponent::deactivate() {
  if (m_exist == nullptr) return KtError::setLast(KtErr::kNotFound);
  return m_exist->removeExistLink(targetId, kLinkName);
}

KtErrorCode KtLinkedCameraComponent::linkAdded(KtGameComponentHierarchy* object, const KtShortName& link) {
  // The type is checked before the cast. An object of another kind is ignored without an error,
  // and the camera goes on as if it had no target.
  if (link == kLinkName && object != nullptr &&
      KtObjectTypeInfo::isA(object->getType(), &KtWorldObjectComponent::s_typeInfo))
    target = static_cast<KtWorldObjectComponent*>(object);
  return 0;
}

KtErrorCode KtLinkedCameraComponent::linkRemoved(KtGameComponentHierarchy* object, const KtShortName& link) {
  // Compares addresses as base pointers, so the removal of some other object leaves the present
  // target in place. Clearing it stops update from using an object whose link has gone.
  if (link == kLinkName && static_cast<KtGameComponentHierarchy*>(target) == object) target = nullptr;
  return 0;
}

KtErrorCode KtChaseCameraComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtCameraBehaviourComponent::initialise(ctx, assets)) return code;
  Required r{ctx};
  r.readFloat("distance", distance);
  r.readFloat("smoothing", smoothing);
  r.readVector("offset", offset);
  r.readId("target", targetId);
  // Checked only after the last read, so all missing properties are reported before the component
  // gives up.
  if (r.code != 0) return r.code;
  return findExist();
}

KtErrorCode KtChaseCameraComponent::publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t) {
  Publisher p{store, path};
  p.value("distance", &distance, 4);
  p.value("smoothing", &smoothing, 4);
  p.value("offset", &offset, 16);
  p.value("target", targetId.bytes, 16);
  return p.code;
}

// Places the camera behind the target, eases towards that place from the last position, and then
// turns to the target. The turn comes last because lookAt works from state.position.
KtErrorCode KtChaseCameraComponent::update(double dt, KtCameraState& state) {
  if (target == nullptr) {
    state.position = KtVector4{};
    state.lookAt(KtVector4{0.0f, 0.0f, 1.0f, 0.0f});
  } else {
    const KtMatrix4 m = KtCameraMath::targetMatrix(*target);
    // Both height limits are 0, which flattens the target's heading, so the camera stays level
    // with the target before the offset. A target at (10, 2, 0) heading along +x with distance 5
    // gives (5, 2, 0); an offset of (0, 1.5, 0) then lifts it to (5, 3.5, 0). The offset is in
    // world axes and does not turn with the target.
    KtCameraMath::followPoint(state.position, m, distance, 0.0f, 0.0f);
    state.position = add(state.position, offset);
    desiredPosition = state.position;
    if (hasPrevious && (desiredPosition.x != previousPosition.x || desiredPosition.y != previousPosition.y ||
                        desiredPosition.z != previousPosition.z)) {
      const KtVector4 d{desiredPosition.x - previousPosition.x, desiredPosition.y - previousPosition.y,
                        desiredPosition.z - previousPosition.z, 0.0f};
      const float l = length3(d);
      // Gaps of 1 cm or less, and gaps as large as the follow distance or larger, are not
      // smoothed: the camera goes straight to the desired position. A target that jumps far away
      // is therefore reached in one frame.
      if (l > 0.01f && l < distance) {
        // a long frame must not carry the camera past where it is heading
        float k = static_cast<float>(dt) * smoothing;
        k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
        state.position = KtVector4{previousPosition.x + d.x * k, previousPosition.y + d.y * k,
                                   previousPosition.z + d.z * k, 0.0f};
      }
    }
    state.lookAt(add(m.col[3], offset));
  }
  // Stores the smoothed position and not the desired one, so the next frame continues from where
  // the camera really was.
  previousPosition = state.position;
  hasPrevious = true;
  return 0;
}

KtErrorCode KtInCarCameraComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtCameraBehaviourComponent::initialise(ctx, assets)) return code;
  Required r{ctx};
  r.readVector("direction", direction);
  r.readVector("offset", offset);
  r.readId("target", targetId);
  if (r.code != 0) return r.code;
  return findExist();
}

KtErrorCode KtInCarCameraComponent::publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t) {
  Publisher p{store, path};
  p.value("direction", &direction, 16);
  p.value("offset", &offset, 16);
  p.value("target", targetId.bytes, 16);
  return p.code;
}

// Fixes the camera to the target without smoothing. Offset and direction are given in the target's
// own axes and turn with it.
KtErrorCode KtInCarCameraComponent::update(double, KtCameraState& state) {
  KtVector4 base;
  KtVector4 dir;
  if (target != nullptr) {
    const KtMatrix4 m = KtCameraMath::targetMatrix(*target);
    // Rotates the offset first and then adds the target's position. If the target's z axis points
    // along world +x and its x axis along world -z, an offset of (0, 1, 2) becomes (2, 1, 0).
    base = add(m.col[3], rotate(m, offset));
    dir = rotate(m, direction);
  } else {
    // Without a target the offset and direction are taken as world values around a fixed point.
    base = add(KtVector4{9.3f, 85.3f, 9.8f, 0.0f}, offset);
    dir = direction;
  }
  state.position = base;
  // The aim point is the camera position plus the direction, so only where the direction points
  // counts, not its length.
  state.lookAt(add(base, dir));
  return 0;
}

KtErrorCode KtShakeCameraComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtCameraBehaviourComponent::initialise(ctx, assets)) return code;
  Required r{ctx};
  r.readFloat("speed", speed);
  r.readFloat("angle", angle);
  r.readFloat("limit", limit);
  return r.code;
}

KtErrorCode KtShakeCameraComponent::publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t) {
  Publisher p{store, path};
  p.value("speed", &speed, 4);
  p.value("angle", &angle, 4);
  p.value("limit", &limit, 4);
  return p.code;
}

// Moves the incoming position back and forth along a tilted up axis and leaves the rotation alone.
// It adds to what earlier behaviours wrote, so one that sets the position afterwards wipes out the
// shake. The camera rebuilds the state each frame, so the displacement does not pile up.
KtErrorCode KtShakeCameraComponent::update(double dt, KtCameraState& state) {
  // q' = rotation with angle added to its scalar part, not normalised; d = q' (0,1,0) conj(q')
  const KtQuaternion q{state.rotation.x, state.rotation.y, state.rotation.z, state.rotation.w + angle};
  const KtQuaternion up{0.0f, 1.0f, 0.0f, 0.0f};
  const KtQuaternion d = multiply(multiply(q, up), KtQuaternion{-q.x, -q.y, -q.z, q.w});
  const float step = static_cast<float>(dt);
  phase += step * speed;
  // At either end the direction flips and phase is pinned to the limit, so the next step leads
  // back inside. With limit 0.5, speed 3 and dt = 1/60, a phase of 0.48 would reach 0.53; it
  // becomes 0.5, speed becomes -3, and the next phase is 0.45.
  if (phase > limit) {
    speed = -speed;
    phase = limit;
  } else if (phase < -limit) {
    speed = -speed;
    phase = -limit;
  }
  timer += step;
  // Picks a new angle to drift towards roughly every five seconds.
  if (timer > 5.0f) {
    targetAngle = random.rangeFloat(-90.0f, 90.0f);
    timer = 0.0f;
  }
  // Drifts at 50 units per second, about 0.83 per frame at 60 frames per second. There is no stop
  // at the target: once reached, the angle steps back and forth around it. The axis used in this
  // frame was built from the angle before this step.
  if (targetAngle <= angle)
    angle -= step * 50.0f;
  else
    angle += step * 50.0f;
  state.position = KtVector4{state.position.x + d.x * phase, state.position.y + d.y * phase,
                             state.position.z + d.z * phase, 0.0f};
  return 0;
}

KtErrorCode KtTrackingCameraComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtCameraBehaviourComponent::initialise(ctx, assets)) return code;
  Required r{ctx};
  r.readVector("offset", offset);
  r.readFloat("minimumDistance", minimumDistance);
  r.readFloat("zoom", zoom);
  r.readId("target", targetId);
  // The zoom gained per unit of distance between minimumDistance and farDistance. Factors 1 to 5
  // over distances 10 to 50 give 4 / 40 = 0.1. The test keeps an empty or reversed range from
  // being divided by.
  if (farDistance - minimumDistance > 0.0f) zoomSlope = (maxZoomFactor - baseZoomFactor) / (farDistance - minimumDistance);
  if (r.code != 0) return r.code;
  return findExist();
}

KtErrorCode KtTrackingCameraComponent::publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t) {
  Publisher p{store, path};
  p.value("offset", &offset, 16);
  p.value("minimumDistance", &minimumDistance, 4);
  p.value("zoom", &zoom, 4);
  p.value("target", targetId.bytes, 16);
  return p.code;
}

// Turns towards the target and narrows the lens as it gets farther away. With a target present,
// the camera's position is read but never changed.
KtErrorCode KtTrackingCameraComponent::update(double, KtCameraState& state) {
  if (target == nullptr) {
    state.position = KtVector4{};
    state.lookAt(KtVector4{0.0f, 0.0f, 1.0f, 0.0f});
    return 0;
  }
  if (minimumDistance < 0.0f) minimumDistance = 0.0f;
  // Worked out again each frame because minimumDistance is a published property and may differ
  // from its value at initialisation. For an empty range the previous slope stays in use.
  if (farDistance - minimumDistance > 0.0f) zoomSlope = (maxZoomFactor - baseZoomFactor) / (farDistance - minimumDistance);
  const KtMatrix4 m = KtCameraMath::targetMatrix(*target);
  const KtVector4 p = add(m.col[3], offset);
  // A divisor of 1 leaves the lens as it is, which is also the result when zoom is zero or
  // negative.
  float k = 1.0f;
  if (zoom > 0.0f) {
    const float l = length3(KtVector4{p.x - state.position.x, p.y - state.position.y, p.z - state.position.z, 0.0f});
    float v = 0.0f;
    if (l < minimumDistance) {
      // Inside the minimum distance the factor falls steeply, by 1.5 per unit before zoom is
      // applied. Both branches give zoom * baseZoomFactor at exactly minimumDistance, so there is
      // no jump between them.
      v = zoom * (baseZoomFactor + 1.5f * (l - minimumDistance));
    } else {
      if (zoom > 2.0f) zoom = 2.0f;
      // With zoom 1, base factor 1, minimum 10 and slope 0.1, a target 30 away gives 1 + 20 * 0.1
      // = 3.
      v = zoom * (baseZoomFactor + (l - minimumDistance) * zoomSlope);
    }
    // The lower bound of 1 means the view is never widened and rules out a division by zero or a
    // negative value below.
    k = v < 1.0f ? 1.0f : (v > maxZoomFactor ? maxZoomFactor : v);
  }
  lastDivisor = k;
  // Width and height share the divisor, so the aspect ratio stays. The lens comes fresh from the
  // camera each frame, so the division does not compound.
  state.lens.apertureWidth /= k;
  state.lens.apertureHeight /= k;
  state.lookAt(p);
  return 0;
}

template <class Behaviour>
KtGameComponent* KtCameraBehaviourFactory<Behaviour>::createComponent() {
  return ktPoolNew<Behaviour>(owner);
}

namespace {
// The factories are registered by address and need to outlive the definitions that hold them,
// hence objects of static lifetime. A new behaviour needs an object here and an entry in the
// registration and unregistration lists below.
KtCameraBehaviourFactory<KtAnimatedCameraComponent> g_animated;
KtCameraBehaviourFactory<KtChaseCameraComponent> g_chase;
KtCameraBehaviourFactory<KtInCarCameraComponent> g_inCar;
KtCameraBehaviourFactory<KtShakeCameraComponent> g_shake;
KtCameraBehaviourFactory<KtTrackingCameraComponent> g_tracking;
} // namespace

KtErrorCode KtCameraFactories::registerAnimatedCamera(KtGameObjectDefinitions& defs, KtIAllocPool* owner) {
  return defs.registerComponentFactory(&g_animated, owner);
}

// Stops at the first failure and leaves the factories before it registered. unregisterBehaviours
// can undo that, as it accepts factories that were never registered.
KtErrorCode KtCameraFactories::registerBehaviours(KtGameObjectDefinitions& defs, KtIAllocPool* owner) {
  KtGameComponentFactory* factories[] = {&g_chase, &g_inCar, &g_shake, &g_tracking};
  for (KtGameComponentFactory* f : factories)
    if (KtErrorCode code = defs.registerComponentFactory(f, owner)) return code;
  return 0;
}

void KtCameraFactories::unregisterBehaviours(KtGameObjectDefinitions& defs) {
  // Includes the animated camera's factory, although that one has a registration function of its
  // own.
  KtGameComponentFactory* factories[] = {&g_animated, &g_chase, &g_inCar, &g_shake, &g_tracking};
  for (KtGameComponentFactory* f : factories) (void)defs.unregisterComponentFactory(f);  // not registered is fine
}
