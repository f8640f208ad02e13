// The update-side model's commands and its queries.
#include "render/kt_render_new_model.h"

#include "base/core/kt_string.h"
#include "base/math/kt_matrix4.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_model_resource.h"
#include "render/kt_rn_new_model_manager.h"
#include "render/resources/kt_rn_material_resources.h"

#include <cstring>

// Turns calls on an update-side model into commands for its render-side counterpart. The
// constructor sends a creation payload, and each setter asks post for room, writes raw bytes in a
// fixed layout and gives up quietly when post returns null. Queries are answered at once from
// m_model, which may be null and then gives zero counts or -1. The copyMaterial methods read a
// material's current values and send them through setShaderValues.
KT_DEFINE_TYPE(KtRenderNewModel, "RINewModel", &KtIRnInterface::s_typeInfo);

KtRnNewModelCreate KtRenderNewModel::createPayload(const KtRenderNewModelDescription& d,
                                                   const KtRenderNewModelResources& r) {
  KtRnNewModelCreate c;
  c.model = r.model;
  KtString::copyBounded(c.lodGroupName, d.lodGroupName, sizeof(c.lodGroupName));
  c.lodGroupLevel = d.lodGroupLevel;
  std::memcpy(c.pvsEntry, r.pvsEntry, sizeof(c.pvsEntry));
  c.gi = r.gi;
  char name[sizeof(d.objectName)];
  KtString::copyBounded(name, d.objectName, sizeof(name));
  // The lookup uses the bounded copy of the name, so a longer objectName is searched for in its
  // cut form.
  c.giEntry = r.gi != nullptr ? r.gi->findEntry(name) : nullptr;
  return c;
}

// The payload is a temporary that lives until the base constructor returns, so its address must
// not be used after that.
KtRenderNewModel::KtRenderNewModel(KtRnCommandChannel* channel, const KtRenderNewModelDescription& description,
                                   const KtRenderNewModelResources& resources)
    : KtIRnInterface(channel, &s_typeInfo, &static_cast<const KtRnNewModelCreate&>(createPayload(description, resources)),
                     sizeof(KtRnNewModelCreate)),
      m_model(resources.model) {}

void KtRenderNewModel::setTransform(const KtMatrix4& world, const KtMatrix4* bones, uint32_t count) {
  const uint32_t n = getSkeletonBoneCount();
  // The room is one 64-byte world matrix and 48 bytes per skeleton bone. Two bones take 160 bytes,
  // the second starting at byte 112. The skeleton sets the size, not count.
  auto* p = static_cast<uint8_t*>(post(KtRnNewModelCommand::kTransform, 64 + n * 48));
  if (p == nullptr) return;
  std::memcpy(p, &world, 64);
  for (uint32_t b = 0; b < n; ++b) {
    // Bones the caller did not supply get a default matrix, and those beyond the skeleton are
    // ignored, so the block always matches its size.
    const KtMatrix4 m = b < count ? bones[b] : KtMatrix4{};
    float rows[3][4];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) rows[r][c] = (&m.col[c].x)[r];
    // The stored columns have become three rows of four, and the fourth row is dropped.
    std::memcpy(p + 64 + b * 48, rows, 48);
  }
}

void KtRenderNewModel::setShaderValues(int32_t slot, const float (*values)[4], uint32_t count) {
  // The values come first and their byte offset last: slot 3 with two values posts 36 bytes, with
  // 48 in the final word.
  auto* p = static_cast<uint8_t*>(post(KtRnNewModelCommand::kShaderValues, count * 16 + 4));
  if (p == nullptr) return;
  if (count != 0) std::memcpy(p, values, count * 16);
  const uint32_t offset = uint32_t(slot) * 16;
  std::memcpy(p + count * 16, &offset, 4);
}

namespace {
// The material resource id names on the update side, null when it names none.
const KtRnMaterialResource* findMaterial(KtRnCommandChannel* channel, uint64_t id) {
  KtRnResource* r = channel != nullptr ? channel->findResourceById(id) : nullptr;
  if (r == nullptr || !KtObjectTypeInfo::isA(r->getType(), &KtRnMaterialResource::s_typeInfo)) return nullptr;
  return static_cast<const KtRnMaterialResource*>(r);
}
} // namespace

void KtRenderNewModel::copyMaterialTexture(int32_t slot, uint64_t materialId, const char* name) {
  const KtRnMaterialResource* material = findMaterial(channel(), materialId);
  const int32_t index = material != nullptr ? material->findTextureParameter(name) : -1;
  if (index < 0) return;
  // The binding holds two pointers: on 64 bits it spans two 16-byte values.
  float values[(sizeof(KtRnTextureBinding) + 15) / 16][4] = {};
  // The array size is rounded up to whole 16-byte values, and the zeroed tail pads it. This is a
  // snapshot: later changes to the material are not followed.
  std::memcpy(values, &material->getParameterBlock().textures[index], sizeof(KtRnTextureBinding));
  setShaderValues(slot, values, uint32_t(sizeof(values) / 16));
}

void KtRenderNewModel::copyMaterialVector(int32_t slot, uint64_t materialId, const char* name) {
  const KtRnMaterialResource* material = findMaterial(channel(), materialId);
  const int32_t index = material != nullptr ? material->findConstantParameter(name) : -1;
  if (index < 0) return;
  setShaderValues(slot, &material->getParameterBlock().constants[index], 1);
}

void KtRenderNewModel::setSceneMask(uint32_t mask) {
  if (void* p = post(KtRnNewModelCommand::kSceneMask, 4)) std::memcpy(p, &mask, 4);
}

void KtRenderNewModel::setMeshGroupVisible(uint32_t meshGroup, int32_t visible) {
  // Exactly 1 shows the group for the whole player mask; any other value sends 0.
  const uint32_t words[2] = {meshGroup, visible == 1 ? KtRnNewModelManager::allPlayersMask() : 0u};
  if (void* p = post(KtRnNewModelCommand::kMeshGroupMask, 8)) std::memcpy(p, words, 8);
}

void KtRenderNewModel::setTechniques(const char* technique, const char* blendTechnique) {
  // Both strings travel with their terminators, which is how the second is found: "abc" and "de"
  // take 4 + 3 bytes. Neither may be null.
  const size_t a = std::strlen(technique) + 1;
  const size_t b = std::strlen(blendTechnique) + 1;
  auto* p = static_cast<char*>(post(KtRnNewModelCommand::kTechniques, uint32_t(a + b)));
  if (p == nullptr) return;
  std::memcpy(p, technique, a);
  std::memcpy(p + a, blendTechnique, b);
}

uint32_t KtRenderNewModel::getSkeletonBoneCount() const { return m_model != nullptr ? m_model->poseBoneCount : 0u; }

int32_t KtRenderNewModel::findShaderParameter(uint32_t lod, uint32_t meshGroup, const char* name) const {
  return m_model != nullptr ? m_model->findShaderParameter(lod, meshGroup, name) : -1;
}

uint32_t KtRenderNewModel::getLodCount() const { return m_model != nullptr ? m_model->header.lodCount : 0u; }
