// Reading "PYRB" models in place: every length, count and padding is checked against the bytes
// left before anything is sized from it.
#include "physics/components/kt_physics_rigid_body_models.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "physics/components/kt_physics_property_store.h"
#include "physics/kt_physics.h"

#include <cstring>

namespace {
// Smallest records, for the count checks: a body, a geometry, a constraint, a model.
constexpr uint64_t kMinBody = 28;
// Nine fields of 4 bytes: type, transform flag, trigger, two values, tag, group and the lengths of
// two texts. Shape parameters come on top.
constexpr uint64_t kMinGeometry = 36;
// A matrix of 64 bytes, three text lengths and two body indices: 64 + 12 + 8 = 84.
constexpr uint64_t kMinConstraint = 84;
// The length of the name and the two counts.
constexpr uint64_t kMinModel = 12;

// A bounded cursor with a sticky failure: reads past the end give zeros and set failed.
struct Cursor {
  // The bytes belong to the caller. The cursor keeps at <= size, which is why left() cannot wrap
  // below zero.
  const uint8_t* data;
  uint64_t size;
  uint64_t at = 0;
  bool failed = false;

  uint64_t left() const { return size - at; }
  const uint8_t* take(uint64_t n) {
    // Compares n with what is left instead of adding it to at, so a huge n cannot overflow the
    // sum. Once failed is set, even a read of zero bytes gives null.
    if (failed || n > left()) {
      failed = true;
      return nullptr;
    }
    const uint8_t* p = data + at;
    at += n;
    return p;
  }
  uint32_t u32() {
    const uint8_t* p = take(4);
    if (p == nullptr) return 0;
    uint32_t v;
    // Copied bytewise, because texts of any length come before these fields and leave them at odd
    // addresses.
    std::memcpy(&v, p, 4);
    return v;
  }
  float f32() {
    const uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  KtMatrix4 matrix() {
    KtMatrix4 m;
    const uint8_t* p = take(64);
    if (p != nullptr) std::memcpy(static_cast<void*>(&m), p, 64);
    return m;
  }
  // The result points into the data and has no closing zero, so it must be used with its length
  // and not after the data is gone. An empty or failed text stays at its default.
  KtPhysicsText text() {
    KtPhysicsText t;
    const uint32_t n = u32();
    const uint8_t* p = take(n);
    if (p != nullptr && n > 0) t = KtPhysicsText{reinterpret_cast<const char*>(p), n};
    return t;
  }
};

template <class T>
T* allocateArray(KtIAllocPool* pool, uint64_t count) {
  // Null for an empty array is not a failure, so callers test for count > 0 as well before they
  // report missing memory.
  if (count == 0) return nullptr;
  void* block = pool->allocateAligned(static_cast<uint32_t>(count * sizeof(T)), alignof(T) < 16 ? 16 : alignof(T));
  if (block == nullptr) return nullptr;
  T* array = static_cast<T*>(block);
  // Value construction makes an array of pointers null, which lets freeModel() tell the filled
  // slots from the others.
  for (uint64_t i = 0; i < count; ++i) new (array + i) T();
  return array;
}

const KtPhysicsProperty* findTemplate(const KtPhysicsPropertyStore* store, const KtPhysicsText& name) {
  // The key needs a closing zero in its 32 bytes, so a name of 31 characters is the longest that
  // can match. Longer names give no template rather than a shortened match.
  if (store == nullptr || name.length == 0 || name.length >= 32) return nullptr;
  char key[32] = {};
  std::memcpy(key, name.text, name.length);
  return store->find(key);
}

template <class T>
T* templateOf(const KtPhysicsPropertyStore* store, const KtPhysicsText& name) {
  const KtPhysicsProperty* p = findTemplate(store, name);
  // a template of another kind is ignored
  return p != nullptr && p->getType() == &T::s_typeInfo ? const_cast<T*>(static_cast<const T*>(p)) : nullptr;
}

// Also clears up models that were read halfway, so every pointer is tested on its own and not
// inferred from a count. Names, blobs, vertices and indices are left alone, because they point
// into the parsed data.
void freeModel(KtIAllocPool* pool, KtPhysicsModelDesc& model) {
  for (uint32_t b = 0; model.bodies != nullptr && b < model.bodyCount; ++b) {
    KtPhysicsBodyDesc& body = model.bodies[b];
    for (uint32_t g = 0; body.geometries != nullptr && g < body.geometryCount; ++g)
      if (body.geometries[g] != nullptr) ktPoolFree(pool, body.geometries[g]);
    if (body.geometries != nullptr) ktPoolFree(pool, body.geometries);
  }
  if (model.bodies != nullptr) ktPoolFree(pool, model.bodies);
  if (model.constraints != nullptr) ktPoolFree(pool, model.constraints);
  // Back to the empty state, so a second call finds nothing to free.
  model = KtPhysicsModelDesc{};
}

// Reads the parameters that belong to the shape's type. The simple types do not report running out
// of data here: they leave c.failed set, and readBody() tests it.
KtErrorCode readShapeParams(Cursor& c, KtPhysicsShapeDesc& s) {
  switch (s.type) {
    case 0: {
      const float x = c.f32(), y = c.f32(), z = c.f32(), w = c.f32();
      s.halfExtents = KtVector4{x, y, z, w};
      return 0;
    }
    case 3:
      s.params[0] = c.f32();
      return 0;
    case 4: case 5: case 6:
      s.params[0] = c.f32();
      s.params[1] = c.f32();
      return 0;
    case 7: {
      const uint32_t c1 = c.u32(), c2 = c.u32(), stated = c.u32();
      (void)c.take(c.u32());  // padding
      // At least 8 bytes are needed because the next two words are looked at directly, past the
      // cursor's own check.
      if (c.failed || stated < 8 || stated > c.left()) return KT_FAIL(KtErr::kIoError, "PYRB: hull blob past the data");
      uint32_t m;
      uint32_t w;
      std::memcpy(&m, c.data + c.at, 4);
      std::memcpy(&w, c.data + c.at + 4, 4);
      // Worked out in 64 bits so that large counts cannot wrap to a matching size. With m = 6, w =
      // 8, c1 = 10 and c2 = 14 this is 288 + 256 + 96 + 112 = 752, and the stated size has to be
      // the same.
      const uint64_t expected = uint64_t{m} * 48 + uint64_t{w} * 32 + (uint64_t{c1} + c2) * 4 + 112;
      KT_FAIL_IF(expected != stated, KtErr::kIoError, "PYRB: hull blob of %u bytes, its header says %llu", stated,
                 static_cast<unsigned long long>(expected));
      // The two words were read without moving the cursor, so the blob still starts with them.
      s.blob = c.take(stated);
      s.blobSize = stated;
      return 0;
    }
    case 9: {
      (void)c.take(c.u32());  // padding
      s.vertexCount = c.u32();
      s.indexCount = c.u32();
      (void)c.take(8);
      // 16 bytes per vertex and 4 per index: 8 vertices and 36 indices need 128 + 144 = 272 bytes.
      const uint64_t need = uint64_t{s.vertexCount} * 16 + uint64_t{s.indexCount} * 4;
      KT_FAIL_IF(c.failed || need > c.left(), KtErr::kIoError, "PYRB: %u vertices and %u indices past the data",
                 s.vertexCount, s.indexCount);
      const uint8_t* vertices = c.take(uint64_t{s.vertexCount} * 16);
      // The vertices are used in place as KtVector4, so their address has to fit. The indices
      // follow directly and are then aligned as well.
      KT_FAIL_IF(reinterpret_cast<uintptr_t>(vertices) % 16 != 0, KtErr::kIoError, "PYRB: vertices off 16 bytes");
      s.vertices = reinterpret_cast<const KtVector4*>(vertices);
      s.indices = reinterpret_cast<const uint32_t*>(c.take(uint64_t{s.indexCount} * 4));
      // The indices go to the world as they are, so one past the vertices must be stopped here.
      for (uint32_t i = 0; i < s.indexCount; ++i)
        KT_FAIL_IF(s.indices[i] >= s.vertexCount, KtErr::kIoError, "PYRB: index %u past %u vertices", s.indices[i],
                   s.vertexCount);
      return 0;
    }
    case 12: {
      s.blobSize = c.u32();
      (void)c.take(c.u32());  // padding
      s.blob = c.take(s.blobSize);
      return 0;
    }
    default:
      // The length of an unknown type's parameters is not known, so nothing after it could be read
      // and the whole parse fails.
      return KT_FAIL(KtErr::kNotFound, "PYRB: geometry type %d", s.type);
  }
}

// The reads follow the order of the fields in the data, so moving one shifts everything after it.
// On failure the body is left partly filled, and parse() frees it with the rest.
KtErrorCode readBody(Cursor& c, KtIAllocPool* pool, const KtPhysicsPropertyStore* store, KtPhysicsBodyDesc& b) {
  b.name = c.text();
  b.bodyTemplate = templateOf<KtRigidBodyPropTemplate>(store, c.text());
  b.attachment = c.text();
  b.isFixed = c.u32();
  b.value = c.f32();
  b.hasTransform = c.u32();
  if (b.hasTransform != 0) b.transform = c.matrix();
  const uint32_t count = c.u32();
  // Bounds the count before memory is taken for it: with 200 bytes left, 5 geometries (180 bytes)
  // pass and 6 (216 bytes) do not.
  KT_FAIL_IF(c.failed || count * kMinGeometry > c.left(), KtErr::kIoError, "PYRB: %u geometries past the data", count);
  b.geometries = allocateArray<KtPhysicsShapeDesc*>(pool, count);
  KT_FAIL_IF(count > 0 && b.geometries == nullptr, KtErr::kNoMemory, "PYRB: no room for %u geometries", count);
  b.geometryCount = count;
  for (uint32_t g = 0; g < count; ++g) {
    KtPhysicsShapeDesc* s = ktPoolNew<KtPhysicsShapeDesc>(pool);
    KT_FAIL_IF(s == nullptr, KtErr::kNoMemory, "PYRB: no room for a geometry");
    // Stored before it is filled, so that freeModel() finds it if a later read fails.
    b.geometries[g] = s;
    s->type = static_cast<int32_t>(c.u32());
    s->hasLocalTransform = c.u32();
    if (s->hasLocalTransform != 0) s->localTransform = c.matrix();
    s->trigger = c.u32();
    s->values[0] = c.f32();
    s->values[1] = c.f32();
    const uint8_t* tag = c.take(4);
    if (tag != nullptr) {
      // The tag is four bare characters in the data; the fifth byte gives makeTag() a closed
      // string.
      char text[5] = {};
      std::memcpy(text, tag, 4);
      s->tag = KtPhysics::makeTag(text);
    }
    s->group = c.u32();
    s->shapeTemplate = templateOf<KtShapePropTemplate>(store, c.text());
    s->name = c.text();
    KT_FAIL_IF(c.failed, KtErr::kIoError, "PYRB: geometry %u past the data", g);
    if (KtErrorCode code = readShapeParams(c, *s)) return code;
  }
  KT_FAIL_IF(c.failed, KtErr::kIoError, "PYRB: body past the data");
  return 0;
}

KtErrorCode readModel(Cursor& c, KtIAllocPool* pool, const KtPhysicsPropertyStore* store, KtPhysicsModelDesc& m) {
  m.name = c.text();
  const uint32_t bodies = c.u32();
  const uint32_t constraints = c.u32();
  // The minimum sizes are 64-bit, so the products are too and large counts cannot wrap past the
  // test.
  KT_FAIL_IF(c.failed || bodies * kMinBody + constraints * kMinConstraint > c.left(), KtErr::kIoError,
             "PYRB: %u bodies and %u constraints past the data", bodies, constraints);
  m.bodies = allocateArray<KtPhysicsBodyDesc>(pool, bodies);
  m.constraints = allocateArray<KtPhysicsModelConstraintDesc>(pool, constraints);
  KT_FAIL_IF((bodies > 0 && m.bodies == nullptr) || (constraints > 0 && m.constraints == nullptr), KtErr::kNoMemory,
             "PYRB: no room for the model");
  // Set once both arrays exist, so a count never promises entries that are not there.
  m.bodyCount = bodies;
  m.constraintCount = constraints;
  for (uint32_t b = 0; b < bodies; ++b)
    if (KtErrorCode code = readBody(c, pool, store, m.bodies[b])) return code;
  for (uint32_t k = 0; k < constraints; ++k) {
    KtPhysicsModelConstraintDesc& d = m.constraints[k];
    d.frame = c.matrix();
    d.name = c.text();
    d.secondName = c.text();
    d.constraintTemplate = templateOf<KtConstraintPropTemplate>(store, c.text());
    d.bodyA = static_cast<int32_t>(c.u32());
    d.bodyB = static_cast<int32_t>(c.u32());
    KT_FAIL_IF(c.failed, KtErr::kIoError, "PYRB: constraint %u past the data", k);
    const int32_t count = static_cast<int32_t>(bodies);
    // -1 is allowed and means no body of the model; with 3 bodies the range is -1 to 2.
    // makeConstraint() uses the default fixed object for a second side of -1.
    KT_FAIL_IF(d.bodyA < -1 || d.bodyA >= count || d.bodyB < -1 || d.bodyB >= count, KtErr::kIoError,
               "PYRB: constraint %u joins bodies %d and %d of %u", k, d.bodyA, d.bodyB, bodies);
  }
  return 0;
}
} // namespace

// The text has no closing zero, so lengths are compared first and then the bytes. A null argument
// never matches.
bool KtPhysicsText::equals(const char* other) const {
  return other != nullptr && std::strlen(other) == length && std::memcmp(text, other, length) == 0;
}

KtPhysicsRigidBodyModels::KtPhysicsRigidBodyModels(KtIAllocPool* allocator)
    : m_allocator(allocator), m_models(allocator) {}

void KtPhysicsRigidBodyModels::release() {
  for (KtPhysicsModelDesc& m : m_models) freeModel(m_allocator, m);
  m_models.clear();
  (void)m_models.setCapacity(0, 0);  // shrinking frees the buffer
}

// Replaces the models held before, even when the new data turns out to be bad. The results point
// into data and to the store's templates, so both have to outlive them. Without a store the models
// are read with no templates, and their constraints are then not built.
KtErrorCode KtPhysicsRigidBodyModels::parse(const uint8_t* data, uint32_t size, const KtPhysicsPropertyStore* store) {
  release();
  // Null data counts as empty whatever size says, so reading the version fails and nothing is
  // dereferenced.
  Cursor c{data, data != nullptr ? size : 0u};
  const uint32_t version = c.u32();
  KT_FAIL_IF(c.failed || version != kVersion, KtErr::kIoError, "PYRB: version 0x%08x, not 0x%08x", version, kVersion);
  const uint32_t count = c.u32();
  KT_FAIL_IF(c.failed || count * kMinModel > c.left(), KtErr::kIoError, "PYRB: %u models past the data", count);
  KtErrorCode code = m_models.setCapacity(count, count);
  for (uint32_t i = 0; i < count && code == 0; ++i) {
    code = m_models.append(KtPhysicsModelDesc{});
    // Read straight into the list's own element, so that release() also frees a model that failed
    // halfway.
    if (code == 0) code = readModel(c, m_allocator, store, m_models[i]);
  }
  if (code != 0) {
    // One bad model discards the whole set, so callers see either all models or none.
    release();
    return KtError::setLast(code == KtErr::kNoMemory ? KtErr::kNoMemory : code);
  }
  return 0;
}
