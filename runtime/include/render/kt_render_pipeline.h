// Stand-in for the render pipeline that the pipeline scripts build: its scene and flag-name
// tables, scenes found by name, start and stop. The scripted pipeline replaces it.
#pragma once

#include "base/core/kt_error.h"
#include "render/kt_render_name_tables.h"

#include <cstdint>

class KtRenderCamera;

// The names a pipeline starts with; null arrays are allowed with a count of 0.
struct KtRenderPipelineDesc {
  const char* const* sceneNames = nullptr;
  uint32_t sceneCount = 0;
  const char* const* flagNames = nullptr;
  uint32_t flagCount = 0;
};

class KtRenderPipeline {
public:
  static constexpr uint32_t kTableSize = KtRenderNameTables::kCapacity;

  // Names past 32, empty or too long are left out with a log line.
  explicit KtRenderPipeline(const KtRenderPipelineDesc& desc);

  [[nodiscard]] KtErrorCode start();
  [[nodiscard]] KtErrorCode stop();
  bool isStarted() const { return m_started; }

  // 1 << index of the first scene / flag name equal to name, 0 when absent.
  uint32_t sceneMask(const char* name) const { return KtRenderNameTables::maskOf(m_scenes, m_sceneCount, name); }
  uint32_t flagMask(const char* name) const { return KtRenderNameTables::maskOf(m_flags, m_flagCount, name); }
  // The index of the scene called name, -1 when there is none.
  int32_t findScene(const char* name) const;
  uint32_t sceneCount() const { return m_sceneCount; }
  const char* sceneName(uint32_t index) const { return index < m_sceneCount ? m_scenes[index] : nullptr; }
  // The stand-in has no cameras: always null.
  KtRenderCamera* findCamera(const char*) const { return nullptr; }

private:
  static uint32_t fill(char (*table)[KtRenderNameTables::kNameLength], const char* const* names, uint32_t count);

  char m_scenes[kTableSize][KtRenderNameTables::kNameLength] = {};
  char m_flags[kTableSize][KtRenderNameTables::kNameLength] = {};
  uint32_t m_sceneCount = 0;
  uint32_t m_flagCount = 0;
  bool m_started = false;
};
