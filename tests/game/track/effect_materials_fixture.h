// The renderer's material kinds in a registry with staging on a real device, holding the effect
// materials of the sample data's pack (data/materials/effect_materials.pack).
#pragma once

#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_memory_system.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_resource_factory_set.h"
#include "track/effects/effect_material.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace track_test {

// The bytes of a sample data file; empty when it cannot be read.
inline std::vector<uint8_t> sampleFile(const char* path) {
  std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/" + path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EffectMaterials {
public:
  static constexpr uint32_t kStagingBytes = 0x80000;

  // Makes the registry on device and the pack in it (failures show as test failures).
  void open(KtGfx* device) {
    m_stagingBuffer = std::aligned_alloc(0x20000, kStagingBytes);
    m_staging = std::make_unique<KtMemoryHeap>(m_stagingBuffer, kStagingBytes, KtPoolParams("effect staging"));
    KtIAllocPool* heap = &KtMemorySystem::getDefault();
    registry = std::make_unique<KtRnResourceRegistry>(heap, heap, m_staging.get(), device);
    m_set = std::make_unique<KtRnResourceFactorySet>(KtRendererResourceLimits{}, heap, &m_names);
    ASSERT_EQ(m_set->registerAll(*registry), 0);
    const std::vector<uint8_t> pack = sampleFile(EffectMaterial::kPackPath);
    ASSERT_FALSE(pack.empty()) << "run kt_effect_material_writer data/shaders " << EffectMaterial::kPackPath;
    ASSERT_EQ(EffectMaterial::loadPack(*registry, pack.data(), uint32_t(pack.size())), 0);
  }
  ~EffectMaterials() { close(); }
  void close() {
    if (registry != nullptr) {
      registry->releaseAll();
      m_set->unregisterAll(*registry);
    }
    registry.reset();
    m_set.reset();
    m_staging.reset();
    std::free(m_stagingBuffer);
    m_stagingBuffer = nullptr;
  }
  KtRnMaterialResource* material(EffectMaterial::Kind kind) { return EffectMaterial::find(*registry, kind); }

  std::unique_ptr<KtRnResourceRegistry> registry;

private:
  KtRenderNameTables m_names;
  std::unique_ptr<KtRnResourceFactorySet> m_set;
  void* m_stagingBuffer = nullptr;
  std::unique_ptr<KtMemoryHeap> m_staging;
};

} // namespace track_test
