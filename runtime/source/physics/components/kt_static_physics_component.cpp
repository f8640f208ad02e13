// The static physics component: its properties, its shape on a fixed object, zone overlaps.
#include "physics/components/kt_static_physics_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "physics/debug/kt_physics_debug_view.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "world/kt_property_store.h"
#include "world/render/kt_object_world_matrix.h"
#include "world/render/kt_render_property_reader.h"

#include <cstring>

// Puts a box, sphere or capsule on a fixed object, either as a solid or as a trigger zone that can
// be asked what overlaps it. Properties are read into fields, and the shape is built from those
// fields both at initialisation and whenever a published value changes. Owner transforms are
// passed on to the fixed object and its broadphase entry. Overlap queries use the geometry of the
// current shape and find nothing while there is none.
KT_DEFINE_TYPE(KtStaticPhysicsComponent, "StaticPhysics", &KtGameComponent::s_typeInfo);

KtGameComponent* KtStaticPhysicsComponentFactory::createComponent() {
  return ktPoolNew<KtStaticPhysicsComponent>(owner, m_world, debugView);
}

void KtStaticPhysicsComponent::debugDraw(bool overlapping) const {
  if (m_debugView != nullptr) m_debugView->drawShape(m_geometry, overlapping ? kOccupiedColour : colour);
}

KtStaticPhysicsComponent::~KtStaticPhysicsComponent() { destroyShape(); }

// Fills in the shape-specific parameters of the description and creates the geometry; the simple
// physics component uses it too. A null result has two meanings, so the flag must be read first:
// false means the name matched nothing, true means the world could not create the geometry. Names
// are compared exactly, including case.
KtPhysicsGeometry* KtStaticPhysicsComponent::createNamedGeometry(KtPhysicsWorld& world, KtPhysicsGeometryDesc& desc,
                                                                 const char* shape, const KtVector4& size, float radius,
                                                                 float length, bool& known) {
  known = true;
  if (std::strcmp(shape, "box") == 0) {
    // Sizes are full extents and the geometry takes half of them: (2, 4, 6) becomes (1, 2, 3).
    desc.typeParams.vec[0] = KtVector4{size.x * 0.5f, size.y * 0.5f, size.z * 0.5f, 1.0f};
    return world.createBoxGeometry(desc, nullptr);
  }
  if (std::strcmp(shape, "sphere") == 0) {
    desc.typeParams.f[0] = radius;
    return world.createSphereGeometry(desc);
  }
  if (std::strcmp(shape, "capsule") == 0) {
    desc.typeParams.f[0] = radius;
    // The length is halved as well, so 3 is passed on as 1.5; the radius goes in unchanged.
    desc.typeParams.f[1] = length * 0.5f;
    return world.createCapsuleGeometry(desc);
  }
  known = false;
  return nullptr;
}

void* KtStaticPhysicsComponent::getInterface(const KtObjectTypeInfo* type) {
  return type == &KtITransformListener::s_typeInfo ? static_cast<KtITransformListener*>(this) : nullptr;
}

KtErrorCode KtStaticPhysicsComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  m_spawnId = ctx.id;
  using namespace KtRenderPropertyReader;
  const KtComponentPropertySources& s = ctx.sources;
  KtErrorCode last = 0;
  // Reports a missing property and carries on, so one pass can name several of them. Only a
  // non-zero answer from the report counts as a failure, and a later one replaces an earlier one.
  auto need = [&](bool found, const char* property) {
    if (found) return;
    const KtErrorCode code = ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName(property), nullptr);
    if (code != 0) last = code;
  };
  char shapeName[16] = {};
  need(readText(s, "shape", shapeName, sizeof(shapeName)), "shape");
  std::memcpy(shape, shapeName, sizeof(shape));
  need(readColour(s, "colour", colour), "colour");
  need(readByte(s, "has_local_xform", hasLocalTransform), "has_local_xform");
  need(s.readMatrix("local_xform", localTransform), "local_xform");
  float extents[4] = {size.x, size.y, size.z, size.w};
  need(readVector(s, "size", extents), "size");
  size = KtVector4{extents[0], extents[1], extents[2], extents[3]};
  need(readFloat(s, "radius", radius), "radius");
  need(readFloat(s, "length", length), "length");
  // This one returns at once, so its code takes precedence over a failure collected above.
  if (!readByte(s, "isTriggerZone", isTriggerZone)) {
    const KtErrorCode code = ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("isTriggerZone"), nullptr);
    if (code != 0) return code;
  }
  // No shape is built from a partly failed read.
  if (last != 0) return last;
  return createShape();
}

