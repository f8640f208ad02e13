#include "track/environment/environment_renderer.h"

#include "render/kt_render_pipeline.h"
#include "track/environment/environment_parameter_scope.h"

#include <cstring>

EnvironmentRenderer::EnvironmentRenderer(const KtRenderPipeline* pipeline) {
  static const char* const kNames[4] = {"PLAYER_1", "PLAYER_2", "PLAYER_3", "PLAYER_4"};
  for (uint32_t i = 0; i < 4; ++i) m_playerBits[i] = pipeline != nullptr ? pipeline->sceneMask(kNames[i]) : 0u;
}

uint32_t EnvironmentRenderer::playerIndex(uint32_t mask) const {
  uint32_t index = 0;
  for (uint32_t i = 1; i < 4; ++i)
    if ((mask & m_playerBits[i]) != 0) index = i;
  return index;
}

void EnvironmentRenderer::setupView(uint32_t mask, EnvironmentParameterScope* scope) const {
  if (scope == nullptr) return;
  const uint32_t index = playerIndex(mask);
  const float i = float(index);
  float asFlag[4] = {};
  asFlag[index] = 1.0f;
  const float asCount[4] = {i, mirrorMode ? 1.0f : 0.0f, i, i};
  const uint16_t flagHandle = scope->findParameter("p_playerIDAsFlag");
  const uint16_t countHandle = scope->findParameter("p_playerIDAsCount");
  if (flagHandle != EnvironmentParameterScope::kNone) scope->setVector(flagHandle, asFlag);
  if (countHandle != EnvironmentParameterScope::kNone) scope->setVector(countHandle, asCount);
}

uint32_t EnvironmentRenderer::viewportPlayerIndex(const char* viewportName) {
  static const struct {
    const char* name;
    uint32_t player;
  } kViewports[] = {{"main_lower", 1}, {"main_upper_right", 1}, {"main_lower_left", 2}, {"main_lower_right", 3}};
  if (viewportName == nullptr) return 0;
  for (const auto& v : kViewports)
    if (std::strcmp(viewportName, v.name) == 0) return v.player;
  return 0;
}
