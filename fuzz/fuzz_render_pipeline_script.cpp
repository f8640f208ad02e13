// The pipeline script over arbitrary text: a fresh pipeline and scope manager on the device with
// the null GL backend each run, then the build, so every declaration the text made is laid out.
#include "base/core/memory/kt_memory_system.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_render_pipeline_script.h"
#include "render/kt_rn_parameter_scope_manager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KtGfxViewShell shell{nullptr, 3};
  static KtGfxIOS* device = KtGfxIOS::create(&KtMemorySystem::getDefault(), shell, KtGlCalls::null());
  if (device == nullptr || size > 0x10000) return 0;
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtRenderPipelineDesc desc;
  desc.allocator = pool;
  desc.device = device;
  KtRenderPipeline pipeline(desc);
  KtRnParameterScopeManager scopes(pool);
  KtRenderPipelineScript script(pipeline, scopes, pool);
  (void)script.run(reinterpret_cast<const char*>(data), uint32_t(size));
  for (uint32_t i = 0; i < pipeline.sceneCount(); ++i) {
    KtRenderPipelineScene* scene = pipeline.scene(i);
    if (scene->scopeSet == nullptr) scene->scopeSet = scopes.getScopeSet(nullptr, 0);
    KtRenderPipeline::updateViewport(*scene);
  }
  (void)scopes.build(&pipeline);
  return 0;
}
