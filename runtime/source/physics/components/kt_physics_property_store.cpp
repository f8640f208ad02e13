// Property templates: reading their attributes, the store's load and reference pass, and
// applying shape and body templates to the world's descriptions.
#include "physics/components/kt_physics_property_store.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_constraint.h"
#include "physics/kt_physics_object.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>

// Reads shape, constraint and rigid body templates from XML, links them to each other by name, and
// copies their values into the world's descriptions. load() makes a template for each element it
// knows and calls its read(), which takes the attributes present and leaves the other members at
// their defaults. References go to a pending list first and are filled in after the last element,
// so a template can name one that comes later. The store owns the templates; find() hands out
// plain pointers that last as long as the store. apply() is then called on them while objects are
// built.
KT_DEFINE_TYPE(KtPhysicsProperty, "PhysicsProperty", &KtOtiNullClass);
KT_DEFINE_TYPE(KtShapePropTemplate, "ShapePT", &KtPhysicsProperty::s_typeInfo);
KT_DEFINE_TYPE(KtConstraintPropTemplate, "ConstraintPT", &KtPhysicsProperty::s_typeInfo);
KT_DEFINE_TYPE(KtRigidBodyPropTemplate, "RigidBodyPT", &KtPhysicsProperty::s_typeInfo);

namespace {
// A missing attribute leaves out untouched, so the member's initial value serves as the default.
// The other readers below follow the same rule.
void number(const KtIXmlTreeNode& e, const char* attribute, float& out) {
  if (const char* text = e.getAttributeValue(attribute)) out = KtPhysicsPropertyStore::parseNumber(text);
}

// Numbers separated by single spaces; fields past the text keep their values.
void numbers(const KtIXmlTreeNode& e, const char* attribute, float* out, int count) {
  const char* text = e.getAttributeValue(attribute);
  // "0.5 0.25" with a count of 3 sets the first two values and keeps the third. The single space
  // matters: "1  2" with two spaces would give 1, 2, 2, because the second space is found again
  // after the 2 has been read.
  for (int i = 0; text != nullptr && i < count; ++i) {
    out[i] = KtPhysicsPropertyStore::parseNumber(text);
    text = std::strchr(text, ' ');
    if (text != nullptr) ++text;
  }
}

void vector(const KtIXmlTreeNode& e, const char* attribute, KtVector4& out) {
  // Starting from the current values lets a text of three numbers keep the old w.
  float f[4] = {out.x, out.y, out.z, out.w};
  numbers(e, attribute, f, 4);
  out = KtVector4{f[0], f[1], f[2], f[3]};
}

void integer(const KtIXmlTreeNode& e, const char* attribute, int32_t& out) {
  if (const char* text = e.getAttributeValue(attribute)) out = std::atoi(text);
}

void flag(const KtIXmlTreeNode& e, const char* attribute, uint8_t& out) {
  // The text has to be a number: "1" gives 1, while "true" gives 0, since atoi() finds no digits
  // in it.
  if (const char* text = e.getAttributeValue(attribute)) out = std::atoi(text) != 0 ? 1 : 0;
}

// Puts the name on the store's pending list. The destination is a member of the template being
// read, so the template must stay at its address until load() has filled the references in.
void reference(const KtIXmlTreeNode& e, const char* attribute, KtPhysicsPropertyStore& store,
               const KtObjectTypeInfo* type, KtPhysicsProperty** destination) {
  const char* text = e.getAttributeValue(attribute);
  if (text == nullptr) return;
  // the destination stays null when the list is full
  (void)store.registerReference(text, type, destination);
}

void copyName(char* out, size_t capacity, const char* text) {
  // The whole buffer is cleared and its last byte is never written, so the copy always ends in a
  // zero. A buffer of 32 keeps at most 31 characters; a null text gives an empty name.
  std::memset(out, 0, capacity);
  if (text != nullptr) std::strncpy(out, text, capacity - 1);
}

// Templates point at each other through their single base: the address is the same.
template <class T>
KtPhysicsProperty** slot(T*& member) {
  return reinterpret_cast<KtPhysicsProperty**>(&member);
}

// The same value parseNumber() gives for "+inf", so scaled() can recognise an unlimited value by
// plain comparison.
constexpr float kInfinite = FLT_MAX;
} // namespace

