// The simple physics component: a body from its shape properties, scale kept off the body.
#include "physics/components/kt_simple_physics_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "physics/components/kt_rigid_body_component.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_world.h"
#include "world/kt_property_store.h"
#include "world/render/kt_object_world_matrix.h"
#include "world/render/kt_render_property_reader.h"

#include <cmath>
#include <cstring>

// Creates one simulated body from a handful of shape properties and keeps the owner's scale apart
// from it. An incoming world matrix is split into a scale, stored here, and an unscaled placement
// given to the body; each body step multiplies the two again before moving the owner. Changing a
// published property destroys the body and builds a new one from the current fields, then places
// it from the parent. A failed build leaves the component without a body, which the other methods
// allow for.
KT_DEFINE_TYPE(KtSimplePhysicsComponent, "SimplePhysObj", &KtGameComponent::s_typeInfo);

namespace {

float axisLength(const KtVector4& axis) { return std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z); }
} // namespace

KtGameComponent* KtSimplePhysicsComponentFactory::createComponent() {
  return ktPoolNew<KtSimplePhysicsComponent>(owner, m_world);
}

KtSimplePhysicsComponent::~KtSimplePhysicsComponent() { destroyBody(); }

void* KtSimplePhysicsComponent::getInterface(const KtObjectTypeInfo* type) {
  if (type == &KtINetSynchronisable::s_typeInfo) return static_cast<KtINetSynchronisable*>(this);
  if (type == &KtITransformListener::s_typeInfo) return static_cast<KtITransformListener*>(this);
  return nullptr;
}

KtErrorCode KtSimplePhysicsComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  m_spawnId = ctx.id;
  using namespace KtRenderPropertyReader;
  const KtComponentPropertySources& s = ctx.sources;
  // Starts from the current size, and goes back into the field only once the whole chain of reads
  // has succeeded.
  float extents[4] = {size.x, size.y, size.z, size.w};
  const char* missing = nullptr;
  // The chain stops at the first property that cannot be read, so the message names just that one
  // and later properties are not read.
  if (!readText(s, "shape", shape, sizeof(shape))) missing = "shape";
  else if (!readColour(s, "colour", colour)) missing = "colour";
  else if (!readByte(s, "has_local_xform", hasLocalTransform)) missing = "has_local_xform";
  else if (!s.readMatrix("local_xform", localTransform)) missing = "local_xform";
  else if (!readFloat(s, "mass", mass)) missing = "mass";
  else if (!readVector(s, "size", extents)) missing = "size";
  else if (!readFloat(s, "radius", radius)) missing = "radius";
  else if (!readFloat(s, "length", length)) missing = "length";
  KT_FAIL_IF(missing != nullptr, KtErr::kMissingObject, "%s: no \"%s\" property", name.text, missing);
  size = KtVector4{extents[0], extents[1], extents[2], extents[3]};
  return createBody();
}

KtErrorCode KtSimplePhysicsComponent::createBody() {
  // One byte longer than the shape field, so a name that fills the field still ends in a zero for
  // the string compares and the messages.
  char padded[17] = {};
  std::memcpy(padded, shape, sizeof(shape));
  KtPhysicsGeometryDesc g;
  g.massOrDensity = mass;  // a mass, not a density
  if (hasLocalTransform != 0) {
    g.localTransform = localTransform;
    g.hasLocalTransform = 1;
  }
  g.collisionGroup = kCollisionGroup;
  g.shellRadius = 0.02f;
  g.debugColour = colour;
  g.rayQueryable = 1;
  g.bit6 = 1;
  // Tells the two failures apart: a name that matches no shape, and a known shape whose geometry
  // could not be created.
  bool known = false;
  KtPhysicsGeometry* geometry =
      KtStaticPhysicsComponent::createNamedGeometry(*m_world, g, padded, size, radius, length, known);
  KT_FAIL_IF(!known, KtErr::kMissingObject, "%s: unknown shape \"%s\"", name.text, padded);
  KT_FAIL_IF(geometry == nullptr, KtErr::kNoMemory, "%s: no %s geometry", name.text, padded);
  // The geometry and the body both carry the parent's address, so either one leads back to the
  // game object.
  geometry->userData = reinterpret_cast<uintptr_t>(parent);
  KtPhysicsRigidBodyDesc d;
  d.linearSleepSpeed = 0.1f;
  d.angularSleepSpeed = 0.1f;
  d.timeToSleep = 1.0f;
  d.gravityScale = 1.0f;
  d.sphereRadius = 1.0f;
  d.sphereMass = 1.0f;
  d.geometries[0] = geometry;
  d.geometryCount = 1;
  d.hasTransform = 1;
  d.startSimulated = 1;
  m_body = m_world->createRigidBody(d);
  if (m_body == nullptr) {
    // Without a body nothing owns the geometry yet, so it is destroyed here. Once the body exists,
    // destroying the body is enough.
    m_world->destroyObject(geometry);
    return KT_FAIL(KtErr::kMissingObject, "%s: no body", name.text);
  }
  m_body->userData = reinterpret_cast<uintptr_t>(parent);
  m_geometry = geometry;
  return 0;
}

