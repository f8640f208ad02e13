// One scene's drawing on the render thread: its set-up commands and recorded lists replayed
// through the command-buffer player, with the winding and the scene's global constants around them.
#pragma once

#include <cstdint>

class KtGfx;
struct KtRenderTextureEntry;
struct KtRnDebugConstants;
struct KtRnDrawItem;

struct KtRnSceneDrawRecord {
  KtGfx* device = nullptr;
  const void* marker = nullptr;  // frame marker and its label: the renderer passes none
  const char* markerLabel = nullptr;
  const KtRnDrawItem* lists = nullptr;  // each list's data and size are its third and fourth words
  uint32_t listCount = 0;
  uint8_t counterClockwise = 0;  // the scene's target is flipped
  uint32_t context = 0;          // handed to the player unchanged
  const uint8_t* setup = nullptr;
  uint32_t setupSize = 0;
  // {data, register count, first set, second set}; uploaded only when all four are there.
  const KtRnDebugConstants* constants = nullptr;
  // The shader-symbol textures the lists' table entries name, by symbol index.
  KtRenderTextureEntry* const* textures = nullptr;
  uint32_t textureCount = 0;

  // Plays the set-up and then every list, each with a state that starts with nothing bound, and
  // leaves the device clockwise. A list the player refuses has been logged; the rest still play.
  void execute() const;
};
