// Particle packs over the resource fixture's registry: two materials (ids 10 and 11) of the
// fixture's type, the pack kind registered, and packs written by the tools' pack writer.
#pragma once

#include "kt_particle_pack_builder.h"
#include "render/kt_rn_resource_fixture.h"
#include "render/particles/kt_rn_particle_resource_pack.h"

namespace {

class RnParticlePacks : public RnMaterials {
protected:
  void SetUp() override {
    RnMaterials::SetUp();
    ASSERT_EQ(make({1, {constant("g_tint", 1)}}, 10), 0);
    ASSERT_EQ(make({1, {}}, 11), 0);
    ASSERT_EQ(registry->registerKind(&factory), 0);
  }
  void TearDown() override {
    for (uint64_t id : packIds) {
      if (registry->findById(id) != nullptr) {
        EXPECT_EQ(registry->destroyResource(id), 0) << id;
      }
    }
    registry->update();
    EXPECT_EQ(registry->unregisterKind(&factory), 0);
    for (uint64_t id : {11, 10}) EXPECT_EQ(registry->destroyResource(id), 0) << id;
    RnMaterials::TearDown();
  }
  KtErrorCode loadPack(const kt_particle_pack::Bytes& bytes, uint64_t id) {
    packIds.push_back(id);
    const std::vector<uint8_t> blob = KtBlobBytes::kindBlob('P', 'K');
    return registry->createResource(bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()),
                                    {blob.data(), uint32_t(blob.size())}, id, nullptr, true);
  }
  KtRnParticleResourcePack* pack(uint64_t id) {
    KtRnResource* r = registry->findById(id);
    return r != nullptr && r->getType() == &KtRnParticleResourcePack::s_typeInfo
               ? static_cast<KtRnParticleResourcePack*>(r)
               : nullptr;
  }

  // Materials 10 and 11; simple emitters 0 (material 0) and 1 (material 1); advanced emitters
  // 0 (two curves, 0 and 1, width on curve 1) and 1 (no curves); curves 0 to 2; effects "spark"
  // (simple 1, advanced 0, advanced first in the order), "smoke" (advanced 1, looping) and
  // "empty" (no emitters).
  static kt_particle_pack::Pack testPack() {
    using namespace kt_particle_pack;
    Pack p;
    p.materials = {10, 11};
    p.simple = {simpleEmitter(0), simpleEmitter(1)};
    p.simple[1].particleSize = 0.75f;
    p.simple[1].flags = 0xFF;
    p.advanced = {advancedEmitter(0), advancedEmitter(1)};
    p.advanced[0].curveRecordCount = 2;
    p.advanced[0].firstCurveRecord = 0;
    p.advanced[0].slots[KtRnAdvancedEmitterDesc::kWidth] = {KtRnParticleValueSlot::kCurve, 1};
    p.advanced[0].vectorCurve.knotCount = 2;
    p.advanced[0].vectorCurve.knotTimes[1] = 1.0f;
    p.advanced[0].vectorCurve.length = 1.0f;
    p.curves = {curve({0.0f, 1.0f}, {1.0f, 0.0f}), curve({0.0f, 0.5f, 1.0f}, {0.2f, 0.4f, 0.8f}), curve({0.5f}, {3.0f})};
    p.effects = {{"spark", 0, {1}, {0}, {1, 0}}, {"smoke", 0, {}, {1}, {}}, {"empty", 0, {}, {}, {}}};
    p.effects[1].looping = 1;
    return p;
  }

  KtRnParticlePackFactory factory;
  std::vector<uint64_t> packIds;
};

} // namespace
