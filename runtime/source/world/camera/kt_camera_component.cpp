// The camera component, its lens maths and the camera event component.
#include "world/camera/kt_camera_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/math/kt_math.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_property_store.h"
#include "world/render/kt_object_world_matrix.h"
#include "world/render/kt_render_property_reader.h"
#include "world/events/kt_event_component.h"

#include <cmath>

// Holds a camera as two states, a working one and a current one. The working state takes its pose
// from setFromMatrix and its lens from the fov property; each update copies it over the current
// state and lets the sibling behaviours alter that copy. The maths here converts between matrices,
// quaternions and view angles and turns a look-at point into a rotation. A listener handed over
// through the factories is told when a camera is activated or deactivated, and both states are
// written to and read from the archive in the same order.
KT_DEFINE_TYPE(KtCameraComponent, "Camera", &KtGameComponentHierarchy::s_typeInfo);
KT_DEFINE_TYPE(KtCameraBehaviourComponent, "BehaviourComp", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(KtCameraEventComponent, "CameraEvent", &KtGameComponent::s_typeInfo);
KtObjectTypeInfo KtICamera::s_typeInfo;
// The pointer exists so that its initialiser registers the interface during static initialisation.
// It must stay below the definition of s_typeInfo, since objects in one source file are
// initialised in order.
static KtObjectTypeInfo* const kt_typeReg_KtICamera =
    KtObjectTypeInfo::registerInterface(&KtICamera::s_typeInfo, "ICamera", "KtICamera");

namespace {
// Packs the characters from the lowest byte up, giving 0x636D6163. Store and restore both use it
// to open and close the chunk.
constexpr uint32_t kCameraChunk = 'c' | 'a' << 8 | 'm' << 16 | static_cast<uint32_t>('c') << 24;

KtCameraFactory<KtCameraComponent> g_cameraFactory;
KtCameraFactory<KtCameraEventComponent> g_eventFactory;

float length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// Writes or reads the "camc" items in order; the last failing step's code, 0 when none failed.
template <class Archive, class Op>
KtErrorCode eachItem(KtWorldObjectId& id, KtCameraState& working, KtCameraState& current, Op op) {
  // One function serves both directions, so reading and writing cannot drift apart in order. A
  // failed item does not stop the following ones.
  KtErrorCode last = 0;
  auto step = [&](const char* type, void* data) {
    KtValueRef value(KtValueType::named(type), data);
    if (KtErrorCode code = op(value)) last = code;
  };
  step("worldobjectid", id.bytes);
  // The order is part of the archive format: the id, then position, rotation and twelve lens
  // floats for the working state, then the same for the current one, 29 values in all.
  for (KtCameraState* s : {&working, &current}) {
    step("vector3", &s->position);
    step("quat", &s->rotation);
    // Walks the lens as a plain run of twelve floats starting at reserved0. Adding, removing or
    // reordering fields in KtCameraLens changes what is archived and can make this loop read past
    // the run.
    float* words = &s->lens.reserved0;
    for (int i = 0; i < 12; ++i) step("float", words + i);
  }
  return last;
}
} // namespace

// The angle across the aperture's width, in radians. The focal offset shortens the effective focal
// length, which must not be zero.
float KtCameraLens::fieldOfView() const { return 2.0f * std::atan(apertureWidth / (2.0f * (focalLength - focalOffset))); }

// The inverse of fieldOfView: it sets the width from the angle and scales the height by the same
// factor. At an effective focal length of 1, an angle of pi / 2 gives a width of 2, so an aperture
// of 1.6 by 0.9 becomes 2 by 1.125.
void KtCameraLens::setFieldOfView(float radians) {
  const float width = 2.0f * std::tan(radians / 2.0f) * (focalLength - focalOffset);
  // No angle (or none that is a number) leaves the lens alone: a zero width would scale the
  // height to zero too, and the aspect ratio could never come back.
  if (!(width > 0.0f) || !std::isfinite(width)) return;
  const float factor = apertureWidth != 0.0f ? width / apertureWidth : 0.0f;
  apertureWidth = width;
  apertureHeight *= factor;
}

// Expects a pure rotation in the first three columns, without scale. Each branch takes the root
// for a component that is surely not small and divides the others by it, which avoids dividing by
// a value near zero.
KtQuaternion KtCameraMath::quaternionOf(const KtMatrix4& m) {
  const float m00 = m.col[0].x, m11 = m.col[1].y, m22 = m.col[2].z;
  const float trace = m00 + m11 + m22;
  KtQuaternion q;
  // Here s is four times w. The identity has trace 3, so s is 4 and w is 1.
  if (trace > 0.0f) {
    const float s = 2.0f * std::sqrt(trace + 1.0f);
    q.w = s / 4.0f;
    q.x = (m.col[1].z - m.col[2].y) / s;
    q.y = (m.col[2].x - m.col[0].z) / s;
    q.z = (m.col[0].y - m.col[1].x) / s;
  } else if (m00 > m11 && m00 > m22) {
    const float s = 2.0f * std::sqrt(1.0f + 2.0f * m00 - trace);
    q.x = s / 4.0f;
    q.w = (m.col[1].z - m.col[2].y) / s;
    q.y = (m.col[1].x + m.col[0].y) / s;
    q.z = (m.col[2].x + m.col[0].z) / s;
  } else if (m11 > m22) {
    const float s = 2.0f * std::sqrt(1.0f + 2.0f * m11 - trace);
    q.y = s / 4.0f;
    q.w = (m.col[2].x - m.col[0].z) / s;
    q.x = (m.col[1].x + m.col[0].y) / s;
    q.z = (m.col[2].y + m.col[1].z) / s;
  } else {
    const float s = 2.0f * std::sqrt(1.0f + 2.0f * m22 - trace);
    q.z = s / 4.0f;
    q.w = (m.col[0].y - m.col[1].x) / s;
    q.x = (m.col[2].x + m.col[0].z) / s;
    q.y = (m.col[2].y + m.col[1].z) / s;
  }
  return q;
}

// The counterpart of quaternionOf, with the axes in the columns. It expects a unit quaternion;
// another length would put scale and skew into the matrix.
KtMatrix4 KtCameraMath::matrixOf(const KtQuaternion& q, const KtVector4& position) {
  KtMatrix4 m;
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  m.col[0] = KtVector4{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0};
  m.col[1] = KtVector4{2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0};
  m.col[2] = KtVector4{2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0};
  m.col[3] = KtVector4{position.x, position.y, position.z, 1};
  return m;
}

// Finds the point at the given distance behind the matrix's z axis. The height of the direction is
// limited before its length is taken, so the full distance still holds: a direction of (0.6, 0.8,
// 0) with both limits 0 becomes (0.6, 0, 0), and distance 5 puts the point 5 units back along x.
void KtCameraMath::followPoint(KtVector4& out, const KtMatrix4& m, float distance, float minY, float maxY) {
  KtVector4 d = m.col[2];
  if (d.y < minY) d.y = minY;
  if (d.y > maxY) d.y = maxY;
  const float l = length3(d.x, d.y, d.z);
  // When almost nothing of the direction is left, as for a target pointing straight up with both
  // limits 0, out keeps its old value. The negated test also catches a length that is not a
  // number.
  if (!(l > 0.01f)) return;
  out = KtVector4{m.col[3].x - distance * d.x / l, m.col[3].y - distance * d.y / l, m.col[3].z - distance * d.z / l, 0};
}

KtMatrix4 KtCameraMath::targetMatrix(const KtWorldObjectComponent& target) { return KtObjectWorldMatrix::of(&target); }

// Builds axes from the present position to the point, so the position must be set before the call.
// The camera looks along its negative z axis, hence the negated f in col[2]. From the origin to
// (0, 0, 1), right is (-1, 0, 0) and up is (0, 1, 0), and the rotation is a half turn about y.
void KtCameraState::lookAt(const KtVector4& point) {
  auto normalise = [](float v[3]) {
    const float l = length3(v[0], v[1], v[2]);
    // A vector of zero or non-finite length becomes zero, so no division by zero spreads bad
    // numbers through the axes.
    if (!(l > 0.0f) || !std::isfinite(l)) {
      v[0] = v[1] = v[2] = 0.0f;
      return;
    }
    v[0] /= l, v[1] /= l, v[2] /= l;
  };
  float f[3] = {point.x - position.x, point.y - position.y, point.z - position.z};
  normalise(f);
  float right[3] = {-f[2], 0.0f, f[0]};  // f x (0, 1, 0)
  normalise(right);
  float up[3] = {right[1] * f[2] - right[2] * f[1], right[2] * f[0] - right[0] * f[2], right[0] * f[1] - right[1] * f[0]};
  normalise(up);
  KtMatrix4 m;
  m.col[0] = KtVector4{right[0], right[1], right[2], 0};
  m.col[1] = KtVector4{up[0], up[1], up[2], 0};
  m.col[2] = KtVector4{-f[0], -f[1], -f[2], 0};
  m.col[3] = KtVector4{position.x, position.y, position.z, 1};
  rotation = KtCameraMath::quaternionOf(m);
  position.w = 0.0f;
}

void* KtCameraComponent::getInterface(const KtObjectTypeInfo* type) {
  if (type == &KtICamera::s_typeInfo) return static_cast<KtICamera*>(this);
  if (type == &KtITransformListener::s_typeInfo) return static_cast<KtITransformListener*>(this);
  return nullptr;
}

KtErrorCode KtCameraComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponentHierarchy::initialise(ctx, assets)) return code;
  fov = kDefaultFov;
  m_worldObjectId = ctx.id;
  const bool found = KtRenderPropertyReader::readFloat(ctx.sources, "fov", fov);
  m_working.lens.setFieldOfView(fov * KtMath::kPi / 180.0f);
  m_working.lens.farClip = kFarClip;
  // Gives both states the same content, so current() has a valid lens even before the first
  // update.
  m_current = m_working;
  // The missing property is reported last, after both states have been filled in.
  if (!found) return ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("fov"), nullptr);
  return 0;
}

