// The pipeline stand-in: name tables copied from its description.
#include "render/kt_render_pipeline.h"

#include "base/core/kt_log.h"

#include <cstring>

KtRenderPipeline::KtRenderPipeline(const KtRenderPipelineDesc& desc) {
  m_sceneCount = fill(m_scenes, desc.sceneNames, desc.sceneCount);
  m_flagCount = fill(m_flags, desc.flagNames, desc.flagCount);
}

uint32_t KtRenderPipeline::fill(char (*table)[KtRenderNameTables::kNameLength], const char* const* names,
                                uint32_t count) {
  uint32_t filled = 0;
  for (uint32_t i = 0; i < count && names != nullptr; ++i) {
    const char* name = names[i] != nullptr ? names[i] : "";
    if (filled == kTableSize || std::strlen(name) >= KtRenderNameTables::kNameLength) {
      KtLog::outputArgs("ENGINE", "render pipeline: name '%s' left out\n", name);
      continue;
    }
    // an empty name keeps its index but never matches
    std::strcpy(table[filled++], name);
  }
  return filled;
}

KtErrorCode KtRenderPipeline::start() {
  m_started = true;
  return 0;
}

KtErrorCode KtRenderPipeline::stop() {
  m_started = false;
  return 0;
}

int32_t KtRenderPipeline::findScene(const char* name) const {
  const uint32_t mask = sceneMask(name);
  return mask == 0 ? -1 : __builtin_ctz(mask);
}
