// The plain materials of the effects (ribbon, skid-mark strip, shadow blob, "_sc" blob) and of the
// environment (sky, sun, rain) through the renderer's material resources: the pack of "TY" types and
// "MT" materials the tools write from the sample shaders, made once in the renderer's registry; a drawer binds its material's recorded list
// (program and states) and sets its per-draw constants by the type's parameter names.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtGfx;
class KtIAllocPool;
class KtRnMaterialResource;
class KtRnResourceRegistry;
struct KtRnRenderCommandWriter;

class EffectMaterial {
public:
  enum Kind : uint32_t { kRibbon = 0, kSkidMark = 1, kBlob = 2, kSky = 3, kSun = 4, kRain = 5, kBlobSc = 6, kKindCount = 7 };
  // The pack's ids: type then material per kind (kt_effect_material_writer writes the same).
  static constexpr uint64_t kFirstId = 0x4546000000000000ull;
  static constexpr const char* kPackPath = "data/materials/effect_materials.pack";

  // Makes the pack's resources in registry unless they are there already: 2 (logged) when the
  // file does not load, 79 for a malformed pack, 88 when a material was refused.
  [[nodiscard]] static KtErrorCode loadPack(KtRnResourceRegistry& registry, KtIAllocPool* heap, const char* path = kPackPath);
  [[nodiscard]] static KtErrorCode loadPack(KtRnResourceRegistry& registry, const uint8_t* data, uint32_t size);
  // The kind's material in registry, null when not made.
  static KtRnMaterialResource* find(KtRnResourceRegistry& registry, Kind kind);
  // The material of a name id (KtHash::md5Id64): the pack's by their names ("ribbon_plain",
  // "skid_mark", "ao_blob", "env_sky", "env_sun", "env_rain", "ao_blob_sc") and by the asset names the
  // game values give them (the "skidmarks" table's "vaid://vyr_package/materials/env_skidmark.material",
  // the blobs' env_aoblob and env_aoblob_sc), else a material the registry holds under that id; null when none.
  static KtRnMaterialResource* findByName(KtRnResourceRegistry& registry, uint64_t nameId);

  EffectMaterial() = default;
  explicit EffectMaterial(const KtRnMaterialResource* material) { use(material); }
  void use(const KtRnMaterialResource* material) { m_material = material; }
  const KtRnMaterialResource* get() const { return m_material; }
  bool ready() const { return m_material != nullptr; }
  // The parameter's location in the first technique's vertex (stage 0) or pixel (stage 1)
  // shader, by the type's parameter table; -1 when the type or the shader has none.
  int32_t location(const char* name, uint32_t stage = 0) const;
  // The first technique's layer bit, and the type's layers whose techniques blend (0 without a
  // material).
  uint32_t layerMask() const;
  uint32_t transparentLayerMask() const;
  // Plays the material's list: the technique's shaders, states and the material's constants.
  [[nodiscard]] KtErrorCode bind(KtGfx& device) const;
  // The same as commands into w (a call of the material's list); false when it does not fit or
  // there is no list.
  bool record(KtRnRenderCommandWriter& w) const;
  // registers vec4s at a location found above into w; true (nothing written) for -1.
  static bool record(KtRnRenderCommandWriter& w, int32_t location, const void* data, uint32_t registers, uint32_t stage = 0);
  // registers vec4s at a location found above; nothing for -1.
  static void set(KtGfx& device, int32_t location, const void* data, uint32_t registers, uint32_t stage = 0);

private:
  const KtRnMaterialResource* m_material = nullptr;
};
