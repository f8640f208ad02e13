// The particle plug-in over the pack fixture: its services, configuration and the renderer's
// layer names; make() builds it after a test has set its keys.
#pragma once

#include "base/config/kt_config_store.h"
#include "kt_particle_pack_fixture.h"
#include "render/kt_rn_command_queue.h"
#include "render/kt_rn_services.h"
#include "render/particles/kt_rn_particle_effect_instance.h"
#include "render/particles/kt_rn_particle_effect_template.h"
#include "render/particles/kt_rn_particle_plugin.h"

#include <memory>

namespace {

class RnParticlePlugins : public RnParticlePacks {
protected:
  void SetUp() override {
    RnParticlePacks::SetUp();
    ASSERT_EQ(config.create(&KtMemorySystem::getDefault()), 0);
    for (const char* layer : {"main", "depth", "FEKartDriver", "FEmain", "FEKartDriverRefl", "ui_3dRefl", "ui_3d"})
      (void)names.registerLayer(layer);
  }
  void TearDown() override {
    plugin.reset();
    EXPECT_EQ(services->plugins().count(), 0u);
    services.reset();
    if (!countsCleared) {
      EXPECT_EQ(pluginPool.liveBlocks(), 0u);
    }
    RnParticlePacks::TearDown();
  }
  void make() {
    plugin = std::make_unique<KtRnParticlePlugin>(*services, registry.get(), device, &names, &config, &pluginPool,
                                                  nullptr);
  }
  void set(const char* key, const char* value) { ASSERT_EQ(config.setValue(key, value), 0); }

  KtFailingPool pluginPool{KtMemorySystem::getDefault()};
  std::unique_ptr<KtRnServices> services = std::make_unique<KtRnServices>(&pool, 16);
  KtConfigStore config;
  std::unique_ptr<KtRnParticlePlugin> plugin;
  bool countsCleared = false;  // a mid-test failAt restarts the plug-in pool's counts
};

// A command as the channel hands it to a render object: the envelope, then the values.
struct EffectCommand {
  KtRnCommandHeader header{};
  uint8_t payload[16 + 64] = {};

  EffectCommand(uint32_t kind, const void* values, uint32_t size) {
    header.kind = kind;
    const uint32_t envelope[4] = {1, size, 0, 0};
    std::memcpy(payload, envelope, sizeof(envelope));
    if (size != 0) std::memcpy(payload + 16, values, size);
  }
};

inline void send(KtRnRenderObject& object, uint32_t kind, const void* values = nullptr, uint32_t size = 0) {
  const EffectCommand c(kind, values, size);
  object.execute(&c.header, c.payload);
}

inline KtParticleEffectDescription describe(uint64_t pack, const char* name) {
  KtParticleEffectDescription d{pack, {}};
  std::strncpy(d.name, name, sizeof(d.name) - 1);
  return d;
}

} // namespace