// Compares just the first four characters, because numbers() passes the whole rest of a list:
// "+inf 2 3" gives FLT_MAX and the later numbers are left for the next calls. Text that is not a
// number gives 0.
float KtPhysicsPropertyStore::parseNumber(const char* text) {
  if (std::strncmp(text, "+inf", 4) == 0) return FLT_MAX;
  if (std::strncmp(text, "-inf", 4) == 0) return -FLT_MAX;
  return static_cast<float>(std::atof(text));
}

void KtShapePropTemplate::read(const KtIXmlTreeNode& e, KtPhysicsPropertyStore& store) {
  if (const char* mass = e.getAttributeValue("massSource")) {
    // A leading d marks a density and is skipped before parsing: "d2.5" is a density of 2.5, "40"
    // a mass of 40.
    isDensity = mass[0] == 'd' ? 1 : 0;
    massOrDensity = KtPhysicsPropertyStore::parseNumber(isDensity != 0 ? mass + 1 : mass);
  }
  integer(e, "collisionDetection", collisionDetection);
  integer(e, "collisionGroup", collisionGroup);
  number(e, "softMaxImpulse", softMaxImpulse);
  flag(e, "audioTransparent", audioTransparent);
  if (const char* text = e.getAttributeValue("material")) copyName(material, sizeof(material), text);
  const char* core = e.getAttributeValue("corematerial");
  if (core != nullptr) copyName(coreMaterial, sizeof(coreMaterial), core);
  // Made from the member and not from the attribute, so a shape without a material attribute gets
  // the tag of the default name.
  materialTag = KtPhysics::makeTag(material);
  // Without a core material of its own, the shape uses the main material's tag for the core too.
  coreMaterialTag = core != nullptr ? KtPhysics::makeTag(coreMaterial) : materialTag;
  reference(e, "bodyOverride", store, &KtRigidBodyPropTemplate::s_typeInfo, slot(bodyOverride));
}

// Overwrites mass, density flag and material whatever the desc held. A negative group means the
// template has none, and the desc keeps its own.
void KtShapePropTemplate::apply(KtPhysicsGeometryDesc& desc) const {
  desc.massOrDensity = massOrDensity;
  desc.isDensity = isDensity;
  desc.materialId = materialTag;
  if (collisionGroup >= 0) desc.collisionGroup = static_cast<uint32_t>(collisionGroup);
}

void KtRigidBodyPropTemplate::read(const KtIXmlTreeNode& e, KtPhysicsPropertyStore&) {
  number(e, "sphericalise", sphericalise);
  number(e, "sphericalradius", sphericalRadius);
  number(e, "sphericalmass", sphericalMass);
  number(e, "maxAngVelX", maxAngVel[0]);
  number(e, "maxAngVelY", maxAngVel[1]);
  number(e, "maxAngVelZ", maxAngVel[2]);
  numbers(e, "angDamping", angDamping, 3);
  numbers(e, "forwardAirRes", forwardAirRes, 3);
  numbers(e, "backwardAirRes", backwardAirRes, 3);
  number(e, "linearStationary", linearStationary);
  number(e, "angularStationary", angularStationary);
  number(e, "wakeUpForce", wakeUpForce);
  number(e, "wakeUpTorque", wakeUpTorque);
  number(e, "turnOffTime", turnOffTime);
  number(e, "maxLinSpeed", maxLinSpeed);
  number(e, "linDamping", linDamping);
  number(e, "gravityScale", gravityScale);
  number(e, "ropeFriction", ropeFriction);
  number(e, "ropeTwistFriction", ropeTwistFriction);
  flag(e, "uprootOnlyIfNoGravity", uprootOnlyIfNoGravity);
  flag(e, "defaultAlwaysAllowed", defaultAlwaysAllowed);
  number(e, "windResistance", windResistance);
  number(e, "vehicleLinearScale", vehicleLinearScale);
  number(e, "vehicleAngularScale", vehicleAngularScale);
  number(e, "vehicleLinearMax", vehicleLinearMax);
  number(e, "vehicleAngularMax", vehicleAngularMax);
  number(e, "linAirRes", linAirRes);
  number(e, "angAirRes", angAirRes);
}

