// The stand-in proxies: each operation becomes one posted command with its values.
#include "world/render/standin/kt_render_proxies.h"

#include "base/core/kt_string.h"

#include <atomic>
#include <cstring>

KT_DEFINE_TYPE(KtStandInNewModel, "RIStandInNewModel", &KtIRnInterface::s_typeInfo);
KT_DEFINE_TYPE(KtStandInModel, "RIStandInModel", &KtIRnInterface::s_typeInfo);
KT_DEFINE_TYPE(KtStandInMeshGroup, "RIStandInMeshGroup", &KtIRnInterface::s_typeInfo);
KT_DEFINE_TYPE(KtRenderParticleEffect, "RIParticleEff", &KtIRnInterface::s_typeInfo);

namespace {
// Shared by all proxy types, so ids do not repeat between them. Relaxed order is enough because
// only the uniqueness of the number matters.
std::atomic<uint32_t> g_nextProxyId{1};
} // namespace

// Joins envelope and description in one block, because the base constructor takes a single pointer
// and size. A description longer than kMaxDescription is cut, and envelope.size holds the cut
// size, so a reader never goes past the copied bytes.
KtRenderProxy::Create KtRenderProxy::wrap(const void* description, uint32_t size) {
  Create create{};
  create.envelope.id = g_nextProxyId.fetch_add(1, std::memory_order_relaxed);
  create.envelope.size = size < kMaxDescription ? size : kMaxDescription;
  if (create.envelope.size != 0) std::memcpy(create.bytes, description, create.envelope.size);
  return create;
}

KtRenderProxy::KtRenderProxy(KtRnCommandChannel& channel, const KtObjectTypeInfo* type, const void* description,
                             uint32_t size)
    : KtRenderProxy(channel, type, wrap(description, size)) {}

// Reached by delegation so that one wrapped block serves both the base and m_id; wrapping twice
// would draw two ids. Only the envelope and the used bytes are passed on, not the whole buffer.
KtRenderProxy::KtRenderProxy(KtRnCommandChannel& channel, const KtObjectTypeInfo* type, const Create& create)
    : KtIRnInterface(&channel, type, &create, uint32_t(sizeof(KtRenderEnvelope)) + create.envelope.size),
      m_id(create.envelope.id) {}

void KtRenderProxy::post(uint32_t command, const void* values, uint32_t size) {
  auto* payload = static_cast<uint8_t*>(KtIRnInterface::post(command, uint32_t(sizeof(KtRenderEnvelope)) + size));
  // The base returns the space to fill in. When there is none, the command is dropped and the
  // caller is not told.
  if (payload == nullptr) return;
  KtRenderEnvelope envelope;
  envelope.id = m_id;
  envelope.size = size;
  std::memcpy(payload, &envelope, sizeof(envelope));
  if (size != 0) std::memcpy(payload + sizeof(envelope), values, size);
}


namespace {
const char* const kRootBoneName[] = {"root"};
const int16_t kRootBoneParent[] = {-1};
// Serves models without a resource, so getSkeletonDefinition has something to refer to in either
// case.
const KtSkeletonDefinition kOneBone{1, kRootBoneName, kRootBoneParent, nullptr};
} // namespace

// The description is copied but the resource is kept as a pointer. It must outlive the proxy, and
// so must any skeleton reference or mesh group name taken from it.
KtStandInNewModel::KtStandInNewModel(KtRnCommandChannel& channel, const Description& description,
                                   const KtRenderModelResource* resource)
    : KtRenderProxy(channel, &s_typeInfo, &description, sizeof(description)), m_description(description),
      m_resource(resource) {}

const KtSkeletonDefinition& KtStandInNewModel::getSkeletonDefinition() const {
  return m_resource != nullptr ? m_resource->skeleton : kOneBone;
}

void KtStandInNewModel::setPose(const KtMatrix4& world, const KtSkeletonInstance& pose) {
  // world matrix, then rows 0-2 of each bone's model-space matrix
  constexpr uint32_t kMaxBones = 64;
  float values[16 + kMaxBones * 12];
  std::memcpy(values, &world, sizeof(world));
  // Bones past the 64th are left out, which keeps the writes inside the array.
  const uint32_t bones = pose.getBoneCount() < kMaxBones ? pose.getBoneCount() : kMaxBones;
  const KtMatrix4* models = pose.getModelMatrices();
  // Turns column-major matrices into rows and drops the fourth row. Bone 1, row 2, column 3 is
  // read from float 3 * 4 + 2 = 14 of its matrix and written to 16 + 12 + 8 + 3 = 39.
  for (uint32_t b = 0; b < bones; ++b)
    for (uint32_t row = 0; row < 3; ++row)
      for (uint32_t col = 0; col < 4; ++col) values[16 + b * 12 + row * 4 + col] = reinterpret_cast<const float*>(&models[b])[col * 4 + row];
  // Only the filled part is sent: two bones make 16 + 24 = 40 floats, or 160 bytes.
  post(kSetPose, values, (16 + bones * 12) * sizeof(float));
}

