// The frame's command stage until scene execution replaces it: set-up streams and draw items
// played through the command-buffer player, draw items counted.
#include "render/kt_render_command_interpreter.h"

#include "gfx/kt_gfx.h"
#include "render/kt_render_command_player.h"
#include "render/kt_rn_render_target_debug.h"
#include "render/kt_rn_visibility.h"

KtErrorCode KtRenderCommandInterpreter::executeBatch(const KtRnBatch& batch) {
  KtGfx* device = batch.device;
  if (device != nullptr) (void)device->setFrontFace(batch.mirrored != 0 ? kGfxFrontCounterClockwise : kGfxFrontClockwise);
  // one state for the batch: the items keep what the set-up stream set
  KtRenderCommandState state;
  KtErrorCode code = play(device, batch.setup, batch.setupSize, state);
  if (const KtRnDebugConstants* debug = batch.debugConstants; debug != nullptr && device != nullptr) {
    // a block the device refused leaves the shaders' defaults
    if (debug->vertexBlock != nullptr) (void)device->setVSConstantBlock(debug->vertexBlock, debug->data);
    if (debug->pixelBlock != nullptr) (void)device->setPSConstantBlock(debug->pixelBlock, debug->data);
    ++m_debugUploads;
  }
  ++m_batches;
  for (uint32_t i = 0; i < batch.itemCount; ++i) {
    m_itemBytes += batch.items[i].size;
    const KtErrorCode item = play(device, static_cast<const uint8_t*>(batch.items[i].commands), batch.items[i].size, state);
    if (code == 0) code = item;
  }
  m_items += batch.itemCount;
  if (device != nullptr) (void)device->setFrontFace(kGfxFrontClockwise);  // both windings are valid
  return code;
}

KtErrorCode KtRenderCommandInterpreter::execute(KtGfx* device, const uint8_t* stream, uint32_t size) {
  KtRenderCommandState state;
  return play(device, stream, size, state);
}

KtErrorCode KtRenderCommandInterpreter::play(KtGfx* device, const uint8_t* stream, uint32_t size,
                                             KtRenderCommandState& state) {
  KtRenderCommandBuffer buffer;
  buffer.data = stream;
  buffer.size = size;
  return KtRenderCommandPlayer().run(device, buffer, state);
}