// Overwrites most of the desc, so it has to run before values that belong to one body are filled
// in. The scale reaches the sphere's mass and radius; speeds, damping, drag and sleep limits are
// copied as they are.
void KtRigidBodyPropTemplate::apply(KtPhysicsRigidBodyDesc& desc, float scale) const {
  desc.freezeDistance = 50.0f;
  desc.sphereBlend = sphericalise;
  desc.sphereMass = sphericalMass * scale;
  desc.sphereRadius = sphericalRadius * scale;
  // Mass, inertia and mass vector are cleared together with hasMassProperties, so no values from
  // an earlier use of the desc remain.
  desc.inertia = KtMatrix4{};
  desc.massVector = KtVector4{};
  desc.mass = 0.0f;
  desc.hasMassProperties = 0;
  desc.linearSleepSpeed = linearStationary;
  desc.angularSleepSpeed = angularStationary;
  desc.sleepForce = wakeUpForce;
  desc.sleepTorque = wakeUpTorque;
  desc.timeToSleep = turnOffTime;
  for (int i = 0; i < 3; ++i) {
    desc.maxAngularSpeed[i] = maxAngVel[i];
    desc.angularDeceleration[i] = angDamping[i];
    desc.dragPositive[i] = forwardAirRes[i];
    desc.dragNegative[i] = backwardAirRes[i];
  }
  desc.maxLinearSpeed = maxLinSpeed;
  desc.linearDeceleration = linDamping;
  desc.gravityScale = gravityScale;
  desc.linearDrag = linAirRes;
  desc.angularDrag = angAirRes;
  desc.hasTransform = 1;
  // Geometries have to be counted after this call; createBody() sets the count once it has made
  // them.
  desc.geometryCount = 0;
}

// An unlimited value must come through unchanged. FLT_MAX times 2 would overflow to infinity, and
// times 0.5 it would turn into an ordinary finite limit that scaled() no longer recognises.
float KtConstraintPropTemplate::scaled(float value, float scale) {
  return value == kInfinite || value == -kInfinite ? value : value * scale;
}

void KtConstraintPropTemplate::apply(KtPhysicsConstraintDesc& desc, float scale) const {
  auto box = [scale](KtVector4& out, const KtVector4& in) {
    // Scales the three axes and passes w through as it is.
    out = KtVector4{scaled(in.x, scale), scaled(in.y, scale), scaled(in.z, scale), in.w};
  };
  box(desc.linearLower, linearLimitMin);
  box(desc.linearUpper, linearLimitMax);
  box(desc.linearLowerSpringStart, linearSpringMin);
  box(desc.linearUpperSpringStart, linearSpringMax);
  for (int i = 0; i < 3; ++i) {
    desc.linearSpringK[i] = scaled(linearSpringK[i], scale);
    desc.linearSpringS[i] = scaled(linearSpringS[i], scale);
  }
  // Break impulses go through scaled() as well, so a joint with "+inf" keeps FLT_MAX at every
  // scale.
  desc.breakLinearImpulse = scaled(breakLinearImpulse, scale);
  desc.breakAngularImpulse = scaled(breakAngularImpulse, scale);
  // From here on the values are copied without the scale, the angles among them.
  desc.zAxisRotationType = rotationType;
  desc.zAxisRotationLimitAngle = rotationLimitAngle;
  desc.swingSpringStart = rotationSpringAngle;
  desc.zAxisRotationSpringK = rotationSpringK;
  desc.zAxisRotationSpringS = rotationSpringS;
  desc.zAxisTangentSpringS = rotationTanSpringS;
  desc.zAxisTwistType = twistType;
  desc.zAxisTwistLimitAngle = twistLimitAngle;
  desc.twistSpringStart = twistSpringAngle;
  desc.zAxisTwistSpringK = twistSpringK;
  desc.zAxisTwistSpringS = twistSpringS;
  desc.frictionStrength = hardRotationalFriction;
}