KtErrorCode KtCameraComponent::activate() {
  if (KtErrorCode code = KtGameComponentHierarchy::activate()) return code;
  // The listener hears of the camera only once the base class has activated. Its error code
  // becomes the result of the call.
  return m_listener.isEmpty() ? 0 : m_listener(static_cast<KtICamera*>(this), 1);
}

KtErrorCode KtCameraComponent::deactivate() {
  // The reverse order of activate: the listener is told while the camera is still active.
  // Deactivation goes ahead whatever it answers, and an error from the base class takes precedence
  // over the listener's.
  const KtErrorCode told = m_listener.isEmpty() ? 0 : m_listener(static_cast<KtICamera*>(this), 0);
  if (KtErrorCode code = KtGameComponentHierarchy::deactivate()) return code;
  return told;
}

KtErrorCode KtCameraComponent::update(double dt) {
  // fov is in degrees and is read anew every frame, so a changed property takes effect at the next
  // update.
  m_working.lens.setFieldOfView(fov * KtMath::kPi / 180.0f);
  // Starting again from the working state throws away what the behaviours did last frame; offsets
  // and zoom divisions would otherwise build up.
  m_current = m_working;
  if (parent == nullptr) return 0;
  // The behaviours are siblings of the camera, not its children. They run in child order on the
  // same state, so that order decides which one has the last word.
  for (uint32_t i = 0; i < parent->childCount; ++i) {
    KtGameComponent* child = parent->children[i];
    if (child == nullptr || !KtObjectTypeInfo::isA(child->getType(), &KtCameraBehaviourComponent::s_typeInfo)) continue;
    (void)static_cast<KtCameraBehaviourComponent*>(child)->update(dt, m_current);  // results are not checked
  }
  return 0;
}

