// The effects' and the environment's plain materials through the renderer's material resources.
#include "track/effects/effect_material.h"

#include "base/core/kt_log.h"
#include "base/io/kt_memory_buffer_stream.h"
#include "base/text/kt_hash.h"
#include "gfx/kt_gfx.h"
#include "render/kt_render_command_player.h"
#include "render/kt_rn_render_commands.h"
#include "render/kt_rn_resource_pack.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_material_resources.h"
#include "track/effects/skid_marks_renderer.h"

KtErrorCode EffectMaterial::loadPack(KtRnResourceRegistry& registry, const uint8_t* data, uint32_t size) {
  // The ribbon material stands for the whole pack: once it is found, nothing is loaded again, so
  // drawers can each call this in any order.
  if (find(registry, kRibbon) != nullptr) return 0;  // made by an earlier drawer
  uint32_t made = 0;
  if (KtErrorCode code = ktRnLoadResourcePack(registry, data, size, kFirstId, &made)) return code;
  // A load that reports success is still checked kind by kind, since a single material may have
  // been refused. The full pack holds 14 resources, a type and a material for each of the 7 kinds.
  for (uint32_t kind = 0; kind < kKindCount; ++kind)
    KT_FAIL_IF(find(registry, Kind(kind)) == nullptr, KtErr::kFailed, "effects: %u of the plain materials' %u resources made",
               made, 2 * uint32_t(kKindCount));
  return 0;
}

KtErrorCode EffectMaterial::loadPack(KtRnResourceRegistry& registry, KtIAllocPool* heap, const char* path) {
  // Tested here as well as in the overload below, so that a repeated call does not open the file
  // again.
  if (find(registry, kRibbon) != nullptr) return 0;
  KtMemoryBufferStream stream(heap);
  // Whatever the stream's error was, the caller gets kNotFound.
  if (stream.loadFile(path, 0) != 0) {
    KtLog::warning("GAME", "effects: %s does not load; effects are not drawn\n", path);
    return KtError::setLast(KtErr::kNotFound);
  }
  // The code is held so the stream is closed on success and failure alike. The pack's bytes belong
  // to the stream, so the load has to finish before the close.
  const KtErrorCode code =
      loadPack(registry, static_cast<const uint8_t*>(stream.getData()), static_cast<uint32_t>(stream.getSize()));
  (void)stream.close();
  return code;
}

namespace {
// An id alone does not tell what kind of resource it names, so the type is checked before the
// cast; null and other types both give null.
KtRnMaterialResource* materialOf(KtRnResource* found) {
  return found != nullptr && KtObjectTypeInfo::isA(found->getType(), &KtRnMaterialResource::s_typeInfo)
             ? static_cast<KtRnMaterialResource*>(found)
             : nullptr;
}
} // namespace

KtRnMaterialResource* EffectMaterial::find(KtRnResourceRegistry& registry, Kind kind) {
  // Each kind takes two ids, the type at the even offset and the material right after it: kSun (4)
  // has its type at kFirstId + 8 and its material at kFirstId + 9.
  return materialOf(registry.findById(kFirstId + 2 * kind + 1));
}

KtRnMaterialResource* EffectMaterial::findByName(KtRnResourceRegistry& registry, uint64_t nameId) {
  struct Name {
    const char* name;
    Kind kind;
  };
  // Several names may share one kind, as "skid_mark" and the env_skidmark asset do. A new row
  // needs no other change, because the count and the hashes are derived from this table.
  static const Name kNames[] = {{"ribbon_plain", kRibbon},
                                {"skid_mark", kSkidMark},
                                {"ao_blob", kBlob},
                                {"env_sky", kSky},
                                {"env_sun", kSun},
                                {"env_rain", kRain},
                                {"ao_blob_sc", kBlobSc},
                                {"vaid://vyr_package/materials/env_skidmark.material", kSkidMark},
                                {SkidMarksRenderer::kBlobMaterial, kBlob},
                                {SkidMarksRenderer::kBlobScMaterial, kBlobSc}};
  constexpr uint32_t kCount = sizeof(kNames) / sizeof(kNames[0]);
  // Hashed once: the passes ask every frame.
  static const struct Ids {
    uint64_t ids[kCount];
    // Runs on the first call only, after kNames is set up. ids[i] belongs to kNames[i], and the
    // search below relies on that pairing.
    Ids() {
      for (uint32_t i = 0; i < kCount; ++i) ids[i] = KtHash::md5Id64(kNames[i].name);
    }
  } hashed;
  // A name from the table ends the search even when its material was not made: the result is then
  // null, and the id is not tried in the registry.
  for (uint32_t i = 0; i < kCount; ++i)
    if (hashed.ids[i] == nameId) return find(registry, kNames[i].kind);
  return materialOf(registry.findById(nameId));
}