void KtConstraintPropTemplate::read(const KtIXmlTreeNode& e, KtPhysicsPropertyStore& store) {
  vector(e, "linearLimitAABBMin", linearLimitMin);
  vector(e, "linearLimitAABBMax", linearLimitMax);
  vector(e, "linearSpringAABBMin", linearSpringMin);
  vector(e, "linearSpringAABBMax", linearSpringMax);
  numbers(e, "linearSpringK", linearSpringK, 3);
  numbers(e, "linearSpringS", linearSpringS, 3);
  // "cone" gives 2, "plane" 1, and other text 0. Without the attribute the member keeps its value,
  // which need not be 0.
  if (const char* text = e.getAttributeValue("rotationType"))
    rotationType = std::strcmp(text, "cone") == 0 ? 2 : (std::strcmp(text, "plane") == 0 ? 1 : 0);
  number(e, "rotationLimitAngle", rotationLimitAngle);
  number(e, "rotationSpringAngle", rotationSpringAngle);
  number(e, "rotationSpringK", rotationSpringK);
  number(e, "rotationSpringS", rotationSpringS);
  number(e, "rotationTanSpringS", rotationTanSpringS);
  if (const char* text = e.getAttributeValue("twistType")) twistType = std::strcmp(text, "circle") == 0 ? 1 : 0;
  number(e, "twistLimitAngle", twistLimitAngle);
  number(e, "twistSpringAngle", twistSpringAngle);
  number(e, "twistSpringK", twistSpringK);
  number(e, "twistSpringS", twistSpringS);
  number(e, "breakLinearImpulse", breakLinearImpulse);
  number(e, "breakAngularImpulse", breakAngularImpulse);
  number(e, "softRotationalFriction", softRotationalFriction);
  number(e, "hardRotationalFriction", hardRotationalFriction);
  number(e, "softImpulseFactor", softImpulseFactor);
  integer(e, "breakIfAngExtentHit", breakIfAngExtentHit);
  vector(e, "linearRotation", linearRotation);
  vector(e, "angularRotation0", angularRotation0);
  vector(e, "angularRotation1", angularRotation1);
  // The named constraint template may stand later in the XML, or be this one, since names are
  // looked up after all elements are read.
  reference(e, "uprootProps", store, &KtConstraintPropTemplate::s_typeInfo, slot(uprootProps));
  flag(e, "dontCollideWithAny", dontCollideWithAny);
  flag(e, "dontCollideWithFixedObjects", dontCollideWithFixedObjects);
  flag(e, "specificPostCollision", specificPostCollision);
  reference(e, "bodyOverride", store, &KtRigidBodyPropTemplate::s_typeInfo, slot(bodyOverride));
  integer(e, "bodyOverridePriority", bodyOverridePriority);
}

KtPhysicsPropertyStore::KtPhysicsPropertyStore(KtIAllocPool* allocator)
    : m_allocator(allocator), m_templates(allocator), m_pending(allocator) {
  (void)m_templates.setCapacity(0, KtVector<KtPhysicsProperty*>::kUnbounded);  // no buffer yet: cannot fail
  (void)m_pending.setCapacity(0, KtVector<Pending>::kUnbounded);
}

