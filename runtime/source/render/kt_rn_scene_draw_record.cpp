// Scene execution: winding, set-up, constants, lists, winding back.
#include "render/kt_rn_scene_draw_record.h"

#include "gfx/kt_gfx.h"
#include "render/kt_render_command_player.h"
#include "render/kt_rn_render_target_debug.h"
#include "render/kt_rn_visibility.h"

namespace {

void play(KtGfx* device, const void* data, uint32_t size, KtRenderCommandState& state) {
  KtRenderCommandBuffer buffer;
  buffer.data = static_cast<const uint8_t*>(data);
  buffer.size = size;
  (void)KtRenderCommandPlayer().run(device, buffer, state);  // a fault was logged by the player
}

} // namespace

void KtRnSceneDrawRecord::execute() const {
  if (device != nullptr) (void)device->setFrontFace(counterClockwise != 0 ? kGfxFrontCounterClockwise : kGfxFrontClockwise);
  {
    KtRenderCommandState state;
    play(device, setup, setupSize, state);
  }
  const KtRnDebugConstants* c = constants;
  if (device != nullptr && c != nullptr && c->data != nullptr && c->registerCount != 0 && c->vertexBlock != nullptr &&
      c->pixelBlock != nullptr) {
    // a block the device refused leaves the shaders' defaults
    (void)device->setVSConstantBlock(c->vertexBlock, c->data);
    (void)device->setPSConstantBlock(c->pixelBlock, c->data);
  }
  // the lists start again from nothing bound: the set-up's bindings are not assumed
  KtRenderCommandState state;
  state.textures = textures;
  state.textureCount = textureCount;
  for (uint32_t i = 0; i < listCount; ++i) play(device, lists[i].commands, lists[i].size, state);
  if (device != nullptr) (void)device->setFrontFace(kGfxFrontClockwise);
}