// Touches only the working state, so the new pose shows in the current state after the next
// update.
void KtCameraComponent::setFromMatrix(const KtMatrix4& m) {
  m_working.position = KtVector4{m.col[3].x, m.col[3].y, m.col[3].z, 0.0f};
  m_working.rotation = KtCameraMath::quaternionOf(m);
}

KtErrorCode KtCameraComponent::store(KtArchiveWriter& out) {
  if (KtErrorCode code = KtGameComponentHierarchy::store(out)) return code;
  if (KtErrorCode code = out.beginChunk(kCameraChunk)) return code;
  KtErrorCode last = eachItem<KtArchiveWriter>(m_worldObjectId, m_working, m_current,
                                               [&](KtValueRef& v) { return out.writeValue(v); });
  // The chunk is closed even if an item failed, so that begin and end stay paired. An error from
  // closing replaces the item's error.
  if (KtErrorCode code = out.endChunk(kCameraChunk)) last = code;
  return last;
}

// Mirrors store step by step: the base class first, then the chunk with the same items.
KtErrorCode KtCameraComponent::restore(KtArchiveReader& in) {
  if (KtErrorCode code = KtGameComponentHierarchy::restore(in)) return code;
  if (KtErrorCode code = in.beginChunk(kCameraChunk)) return code;
  KtErrorCode last = eachItem<KtArchiveReader>(m_worldObjectId, m_working, m_current,
                                               [&](KtValueRef& v) { return in.readValue(v); });
  if (KtErrorCode code = in.endChunk(kCameraChunk)) last = code;
  return last;
}

