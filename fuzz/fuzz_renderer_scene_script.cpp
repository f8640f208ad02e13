// Pipeline scripts over arbitrary Lua text: the script objects registered on a state whose
// memory is one bounded heap, the chunk run with an instruction budget, then the pipeline it
// declared finalised on the device with the null GL backend and released.
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_memory_system.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "script/kt_script_context.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "world/render/kt_renderer_scene_script.h"
#include "world/render/kt_renderer_script_host.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
// A chunk that loops for ever is stopped by the budget.
void budget(lua_State* state, lua_Debug*) { luaL_error(state, "instruction budget spent"); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KtGfxViewShell shell{nullptr, 3};
  static KtGfxIOS* device = KtGfxIOS::create(&KtMemorySystem::getDefault(), shell, KtGlCalls::null());
  if (device == nullptr || size > 0x10000) return 0;
  static std::vector<uint8_t> arena(2u << 20);
  KtMemoryHeap heap(arena.data(), uint32_t(arena.size()), KtPoolParams("fuzz lua"));
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtRenderNameTables names;
  (void)names.registerLayer("main");
  KtRenderPipeline pipeline(pool, pool, device, 0u, 256u, &names, nullptr);
  KtRnParameterScopeManager scopes(pool);
  pipeline.createDisplayTargets();
  {
    KtRendererScriptHost host(&heap, nullptr);
    KtScriptContext* context = host.getContext();
    KtRendererSceneScript script;
    script.setPipeline(&pipeline);
    script.setParameterSystem(&scopes);
    if (context != nullptr && script.registerScriptTypes(*context, device) == 0) {
      lua_State* state = context->getState();
      // the hook must stay: no debug library for the chunk
      lua_pushnil(state);
      lua_setglobal(state, "debug");
      lua_sethook(state, &budget, LUA_MASKCOUNT, 200000);
      (void)host.runText(reinterpret_cast<const char*>(data), uint32_t(size), "fuzz.lua");
      script.setReloading(true);
      (void)host.runText(reinterpret_cast<const char*>(data), uint32_t(size), "fuzz.lua");
    }
  }
  for (auto& pair : pipeline.scenes()) {
    KtRenderPipelineScene* scene = pair.value;
    if (scene->scopeSet == nullptr) scene->scopeSet = scopes.getScopeSet(nullptr, 0);
    KtRenderPipeline::updateScenePixelViewport(scene);
  }
  (void)pipeline.finalise();
  pipeline.releaseGraphics();
  return 0;
}