void KtSimplePhysicsComponent::destroyBody() {
  // the body takes its geometry with it
  if (m_body != nullptr) m_world->destroyObject(m_body);
  m_body = nullptr;
  m_geometry = nullptr;
}

KtErrorCode KtSimplePhysicsComponent::destroy(KtGameObjectDefinitions& defs) {
  destroyBody();
  return KtGameComponent::destroy(defs);
}

KtErrorCode KtSimplePhysicsComponent::activate() {
  if (m_body != nullptr) m_body->motionListener = this;
  return 0;
}

KtErrorCode KtSimplePhysicsComponent::deactivate() {
  if (m_body != nullptr) m_body->setSimulated(0);
  return 0;
}

void KtSimplePhysicsComponent::onBodyStepped(KtPhysicsRigidBody* body) {
  KtMatrix4 placed;
  body->getTransform(placed);
  KtMatrix4 transform;
  // Puts the stored scale back on the right, undoing the split made in setTransform(), so the
  // owner keeps its size while the body moves it.
  KtMatrix4::multiply(transform, placed, m_scale);
  ktMoveOwnerObject(this, transform);
  m_record.noteMoved();
}

KtErrorCode KtSimplePhysicsComponent::setTransform(const KtMatrix4& world) {
  // The length of a column is the scale along that axis. A world matrix with column lengths 2, 1
  // and 1 gives a stored scale of (2, 1, 1) and an inverse of (0.5, 1, 1); the placement then has
  // unit columns, and multiplying by the stored scale gives the world matrix back.
  const float sx = axisLength(world.col[0]);
  const float sy = axisLength(world.col[1]);
  const float sz = axisLength(world.col[2]);
  // the inverse scale would be infinite and the body's matrix NaN
  KT_FAIL_IF(!(sx > 0.0f && sy > 0.0f && sz > 0.0f && std::isfinite(sx * sy * sz)), KtErr::kInvalid,
             "%s: transform of scale (%g, %g, %g) refused", name.text, static_cast<double>(sx),
             static_cast<double>(sy), static_cast<double>(sz));
  // Reset first, so that only the three diagonal entries written below differ from a fresh matrix.
  // The refusal above comes earlier, which keeps the old scale and record when a transform is
  // turned down.
  m_scale = KtMatrix4();
  m_scale.col[0].x = sx;
  m_scale.col[1].y = sy;
  m_scale.col[2].z = sz;
  m_record.markWritten(world);
  // Scale and record are already updated here, so a component without a body still remembers them.
  if (m_body == nullptr) return 0;
  KtMatrix4 inverse;
  (void)KtMatrix4::invert(inverse, m_scale);
  KtMatrix4 placed;
  KtMatrix4::multiply(placed, world, inverse);
  m_body->setTransform(placed, 1);
  return 0;
}

// The new body has no listener and no placement from the owner, so both are set again. Fields are
// read as they stand, which is why the published values point straight at them.
void KtSimplePhysicsComponent::rebuild() {
  destroyBody();
  if (createBody() != 0) return;  // logged; the component stays without a body
  m_body->motionListener = this;
  if (parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo))
    (void)setTransform(KtObjectWorldMatrix::of(static_cast<const KtWorldObjectComponent*>(parent)));
}

KtErrorCode KtSimplePhysicsComponent::publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t) {
  const uint32_t callback = store.registerCallback(
      path, "config", KtDelegate<void()>::fromMember(this, &KtSimplePhysicsComponent::rebuild), KtPropertyStore::kUpdateThread);
  // The sizes are byte counts and must match the fields they point to, such as 16 for the shape
  // name and 64 for the matrix.
  struct Entry {
    const char* name;
    void* value;
    uint32_t size;
  } const entries[] = {{"colour", &colour, 4},          {"shape", shape, 16},
                       {"mass", &mass, 4},              {"size", &size, 16},
                       {"radius", &radius, 4},          {"length", &length, 4},
                       {"has_local_xform", &hasLocalTransform, 1}, {"local_xform", &localTransform, 64}};
  // A failure does not stop the loop; the remaining values are still published and the last
  // failure is returned.
  KtErrorCode last = 0;
  for (const Entry& e : entries)
    if (KtErrorCode code = store.publishValueWithCallback(path, e.name, e.value, e.size, callback, KtPropertyStore::kUpdateThread))
      last = code;
  return last;
}