KtErrorCode KtCameraComponent::publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) {
  // children first: one child's failure hides nothing of the camera's own
  (void)KtGameComponentHierarchy::publishProperties(store, path, flags);
  return store.publishValue(path, "fov", &fov, sizeof(fov), "update-thread");
}

KtErrorCode KtCameraEventComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  m_event = static_cast<KtEventComponent*>(KtGameObjectInstance::findComponent(parent, &KtEventComponent::s_typeInfo));
  // The event component is required, whereas the camera below may be absent and then leaves
  // m_camera null.
  if (m_event == nullptr)
    return ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("Event"), nullptr);
  KtGameComponent* camera = KtGameObjectInstance::findComponent(parent, &KtCameraComponent::s_typeInfo);
  // Casts to the concrete class first and then to the interface, because only the concrete type
  // lets the compiler find the interface's place within the object.
  m_camera = camera != nullptr ? static_cast<KtICamera*>(static_cast<KtCameraComponent*>(camera)) : nullptr;
  return 0;
}

template <class Component>
KtGameComponent* KtCameraFactory<Component>::createComponent() {
  return ktPoolNew<Component>(owner, listener);
}

KtErrorCode KtCameraFactories::registerCamera(KtGameObjectDefinitions& defs, KtIAllocPool* owner,
                                              const KtCameraListener& listener) {
  // The listener is set before registration, so no component can be created without it. The
  // factory is one shared object, so a later registration replaces the listener for everything it
  // creates from then on.
  g_cameraFactory.listener = listener;
  return defs.registerComponentFactory(&g_cameraFactory, owner);
}

KtErrorCode KtCameraFactories::registerCameraEvent(KtGameObjectDefinitions& defs, KtIAllocPool* owner,
                                                   const KtCameraListener& listener) {
  g_eventFactory.listener = listener;
  return defs.registerComponentFactory(&g_eventFactory, owner);
}

// Covers only the two factories of this file; the behaviours have their own function,
// unregisterBehaviours.
void KtCameraFactories::unregisterAll(KtGameObjectDefinitions& defs) {
  (void)defs.unregisterComponentFactory(&g_cameraFactory);  // not registered is fine
  (void)defs.unregisterComponentFactory(&g_eventFactory);   // not registered is fine
}