// Models parsed with this store keep pointers to its templates, so the store has to outlive them.
KtPhysicsPropertyStore::~KtPhysicsPropertyStore() {
  for (KtPhysicsProperty* t : m_templates) ktPoolDelete(m_allocator, t);
}

// Notes that destination should receive the template called name once load() has seen all
// elements. A null or empty name is no error and adds nothing. The caller's text is copied, so it
// need not last until then.
KtErrorCode KtPhysicsPropertyStore::registerReference(const char* name, const KtObjectTypeInfo* type,
                                                      KtPhysicsProperty** destination) {
  if (name == nullptr || name[0] == '\0') return 0;
  Pending p{};
  // references carry a one-character prefix
  copyName(p.name, sizeof(p.name), name + 1);
  p.type = type;
  p.destination = destination;
  const KtErrorCode code = m_pending.append(p);
  // read() returns nothing, so this flag is how a lost reference reaches the result of load().
  if (code != 0) m_referenceLost = true;
  return code;
}

// Carries on after a failure, so one template without memory does not cost the others; the last
// error is returned at the end. Unknown elements are skipped without an error. Templates from
// earlier calls stay and can be referred to.
KtErrorCode KtPhysicsPropertyStore::load(const KtIXmlTreeNode& root) {
  KtErrorCode last = 0;
  for (KtIXmlTreeNode* e = root.getFirstChild(); e != nullptr; e = e->getNextSibling()) {
    const char* tag = e->getName();
    if (tag == nullptr) continue;
    KtPhysicsProperty* made = nullptr;
    if (std::strcmp(tag, "TEMPLATESHAPEPROPS") == 0)
      made = ktPoolNew<KtShapePropTemplate>(m_allocator);
    else if (std::strcmp(tag, "TEMPLATECONSTRAINTPROPS") == 0)
      made = ktPoolNew<KtConstraintPropTemplate>(m_allocator);
    else if (std::strcmp(tag, "TEMPLATERIGIDBODYPROPS") == 0)
      made = ktPoolNew<KtRigidBodyPropTemplate>(m_allocator);
    else
      continue;
    if (made == nullptr) {
      last = KtErr::kNoMemory;
      continue;
    }
    copyName(made->name, sizeof(made->name), e->getAttributeValue("id"));
    // If the template cannot be kept, the list is cut back to this length. With 5 references
    // before and 7 after the read, entries 6 and 5 are removed and the older five stay.
    const uint32_t pendingBefore = m_pending.count();
    made->read(*e, *this);
    if (m_templates.append(made) != 0) {
      // its references would point into freed memory
      while (m_pending.count() > pendingBefore) m_pending.remove(m_pending.count() - 1);
      ktPoolDelete(m_allocator, made);
      last = KtErr::kNoMemory;
    }
  }
  // A name that is not found leaves its destination as it was, and is not reported.
  for (const Pending& p : m_pending) {
    KtPhysicsProperty* found = find(p.name);
    // a template of another type than the one asked for leaves the reference empty
    if (found != nullptr && found->getType() == p.type) *p.destination = found;
  }
  // The destinations point into templates and are not needed after this pass.
  m_pending.clear();
  if (m_referenceLost) last = KtErr::kNoMemory;
  // Reset so that the next load() reports its own losses.
  m_referenceLost = false;
  if (last != 0) KtLog::outputArgs("ENGINE", "physics templates: some could not be kept (%d)\n", last);
  return last;
}

// Looks through the templates in the order they were added, so of two with the same name the
// earlier one is returned. A null name or no match gives null, which callers have to expect.
KtPhysicsProperty* KtPhysicsPropertyStore::find(const char* name) const {
  if (name == nullptr) return nullptr;
  for (KtPhysicsProperty* t : m_templates)
    if (std::strncmp(t->name, name, sizeof(t->name)) == 0) return t;
  return nullptr;
}
