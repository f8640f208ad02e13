// "PK" particle packs over arbitrary bytes through the pack factory, with material 8 of the
// resource set registered: a pack that loads has a template built for each of its effects and
// every definition's value slots evaluated, so an index the bounds let through reads past an array.
#include "kt_fuzz_resource_set.h"
#include "render/particles/kt_rn_particle_effect_template.h"
#include "render/particles/kt_rn_particle_resource_pack.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void buildEvery(KtIAllocPool* heap, KtRnParticleResourcePack& pack) {
  for (uint32_t e = 0; e < pack.effectCount(); ++e) {
    const KtRnParticleEffectDesc& d = pack.effect(e);
    KtRnParticleEffectTemplate effect(heap, d.simpleCount, d.advancedCount, d.curveCount);
    if (!effect.isSized() || pack.buildEffectTemplate(effect, d) != 0) continue;
    for (uint32_t k = 0; k < effect.advancedCount(); ++k)
      for (uint32_t slot = 0; slot < KtRnAdvancedEmitterDesc::kSlotCount; ++slot)
        (void)effect.advanced()[k].evaluateSlot(slot, 0.5f, 0.25f);
    (void)pack.findEffectByName(d.name);
    effect.unbindResources();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KtFuzzResourceSet resources;
  static KtRnParticlePackFactory factory;
  static const bool ready = resources.registered && resources.makeMeshInputs() &&
                            resources.registry.registerKind(&factory) == 0;
  if (!ready || size > 0x100000) return 0;
  const std::vector<uint8_t> bytes(data, data + size);
  if (resources.create("PK", bytes, 100) != 0) return 0;
  KtRnResource* made = resources.registry.findById(100);
  if (made != nullptr && made->getType() == &KtRnParticleResourcePack::s_typeInfo)
    buildEvery(resources.heap, *static_cast<KtRnParticleResourcePack*>(made));
  (void)resources.registry.destroyResource(100);
  resources.registry.update();
  return 0;
}
