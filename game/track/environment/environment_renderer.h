// The environment's render side: tells shaders which player a view belongs to and maps the
// split-screen viewport names to players.
#pragma once

#include <cstdint>

class EnvironmentParameterScope;
class KtRenderPipeline;

class EnvironmentRenderer {
public:
  // The PLAYER_1 ... PLAYER_4 bits of pipeline (0 for a missing name or no pipeline).
  explicit EnvironmentRenderer(const KtRenderPipeline* pipeline);

  // 0, raised to 1, 2 or 3 by the PLAYER_2, PLAYER_3 or PLAYER_4 bit of mask; the highest wins.
  uint32_t playerIndex(uint32_t mask) const;
  // Writes "p_playerIDAsFlag" (one-hot) and "p_playerIDAsCount" (index, mirror, index, index)
  // for the view of mask into scope, when the scope has them.
  void setupView(uint32_t mask, EnvironmentParameterScope* scope) const;
  // "main_lower" 1, "main_upper_right" 1, "main_lower_left" 2, "main_lower_right" 3; any other 0.
  static uint32_t viewportPlayerIndex(const char* viewportName);

  uint32_t playerBit(uint32_t n) const { return n < 4 ? m_playerBits[n] : 0u; }
  bool mirrorMode = false;

private:
  uint32_t m_playerBits[4] = {};
};
