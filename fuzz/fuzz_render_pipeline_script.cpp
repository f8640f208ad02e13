// The pipeline script over arbitrary text: a fresh pipeline and scope manager on the device with
// the null GL backend each run, then the finalise and the build, so every declaration the text
// made is laid out and its graphics objects made and released.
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
  KtRenderPipeline pipeline(pool, pool, device, 0u, 256u, nullptr, nullptr);
  KtRnParameterScopeManager scopes(pool);
  KtRenderPipelineScript script(pipeline, scopes, pool);
  (void)script.run(reinterpret_cast<const char*>(data), uint32_t(size));
  for (auto& pair : pipeline.scenes()) {
    KtRenderPipelineScene* scene = pair.value;
    if (scene->scopeSet == nullptr) scene->scopeSet = scopes.getScopeSet(nullptr, 0);
    KtRenderPipeline::updateScenePixelViewport(scene);
  }
  (void)pipeline.finalise();
  (void)scopes.build(&pipeline);
  pipeline.releaseGraphics();
  return 0;
}