void KtStandInNewModel::setPlayerMask(uint32_t mask) { post(kSetPlayerMask, &mask, sizeof(mask)); }

void KtStandInNewModel::setMeshGroupVisible(uint32_t meshGroup, int32_t visible) {
  // Only exactly 1 shows the group; any other value, such as 2 or -1, posts a zero mask.
  const uint32_t values[2] = {meshGroup, visible == 1 ? 0x0000000Fu : 0u};
  post(kSetMeshGroupVisible, values, sizeof(values));
}

int16_t KtStandInNewModel::findShaderParameter(uint32_t lod, uint32_t meshGroup, const char* name) const {
  // The lod is only checked against its range; it plays no part in the index.
  if (m_resource == nullptr || lod >= m_resource->lodCount || meshGroup >= m_resource->meshGroupCount) return -1;
  for (uint32_t i = 0; i < m_resource->parameterCount; ++i) {
    // Names that agree in their first 28 characters count as equal, and the first match wins.
    if (std::strncmp(m_resource->parameterNames[i], name, 28) != 0) continue;
    // each mesh group's parameters are its own, so one group's material leaves the others'
    const uint64_t index = uint64_t(meshGroup) * m_resource->parameterCount + i;
    // With 10 parameters, parameter 3 of mesh group 2 has index 2 * 10 + 3 = 23. An index that
    // does not fit int16_t is reported as not found rather than wrapped.
    return index <= 0x7FFF ? static_cast<int16_t>(index) : int16_t(-1);
  }
  return -1;
}

int32_t KtStandInNewModel::findMeshGroup(const char* name) const {
  if (m_resource == nullptr || m_resource->meshGroupNames == nullptr || name == nullptr) return -1;
  // Unnamed groups are skipped, and of two groups with the same name the lower index is returned.
  for (uint32_t g = 0; g < m_resource->meshGroupCount; ++g)
    if (m_resource->meshGroupNames[g] != nullptr && std::strcmp(m_resource->meshGroupNames[g], name) == 0)
      return static_cast<int32_t>(g);
  return -1;
}

const char* KtStandInNewModel::getMeshGroupName(uint32_t meshGroup) const {
  if (m_resource == nullptr || m_resource->meshGroupNames == nullptr || meshGroup >= m_resource->meshGroupCount) return nullptr;
  return m_resource->meshGroupNames[meshGroup];
}

uint32_t KtStandInNewModel::getMeshGroupCount() const { return m_resource != nullptr ? m_resource->meshGroupCount : 1; }

void KtStandInNewModel::setShaderParameter(int16_t index, const void* values, uint32_t count) {
  constexpr uint32_t kMaxValues = 16;
  uint8_t record[4 + kMaxValues * 16] = {};
  // Widened to 32 bits so that the values begin at byte 4. Each value takes 16 bytes and at most
  // 16 are sent: two values make a record of 4 + 32 = 36 bytes.
  const int32_t wide = index;
  std::memcpy(record, &wide, 4);
  const uint32_t n = count < kMaxValues ? count : kMaxValues;
  if (n > 0) std::memcpy(record + 4, values, n * 16);
  post(kSetShaderParameter, record, 4 + n * 16);
}

void KtStandInNewModel::setShaderParameterPair(int16_t index, float a, float b, uint32_t kind) {
  uint8_t record[12];
  const int32_t wide = index;
  std::memcpy(record, &wide, 4);
  std::memcpy(record + 4, &a, 4);
  std::memcpy(record + 8, &b, 4);
  // Both kinds share the 12-byte layout, index then a and b; kind only picks the command, and
  // every nonzero kind picks the same one.
  post(kind == 0 ? kSetShaderParameterPair : kSetShaderParameterPairAlt, record, sizeof(record));
}

void KtStandInNewModel::setTechniques(const char* first, const char* second) {
  // Two fixed 32-byte slots, so the second name starts at byte 32 whatever the length of the
  // first.
  char names[64] = {};
  KtString::copyBounded(names, first, 32);
  KtString::copyBounded(names + 32, second, 32);
  post(kSetTechniques, names, sizeof(names));
}