KtErrorCode KtStaticPhysicsComponent::createShape() {
  char padded[16] = {};
  // Copies one byte less than the buffer holds, so the last byte stays zero and the name is always
  // terminated. Names can therefore use 15 characters at most.
  std::memcpy(padded, shape, sizeof(padded) - 1);
  KtPhysicsGeometryDesc desc;
  desc.shellRadius = 0.02f;
  if (hasLocalTransform != 0) {
    desc.localTransform = localTransform;
    desc.hasLocalTransform = 1;
  }
  // The zone switch sets two things that belong together: the sensor bit and the collision group.
  desc.sensor = isTriggerZone != 0 ? 1 : 0;
  desc.collisionGroup = isTriggerZone != 0 ? kTriggerGroup : kSolidGroup;
  desc.rayQueryable = 1;
  desc.bit6 = 1;
  desc.debugColour = colour;
  bool known = false;
  KtPhysicsGeometry* geometry = createNamedGeometry(*m_world, desc, padded, size, radius, length, known);
  KT_FAIL_IF(!known, KtErr::kInvalid, "%s: unknown shape \"%s\"", name.text, padded);
  KT_FAIL_IF(geometry == nullptr, KtErr::kNoMemory, "%s: no %s geometry", name.text, padded);
  // overlap readers get the game object back
  geometry->userData = reinterpret_cast<uintptr_t>(parent);
  KtPhysicsFixedObjectDesc fixed;
  fixed.geometries[0] = geometry;
  fixed.geometryCount = 1;
  fixed.hasTransform = 1;
  m_fixedObject = m_world->createFixedObject(fixed);
  if (m_fixedObject == nullptr) {
    // The geometry has no owner until the fixed object takes it, so this path has to destroy it
    // itself.
    m_world->destroyObject(geometry);
    return KT_FAIL(KtErr::kMissingObject, "%s: no fixed object for the shape", name.text);
  }
  m_fixedObject->userData = reinterpret_cast<uintptr_t>(parent);
  m_geometry = geometry;
  return 0;
}

// Clearing both pointers lets destroy() and the destructor run this one after the other. It also
// keeps an overlap query from using a geometry that went with its object.
void KtStaticPhysicsComponent::destroyShape() {
  // the fixed object takes its geometry with it
  if (m_fixedObject != nullptr) m_world->destroyObject(m_fixedObject);
  m_fixedObject = nullptr;
  m_geometry = nullptr;
}

KtErrorCode KtStaticPhysicsComponent::destroy(KtGameObjectDefinitions& defs) {
  destroyShape();
  return KtGameComponent::destroy(defs);
}

void KtStaticPhysicsComponent::setTransform(const KtMatrix4& transform) {
  if (m_fixedObject == nullptr) return;
  m_fixedObject->setTransform(transform);
  // Has to follow the new transform, or the broadphase would keep the object's old place.
  m_fixedObject->updateBroadphase();
}

void KtStaticPhysicsComponent::moveTo(const KtMatrix4& transform) {
  // a fixed object carries no velocity: the move places it, and its broadphase entry follows
  setTransform(transform);
}

// The old shape goes first, so a failed build leaves none at all instead of the outdated one. A
// new shape knows nothing of the owner's place, hence the transform at the end.
void KtStaticPhysicsComponent::rebuild() {
  destroyShape();
  if (createShape() != 0) return;  // logged; the component stays without a shape
  if (parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo))
    setTransform(KtObjectWorldMatrix::of(static_cast<const KtWorldObjectComponent*>(parent)));
}

KtErrorCode KtStaticPhysicsComponent::publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t) {
  const uint32_t callback = store.registerCallback(
      path, "config", KtDelegate<void()>::fromMember(this, &KtStaticPhysicsComponent::rebuild), KtPropertyStore::kUpdateThread);
  // Each entry points straight at a field, with its size in bytes. A change therefore lands in the
  // field, and the rebuild callback picks it up from there.
  struct Entry {
    const char* name;
    void* value;
    uint32_t size;
  } const entries[] = {{"colour", &colour, 4},   {"shape", shape, 16},
                       {"size", &size, 16},      {"radius", &radius, 4},
                       {"length", &length, 4},   {"has_local_xform", &hasLocalTransform, 1},
                       {"local_xform", &localTransform, 64}, {"isTriggerZone", &isTriggerZone, 1}};
  // published in member order; the answer is the failure nearest the end
  KtErrorCode last = 0;
  for (const Entry& e : entries)
    if (KtErrorCode code = store.publishValueWithCallback(path, e.name, e.value, e.size, callback, KtPropertyStore::kUpdateThread))
      last = code;
  return last;
}

// Appends to the vector without clearing it, so earlier entries stay in front. A solid shape is an
// error, while a zone without a geometry succeeds and adds nothing.
KtErrorCode KtStaticPhysicsComponent::getOverlappingGeometries(KtVector<KtPhysicsGeometry*>& out, uint32_t flags) {
  KT_FAIL_IF(isTriggerZone == 0, KtErr::kInvalid, "%s: overlaps asked of a solid shape", name.text);
  if (m_geometry == nullptr) return 0;
  // Only the low four flag bits are passed on: 0x13 becomes 3. The results sit in the world's slot
  // 0 and are copied out below before anything else is gathered.
  m_world->gatherContacts(m_geometry, 0, flags & 15u);
  const uint32_t n = m_world->getGatheredContactCount(0);
  if (n == 0) return 0;
  // Counts what the vector already holds: 5 entries plus 3 overlaps need room for 8. Checking the
  // maximum first means that a request which cannot fit leaves the vector untouched.
  const uint32_t need = out.count() + n;
  KT_FAIL_IF(need > out.maxCapacity(), KtErr::kNoMemory, "%s: %u overlaps past the vector's maximum", name.text, n);
  if (need > out.capacity()) {
    const KtErrorCode code = out.setCapacity(need, out.maxCapacity());
    KT_FAIL_IF(code != 0, code, "%s: no room for %u overlaps", name.text, n);
  }
  for (uint32_t i = 0; i < n; ++i) (void)out.append(m_world->getGatheredContact(0, i));  // room made above
  return 0;
}
