// Every line the AI drives along: the racing lines a track's AI spline data draws (the one named
// "ai_line_0" is the main line), the pit lanes and shortcuts made from the track-space routes, and
// the line the track space hands over. Lines are prepared for queries (distances, turning, volume
// grid) a few segments a frame, so loading a race never stalls.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class AIRouteSource;
class KtIAllocPool;
class KtIXmlReader;
class Spline;

class AISplineSet {
public:
  enum BuildState : int32_t { kIdle = 0, kWaiting = 1, kBuilding = 2, kReady = 3, kUnloading = 4 };
  static constexpr uint32_t kRacingLineRoom = 16;
  static constexpr uint32_t kPitLaneRoom = 1;
  static constexpr uint32_t kShortcutRoom = 10;
  static constexpr uint32_t kQueueRoom = 27;
  // Segments prepared a frame; the cursor moves one less, so consecutive steps overlap by one.
  static constexpr uint32_t kSegmentsPerStep = 6;
  static constexpr uint32_t kCursorStep = 5;

  explicit AISplineSet(KtIAllocPool* allocator);
  ~AISplineSet();
  AISplineSet(const AISplineSet&) = delete;
  AISplineSet& operator=(const AISplineSet&) = delete;

  // The track space whose volumes file the lines and whose routes make the route lines (null: none).
  void setRouteSource(AIRouteSource* routes) { m_routes = routes; }
  AIRouteSource* getRouteSource() const { return m_routes; }

  // Reads the "AI_Spline" lines of every "AI_Splines" element under the document's root, replacing
  // the racing lines; true when at least one line was read.
  bool loadRacingLines(KtIXmlReader& reader);
  void clearRacingLines();
  // Makes the pit-lane and shortcut lines of the route source's routes; both families then count
  // as loaded, even when empty.
  void buildRouteLines();
  void clearRouteLines();
  // One step of the build state machine, then one preparation step; true on the step that
  // reaches kReady.
  bool update();

  // The racing line named "ai_line_0" (the last such line), null when none.
  Spline* getMainLine() const { return m_mainLine; }
  uint32_t getRacingLineCount() const { return m_racingLines.count(); }
  Spline* getRacingLine(uint32_t i) const { return i < m_racingLines.count() ? m_racingLines[i] : nullptr; }
  uint32_t getPitLaneCount() const { return m_pitLanes.count(); }
  Spline* getPitLane(uint32_t i) const { return i < m_pitLanes.count() ? m_pitLanes[i] : nullptr; }
  uint32_t getShortcutCount() const { return m_shortcuts.count(); }
  Spline* getShortcut(uint32_t i) const { return i < m_shortcuts.count() ? m_shortcuts[i] : nullptr; }
  float getDds() const { return m_dds; }
  BuildState getBuildState() const { return m_buildState; }
  bool areRacingLinesLoaded() const { return m_racingLinesLoaded != 0; }
  bool areRouteLinesLoaded() const { return m_routeLinesLoaded != 0; }

  // The line the track space handed over (its main route's AI spline), owned; it is measured at
  // once and filed by the track space, outside the build.
  void setTrackLine(Spline* line);
  Spline* getTrackLine() const { return m_trackLine; }
  KtIAllocPool* getAllocator() const { return m_allocator; }

private:
  void destroyFamily(KtVector<Spline*>& family);
  // A clear during the build would leave the queue on deleted lines: the build starts over.
  void abandonBuild();
  void stepStateMachine();
  void stepPreparation();
  void readSplinesElement(KtIXmlReader& reader, KtErrorCode& failure);

  KtIAllocPool* m_allocator;
  AIRouteSource* m_routes = nullptr;
  Spline* m_mainLine = nullptr;
  KtVector<Spline*> m_racingLines;
  KtVector<Spline*> m_pitLanes;
  KtVector<Spline*> m_shortcuts;
  KtVector<Spline*> m_buildQueue;  // not owned
  uint32_t m_buildIndex = 0;
  uint32_t m_buildCursor = 0;
  uint8_t m_racingLinesLoaded = 0;
  uint8_t m_routeLinesLoaded = 0;
  uint8_t m_buildDone = 0;
  float m_dds = 0.0f;
  BuildState m_buildState = kIdle;
  Spline* m_trackLine = nullptr;
};
