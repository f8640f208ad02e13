// The AI world system as the track space sees it: a spline set whose first member is the main
// racing line. A stand-in until the AI drivers land; the track's "AiSpline" is handed to it.
#pragma once

#include "game_subsystem.h"

class KtIAllocPool;
class Spline;
namespace Utils {
class Path;
}

struct AISplineSet {
  Spline* racingLine = nullptr;  // the main racing line, null until one is given
};

class AIWorldSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // Makes the system on heap; GameModule's maker for "AIWorldSystem".
  static GameSubsystem* make(KtIAllocPool* heap);

  explicit AIWorldSystem(KtIAllocPool* heap) : m_heap(heap) {}
  ~AIWorldSystem() override;

  AISplineSet* getSplineSet() { return &m_splines; }
  // Replaces the racing line by a copy of path (a closed main-route line); 12 when it cannot be made.
  [[nodiscard]] KtErrorCode setRacingLine(const Utils::Path& path);
  void clearRacingLine();

private:
  KtIAllocPool* m_heap;
  AISplineSet m_splines;
};
