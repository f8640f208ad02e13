// The renderer's resource factories over one registry, on the device with the null GL backend,
// for the targets that read renderer resources made from one another.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_resource_factory_set.h"

#include <cstdint>
#include <vector>

struct KtFuzzResourceSet {
  KtIAllocPool* heap = &KtMemorySystem::getDefault();
  KtGfxViewShell shell{nullptr, 3};
  KtGfxIOS* device = KtGfxIOS::create(heap, shell, KtGlCalls::null());
  KtRenderNameTables names;
  // made before the registry, so destroyed after it: what the registry keeps goes back to its
  // pool while the pool still exists
  KtRnResourceFactorySet set{KtRendererResourceLimits{}, heap, &names};
  KtRnResourceRegistry registry{heap, heap, nullptr, device};
  bool registered = set.registerAll(registry) == 0;

  KtErrorCode create(const char (&kind)[3], const std::vector<uint8_t>& bytes, uint64_t id) {
    const uint32_t blob[2] = {ktRnResourceKindKey(ktRnResourceCode(kind)), 0};
    const KtRnResourceBlob b{reinterpret_cast<const uint8_t*>(blob), sizeof(blob)};
    return registry.createResource(bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()), b, id, nullptr,
                                   true);
  }
};
