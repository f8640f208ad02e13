// Stand-ins for the renderer core's 2D blitter and built-in debug font: they count what is
// queued and flushed and draw nothing. The graphics layer's blitter and font replace them.
#pragma once

#include <cstdint>

class KtStandInBlitter {
public:
  KtStandInBlitter(uint32_t maxTexBlits, uint32_t maxUntexBlits, uint32_t maxTexSwaps)
      : maxTexBlits(maxTexBlits), maxUntexBlits(maxUntexBlits), maxTexSwaps(maxTexSwaps) {}
  // One untextured quad from (x0, y0) to (x1, y1) in screen units; false when the frame's room is used up.
  bool queueUntextured(float x0, float y0, float x1, float y1, const float rgba[4]);
  bool queueTextured();
  // Draws (here: forgets) what is queued into the draw context.
  void flush(void* drawContext);

  const uint32_t maxTexBlits;
  const uint32_t maxUntexBlits;
  const uint32_t maxTexSwaps;
  uint32_t queuedTextured = 0;
  uint32_t queuedUntextured = 0;
  uint32_t flushes = 0;
  uint32_t drawn = 0;  // blits handed to draw contexts over all flushes
};

class KtStandInDebugFont {
public:
  explicit KtStandInDebugFont(uint32_t capacity) : capacity(capacity) {}
  // Queues text at pixel (x, y); false when the capacity in characters is used up.
  bool print(float x, float y, const char* text);
  // Each queued character becomes one textured blit of the blitter.
  void flushInto(KtStandInBlitter& blitter);

  const uint32_t capacity;
  uint32_t queuedTexts = 0;
  uint32_t queuedCharacters = 0;
};
