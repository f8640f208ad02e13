// "PP" post-process descriptions over arbitrary bytes, on the device with the null GL backend:
// the description made through the registry, an instance built over it, run and destroyed, so a
// count or index the bounds let through shows as a read past the blob or the target array.
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_memory_system.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "kt_post_process_builder.h"
#include "render/kt_rn_post_process_manager.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_resource_set.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The renderer that the inputs share, built once because a device and its shaders cost too much to
// remake for each run. Each member is handed to a later one as a pointer, so the order in the
// constructor matters.
struct World {
  World() {
    KtIAllocPool* pool = &KtMemorySystem::getDefault();
    device = KtGfxIOS::create(pool, shell, KtGlCalls::null());
    // aligned_alloc wants a size that is a multiple of the alignment: 0x200000 is 16 times
    // 0x20000.
    void* memory = std::aligned_alloc(0x20000, 0x200000);
    staging = new KtMemoryHeap(memory, 0x200000, KtPoolParams("fuzz staging"));
    registry = new KtRnResourceRegistry(pool, pool, staging, device);
    set = new KtRnResourceSet(pool, KtRnResourceLimits{});
    (void)set->registerAll(*registry);
    manager = new KtRnPostProcessManager(pool, device, registry, 0);
    (void)manager->registerNamedTarget("scene", 5, nullptr);
    (void)manager->registerTargetInfo("scene", 64, 48, 1, kRnPostFormatRgba8);
    const char* pixels[3] = {kt_post_process::copyPixelShader(), kt_post_process::blurPixelShader(),
                             kt_post_process::radialBlurPixelShader()};
    const char* names[3] = {"pp_copy", "pp_blur", "pp_radial"};
    // The shaders take ids 1 to 3, clear of the id 100 used for the input.
    for (uint64_t i = 0; i < 3; ++i)
      (void)load("SH", kt_post_process::shaderData(names[i], kt_post_process::screenVertexShader(), pixels[i]), i + 1);
  }
  // Copies the bytes into a staging block and makes a resource of the given kind from it. Empty
  // data goes in as a null block of size 0.
  KtErrorCode load(const char* code, const kt_post_process::Bytes& data, uint64_t id) {
    const kt_post_process::Bytes blob = kt_post_process::blobOf(code);
    void* block = data.empty() ? nullptr : registry->allocateStagingBlock(uint32_t(data.size()), 16);
    if (block != nullptr) std::memcpy(block, data.data(), data.size());
    const KtErrorCode made = registry->createResource(block, uint32_t(data.size()), {blob.data(), uint32_t(blob.size())},
                                                      id, nullptr, true);
    // After a failure the block is still this function's to return; after a success it must not be
    // freed here.
    if (made != 0) registry->freeStagingBlock(block);
    return made;
  }

  KtGfxViewShell shell{nullptr, 3};
  KtGfxIOS* device = nullptr;
  KtMemoryHeap* staging = nullptr;
  KtRnResourceRegistry* registry = nullptr;
  KtRnResourceSet* set = nullptr;
  KtRnPostProcessManager* manager = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  // One MiB is half the staging heap, so an input within the limit can still get its block.
  if (size > 0x100000) return 0;
  // The same id serves every run, so the description has to be destroyed before the next input
  // loads.
  const uint64_t id = 100;
  if (world.load("PP", kt_post_process::Bytes(data, data + size), id) != 0) return 0;
  auto* description = static_cast<KtRnPostProcessDescriptionResource*>(world.registry->findById(id));
  // The instance is built over the description, so it is destroyed first.
  if (KtRnPostProcessInstance* instance = world.manager->createInstance("fuzz", description->name(), nullptr, 0)) {
    world.manager->run(instance);
    (void)world.manager->destroyInstance(instance);
  }
  (void)world.registry->destroyResource(id);
  world.registry->update();
  return 0;
}
