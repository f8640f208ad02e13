// The frame's command stage: hands each scene's batch to scene execution and counts what the
// batches of the frame held.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtGfx;
struct KtRenderTextureEntry;
struct KtRnDrawItem;

// What a batch gives the interpreter.
struct KtRnDebugConstants;

struct KtRnBatch {
  uint32_t scenePosition = 0;
  KtGfx* device = nullptr;
  const uint8_t* setup = nullptr;  // the scene's set-up stream
  uint32_t setupSize = 0;
  const KtRnDrawItem* items = nullptr;
  uint32_t itemCount = 0;
  uint8_t mirrored = 0;  // the camera's flag byte: counter-clockwise front faces
  const KtRnDebugConstants* debugConstants = nullptr;  // uploaded after the set-up stream
  // The scene's shader-symbol textures (pipeline targets), by symbol index, for the lists.
  KtRenderTextureEntry* const* textures = nullptr;
  uint32_t textureCount = 0;
};

class KtRenderCommandInterpreter {
public:
  // Executes the batch as one scene (KtRnSceneDrawRecord); a stream the player refuses is
  // logged there and the frame goes on, so the answer is 0.
  [[nodiscard]] KtErrorCode executeBatch(const KtRnBatch& batch);

  // What the batches of the frame held, for the log and tests.
  uint32_t batches() const { return m_batches; }
  uint32_t items() const { return m_items; }
  uint32_t itemBytes() const { return m_itemBytes; }
  uint32_t debugUploads() const { return m_debugUploads; }
  void resetCounts() { m_batches = m_items = m_itemBytes = m_debugUploads = 0; }

private:
  uint32_t m_batches = 0;
  uint32_t m_debugUploads = 0;
  uint32_t m_items = 0;
  uint32_t m_itemBytes = 0;
};