// Works in two steps: the name gives an index in the type's parameter list, and the stage's remap
// table turns that index into the shader's location. Look it up again after use() sets another
// material, as the tables belong to the type.
int32_t EffectMaterial::location(const char* name, uint32_t stage) const {
  const KtRnMaterialTypeResource* type = m_material != nullptr ? m_material->getMaterialType() : nullptr;
  if (type == nullptr || type->getTechniqueCount() == 0) return -1;
  const int32_t index = type->findParameter(name);
  const KtRnMaterialTechnique& t = type->getTechnique(0);
  const KtRenderRemapTable& table = stage == 0 ? t.vertexLocations : t.pixelLocations;
  // The sign is tested before the cast, or -1 would become a huge unsigned index. An index past
  // the table also gives -1: index 5 with a count of 4 is not read.
  return index >= 0 && uint32_t(index) < table.count ? table.slots[index] : -1;
}

uint32_t EffectMaterial::layerMask() const {
  const KtRnMaterialTypeResource* type = m_material != nullptr ? m_material->getMaterialType() : nullptr;
  // Uses technique 0, the same one location() reads, so the type must have at least one.
  return type != nullptr && type->getTechniqueCount() != 0 ? type->getTechnique(0).layerBit : 0u;
}

uint32_t EffectMaterial::transparentLayerMask() const {
  const KtRnMaterialTypeResource* type = m_material != nullptr ? m_material->getMaterialType() : nullptr;
  return type != nullptr ? type->getTransparentLayerMask() : 0u;
}

KtErrorCode EffectMaterial::bind(KtGfx& device) const {
  KT_FAIL_IF(m_material == nullptr, KtErr::kMissingObject, "effects: no material to bind");
  // The recorded list is reached through an atomic-style load and may still be null for a material
  // that exists, so it is tested apart from the material.
  const KtRnCommandBlock* blocks = m_material->getParameterBlock().blocks.load();
  KT_FAIL_IF(blocks == nullptr, KtErr::kMissingObject, "effects: the material has no recorded list");
  KtRenderCommandPlayer player;
  // A fresh state for each call, so nothing the player tracked for an earlier bind carries over.
  KtRenderCommandState state;
  return player.run(&device, blocks[0].buffer, state);
}

bool EffectMaterial::record(KtRnRenderCommandWriter& w) const {
  const KtRnCommandBlock* blocks = m_material != nullptr ? m_material->getParameterBlock().blocks.load() : nullptr;
  // Without a list the && stops before the writer is touched, so false then means that nothing was
  // written.
  return blocks != nullptr && w.put(KtRnRenderOp::kCall, blocks[0].buffer.data, blocks[0].buffer.size);
}

bool EffectMaterial::record(KtRnRenderCommandWriter& w, int32_t location, const void* data, uint32_t registers, uint32_t stage) {
  // A parameter the shader lacks counts as success, so callers can chain several records and treat
  // false as a failed write.
  return location < 0 || w.putConstants(stage == 0, uint32_t(location), data, registers);
}

void EffectMaterial::set(KtGfx& device, int32_t location, const void* data, uint32_t registers, uint32_t stage) {
  if (location < 0) return;
  // Stage 0 is the vertex shader and any other value the pixel shader, as in location(). Device
  // errors are dropped.
  if (stage == 0) (void)device.setVSConstant(location, data, registers);
  else (void)device.setPSConstant(location, data, registers);
}
