// Stand-in for the pipeline's scene execution: plays a scene's set-up stream and its draw items
// through the command-buffer player and counts the items. Scene execution replaces it.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtGfx;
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
};

class KtRenderCommandInterpreter {
public:
  // Sets the winding, plays the set-up stream, then the items in list order, and sets the
  // winding back to clockwise. 86 (logged) for an opcode without handler or a command cut short.
  [[nodiscard]] KtErrorCode executeBatch(const KtRnBatch& batch);
  // One stream on its own; stops at the end command, a fault or its size.
  [[nodiscard]] KtErrorCode execute(KtGfx* device, const uint8_t* stream, uint32_t size);

  // What the batches of the frame held, for the log and tests.
  uint32_t batches() const { return m_batches; }
  uint32_t items() const { return m_items; }
  uint32_t itemBytes() const { return m_itemBytes; }
  uint32_t debugUploads() const { return m_debugUploads; }
  void resetCounts() { m_batches = m_items = m_itemBytes = m_debugUploads = 0; }

private:
  static KtErrorCode play(KtGfx* device, const uint8_t* stream, uint32_t size, struct KtRenderCommandState& state);
  uint32_t m_batches = 0;
  uint32_t m_debugUploads = 0;
  uint32_t m_items = 0;
  uint32_t m_itemBytes = 0;
};