uint32_t KtStandInNewModel::getLodCount() const { return m_resource != nullptr ? m_resource->lodCount : 1; }

KtStandInModel::KtStandInModel(KtRnCommandChannel& channel, const Description& description)
    : KtRenderProxy(channel, &s_typeInfo, &description, sizeof(description)) {}

void KtStandInModel::setLevel(uint32_t level, const uint32_t* meshGroupIds, uint32_t count) {
  constexpr uint32_t kMaxSlots = 256;
  uint32_t values[1 + kMaxSlots];
  // Ids past the 256th are dropped. The receiver gets the count from the size alone: a level with
  // three ids is 4 * 4 = 16 bytes.
  const uint32_t n = count < kMaxSlots ? count : kMaxSlots;
  values[0] = level;
  if (n > 0) std::memcpy(values + 1, meshGroupIds, n * sizeof(uint32_t));
  post(kSetLevel, values, (1 + n) * sizeof(uint32_t));
}

void KtStandInModel::commitTransforms() { post(kCommitTransforms, nullptr, 0); }

void KtStandInModel::addChild(const KtStandInModel& child) {
  // The child travels as its proxy id, the number its own commands carry, and never as a pointer.
  const uint32_t id = child.id();
  post(kAddChild, &id, sizeof(id));
}

void KtStandInModel::removeChild(const KtStandInModel& child) {
  const uint32_t id = child.id();
  post(kRemoveChild, &id, sizeof(id));
}

KtStandInMeshGroup::KtStandInMeshGroup(KtRnCommandChannel& channel, const Description& description)
    : KtRenderProxy(channel, &s_typeInfo, &description, sizeof(description)) {}

void KtStandInMeshGroup::setEnabled(bool enabled) {
  const uint8_t flag = enabled ? 1 : 0;
  post(kSetEnabled, &flag, 1);
}

void KtStandInMeshGroup::setTransform(const KtMatrix4& world) { post(kSetTransform, &world, sizeof(world)); }


namespace {
struct EffectDescription {
  uint64_t pack;
  char name[32];
};

EffectDescription effectDescription(uint64_t pack, const char* effectName) {
  // Zeroes the name first, so no stray stack bytes are posted after a short one.
  EffectDescription d{pack, {}};
  KtString::copyBounded(d.name, effectName, sizeof(d.name));
  return d;
}
} // namespace

// The temporary description lives until the base constructor has returned, by which time wrap has
// copied it. The cast to a const reference is what allows its address to be taken.
KtRenderParticleEffect::KtRenderParticleEffect(KtRnCommandChannel& channel, uint64_t pack,
                                               const char effectName[32])
    : KtRenderProxy(channel, &s_typeInfo, &static_cast<const EffectDescription&>(effectDescription(pack, effectName)),
                    sizeof(EffectDescription)) {}

void KtRenderParticleEffect::renew() {
  m_fresh = false;
  post(kRenew, nullptr, 0);
}

void KtRenderParticleEffect::setEffect(uint64_t pack, const char* effectName) {
  const EffectDescription d = effectDescription(pack, effectName);
  // True from setEffect until the next renew or start, which clear it.
  m_fresh = true;
  post(kSetEffect, &d, sizeof(d));
}

void KtRenderParticleEffect::setParameter(const KtParticleParameter& parameter) {
  post(kSetParameter, &parameter, sizeof(parameter));
}

void KtRenderParticleEffect::setPlayerMask(uint32_t mask) { post(kSetPlayerMask, &mask, sizeof(mask)); }

// Stores the bits of the float unconverted, and getValue copies them back. Both copies rely on
// value being as wide as a float.
void KtParticleParameter::setValue(float v) { std::memcpy(&value, &v, sizeof(value)); }

float KtParticleParameter::getValue() const {
  float v;
  std::memcpy(&v, &value, sizeof(v));
  return v;
}

void KtRenderParticleEffect::start() {
  m_fresh = false;
  post(kStart, nullptr, 0);
}
void KtRenderParticleEffect::stop() { post(kStop, nullptr, 0); }
void KtRenderParticleEffect::kill() { post(kKill, nullptr, 0); }
void KtRenderParticleEffect::setTransform(const KtMatrix4& world) { post(kSetTransform, &world, sizeof(world)); }
void KtRenderParticleEffect::setTransformAll(const KtMatrix4& world) { post(kSetTransformAll, &world, sizeof(world)); }
