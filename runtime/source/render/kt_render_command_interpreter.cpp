// The frame's command stage: each batch executed as one scene, its items counted.
#include "render/kt_render_command_interpreter.h"

#include "render/kt_rn_render_target_debug.h"
#include "render/kt_rn_scene_draw_record.h"
#include "render/kt_rn_visibility.h"

// Copies a batch's fields into a draw record, executes it and adds the batch to the running
// totals. The totals grow even when the batch has no device, but a debug upload is counted when
// the device and both constant blocks are present. The return value is 0.
KtErrorCode KtRenderCommandInterpreter::executeBatch(const KtRnBatch& batch) {
  KtRnSceneDrawRecord record;
  record.device = batch.device;
  record.lists = batch.items;
  record.listCount = batch.itemCount;
  record.counterClockwise = batch.mirrored;
  record.setup = batch.setup;
  record.setupSize = batch.setupSize;
  record.constants = batch.debugConstants;
  record.textures = batch.textures;
  record.textureCount = batch.textureCount;
  record.execute();
  const KtRnDebugConstants* debug = batch.debugConstants;
  if (batch.device != nullptr && debug != nullptr && debug->vertexBlock != nullptr && debug->pixelBlock != nullptr)
    ++m_debugUploads;
  ++m_batches;
  for (uint32_t i = 0; i < batch.itemCount; ++i) m_itemBytes += batch.items[i].size;
  m_items += batch.itemCount;
  return 0;
}
