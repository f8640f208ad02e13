// The counting blitter and debug font.
#include "world/render/standin/kt_stand_in_blitter.h"

#include <cstring>

// Counts blits and characters against fixed capacities instead of drawing them. Queue calls return
// false once full, and flush moves both queue counts into drawn.
bool KtStandInBlitter::queueUntextured(float, float, float, float, const float*) {
  if (queuedUntextured >= maxUntexBlits) return false;
  ++queuedUntextured;
  return true;
}

bool KtStandInBlitter::queueTextured() {
  if (queuedTextured >= maxTexBlits) return false;
  ++queuedTextured;
  return true;
}

void KtStandInBlitter::flush(void*) {
  ++flushes;
  drawn += queuedTextured + queuedUntextured;
  queuedTextured = 0;
  queuedUntextured = 0;
}

bool KtStandInDebugFont::print(float, float, const char* text) {
  const uint32_t length = text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0;
  // A text that does not fit is refused whole, never cut.
  if (queuedCharacters + length > capacity) return false;
  queuedCharacters += length;
  ++queuedTexts;
  return true;
}

void KtStandInDebugFont::flushInto(KtStandInBlitter& blitter) {
  // Each character costs one textured blit. With room for 6, ten characters queue 6, and the rest
  // are discarded below.
  for (uint32_t i = 0; i < queuedCharacters; ++i)
    if (!blitter.queueTextured()) break;
  queuedCharacters = 0;
  queuedTexts = 0;
}
