// The interpreter stand-in: set-up streams on the device, draw items counted.
#include "render/kt_render_command_interpreter.h"

#include "base/core/kt_log.h"
#include "gfx/kt_gfx.h"
#include "render/kt_rn_render_target_debug.h"
#include "render/kt_rn_scene_command_buffer.h"
#include "render/kt_rn_visibility.h"

#include <cstring>

KtErrorCode KtRenderCommandInterpreter::executeBatch(const KtRnBatch& batch) {
  KtGfx* device = batch.device;
  if (device != nullptr) (void)device->setFrontFace(batch.mirrored != 0 ? kGfxFrontCounterClockwise : kGfxFrontClockwise);
  const KtErrorCode code = execute(device, batch.setup, batch.setupSize);
  if (const KtRnDebugConstants* debug = batch.debugConstants; debug != nullptr && device != nullptr) {
    // a block the device refused leaves the shaders' defaults
    if (debug->vertexBlock != nullptr) (void)device->setVSConstantBlock(debug->vertexBlock, debug->data);
    if (debug->pixelBlock != nullptr) (void)device->setPSConstantBlock(debug->pixelBlock, debug->data);
    ++m_debugUploads;
  }
  ++m_batches;
  for (uint32_t i = 0; i < batch.itemCount; ++i) m_itemBytes += batch.items[i].size;
  m_items += batch.itemCount;
  if (device != nullptr) (void)device->setFrontFace(kGfxFrontClockwise);  // both windings are valid
  return code;
}

KtErrorCode KtRenderCommandInterpreter::execute(KtGfx* device, const uint8_t* stream, uint32_t size) {
  uint32_t at = 0;
  while (stream != nullptr && at + 2 <= size) {
    uint16_t op = 0;
    std::memcpy(&op, stream + at, 2);
    if (op == KtRnCommandOp::kEnd) return 0;
    if (op == KtRnCommandOp::kViewport) {
      KT_FAIL_IF(at + sizeof(KtRnViewportCommand) > size, KtErr::kMalformed, "render commands: viewport cut short");
      KtRnViewportCommand viewport;
      std::memcpy(&viewport, stream + at, sizeof(viewport));
      if (device != nullptr) (void)device->setViewport(viewport.rect[0], viewport.rect[1], viewport.rect[2], viewport.rect[3]);
      at += sizeof(viewport);
    } else if (op == KtRnCommandOp::kVertexConstantBlock || op == KtRnCommandOp::kPixelConstantBlock) {
      // records are copied in and out: they sit at 4-byte boundaries, their pointer need not
      const uint32_t recordAt = at;
      KT_FAIL_IF(recordAt + sizeof(KtRnConstantBlockCommand) > size, KtErr::kMalformed,
                 "render commands: constant block cut short");
      KtRnConstantBlockCommand record;
      std::memcpy(&record, stream + recordAt, sizeof(record));
      const uint32_t values = (recordAt + uint32_t(sizeof(record)) + 15u) & ~15u;
      KT_FAIL_IF(uint64_t(values) + record.size > size, KtErr::kMalformed, "render commands: constants cut short");
      if (device != nullptr && op == KtRnCommandOp::kVertexConstantBlock)
        (void)device->setVSConstantBlock(static_cast<KtGfxVSConstantBlock*>(record.block), stream + values);
      else if (device != nullptr)
        (void)device->setPSConstantBlock(static_cast<KtGfxPSConstantBlock*>(record.block), stream + values);
      at = (values + record.size + 3u) & ~3u;
    } else {
      return KT_FAIL(KtErr::kMalformed, "render commands: opcode %u at %u not known", op, at);
    }
  }
  return 0;
}
