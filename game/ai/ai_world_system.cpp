// AI world system stand-in: keeps the main racing line.
#include "ai/ai_world_system.h"

#include "ai/spline.h"
#include "base/core/kt_log.h"

KT_DEFINE_TYPE(AIWorldSystem, "AIWorldSystem", &GameSubsystem::s_typeInfo);

GameSubsystem* AIWorldSystem::make(KtIAllocPool* heap) { return ktPoolNew<AIWorldSystem>(heap, heap); }

AIWorldSystem::~AIWorldSystem() { clearRacingLine(); }

KtErrorCode AIWorldSystem::setRacingLine(const Utils::Path& path) {
  clearRacingLine();
  Spline* line = ktPoolNew<Spline>(m_heap, m_heap);
  KT_FAIL_IF(line == nullptr, KtErr::kNoMemory, "AIWorldSystem: no room for the racing line");
  if (KtErrorCode code = line->buildFromPath(path, "racing_line", 0)) {
    ktPoolDelete(m_heap, line);
    return KT_FAIL(code, "AIWorldSystem: cannot copy the racing line");
  }
  m_splines.racingLine = line;
  return 0;
}

void AIWorldSystem::clearRacingLine() {
  ktPoolDelete(m_heap, m_splines.racingLine);
  m_splines.racingLine = nullptr;
}
