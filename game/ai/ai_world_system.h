// The AI's view of the world, shared by every computer driver: the AI lines, the tuning read from
// the game values (abilities, avoidance, dynamic difficulty), one slot per kart and the ten
// shortcut timers level scripts open and close. The track space hands it its main route's AI
// line and its routes.
#pragma once

#include "game_subsystem.h"
#include "message_system.h"

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class AIAbilities;
class AIAvoidanceSettings;
class AIDynamicDifficulty;
class AIRouteSource;
class AISplineSet;
class GameValueDatabase;
class KtGameComponent;
class KtIAllocPool;
class KtIXmlReader;
class Kart;
class Spline;
class SplinePath;
class TrackSpaceVolume;

// One spline near a point: the spline, the distance along it of its nearest point, that point and
// the horizontal squared distance to it.
struct AINearbySpline {
  Spline* spline = nullptr;
  float distanceAlong = 0.0f;
  KtVector4 point;
  float distanceSquared = 3.4028235e+38f;
};

// What the drivers know of one kart, valid for one race; empty: null references, identity transform.
struct AIWorldKartSlot {
  Kart* kart = nullptr;
  void* powerupHolder = nullptr;
  KtGameComponent* objectComponent = nullptr;
  KtMatrix4 startTransform;
};

class AIWorldSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kMaxNearbySplines = 8;
  static constexpr uint32_t kKartSlots = 12;
  static constexpr uint32_t kShortcuts = 10;

  // Makes the system on heap; GameModule's maker for "AIWorldSystem".
  static GameSubsystem* make(KtIAllocPool* heap);
  // The process's AI world system (the last made), null when none exists.
  static AIWorldSystem* get();

  explicit AIWorldSystem(KtIAllocPool* heap);
  ~AIWorldSystem() override;

  // Takes UPDATE/AI_SYSTEM and UPDATE/AI (14 without them) and creates the owned objects.
  [[nodiscard]] KtErrorCode initialise() override;
  // initialise's second half, for fixtures: the objects on systemPool, the lines on aiPool; 14
  // when an object cannot be made.
  [[nodiscard]] KtErrorCode create(KtIAllocPool* systemPool, KtIAllocPool* aiPool);
  // Registers the "AISplineData" component factory and the shortcut event node's.
  [[nodiscard]] KtErrorCode postInitialise() override;
  // Loads the tuning from the process's game values.
  void activate() override;
  void loadTuning(const GameValueDatabase* database);
  // Counts the shortcut timers down and steps the lines' preparation.
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  AISplineSet* getSplineSet() const { return m_splines; }
  const AIAbilities* getAbilities() const { return m_abilities; }
  const AIAvoidanceSettings* getAvoidanceSettings() const { return m_avoidance; }
  const AIDynamicDifficulty* getDds() const { return m_dds; }
  // Kart index 0 to 11; null past them.
  const AIWorldKartSlot* getKartSlot(uint32_t index) const { return index < kKartSlots ? &m_kartSlots[index] : nullptr; }
  // Every slot back to empty (at each race's initialisation, before the manager fills them).
  void resetKartSlots();
  void setKartSlot(uint32_t index, const AIWorldKartSlot& slot);

  // The track space whose routes make the pit-lane and shortcut lines and whose volumes file the
  // lines (null: none); the track space hands itself over and takes itself back.
  void setRouteSource(AIRouteSource* routes);
  AIRouteSource* getRouteSource() const;
  // The racing lines of an AI spline document (the AISplineData component's), and their removal.
  bool loadSplineData(KtIXmlReader& reader);
  void clearSplineData();

  // Shortcut i (0 to 9; others ignored) open at once, or closed for seconds (0 or less: open).
  void openShortcut(int32_t index);
  void closeShortcut(int32_t index, float seconds);
  bool isShortcutOpen(int32_t index) const;

  // The lines whose nearest point lies within the horizontal squared radius of position, nearest
  // first, at most max (and kMaxNearbySplines); returns how many were written. The grid cell of
  // volume answers first; without one every segment is walked.
  uint32_t findNearbySplines(const KtVector4& position, float radiusSquared, AINearbySpline* out, uint32_t max,
                             TrackSpaceVolume* volume = nullptr) const;
  // Replaces the track's line by a copy of path (the main route's AI spline); 12 when it cannot be made.
  [[nodiscard]] KtErrorCode setRacingLine(const SplinePath& path);
  void clearRacingLine();
  // The line the track handed over, null when none.
  Spline* getTrackLine() const;
  // The update on which the lines last became ready (0: not yet).
  uint32_t getReadyFrame() const { return m_readyFrame; }

private:
  [[nodiscard]] KtErrorCode ensureSplineSet();
  void destroyOwned();
  void subscribe();
  void unsubscribe();
  void onTrackSpacePostInitialise(MessageRecord* record);
  void onTrackSpacePreUninitialise(MessageRecord* record);
  void logReady() const;

  KtIAllocPool* m_heap;
  KtIAllocPool* m_systemPool = nullptr;
  KtIAllocPool* m_aiPool = nullptr;
  AISplineSet* m_splines = nullptr;
  KtIAllocPool* m_splinesPool = nullptr;  // where m_splines was made
  AIAbilities* m_abilities = nullptr;
  AIAvoidanceSettings* m_avoidance = nullptr;
  AIDynamicDifficulty* m_dds = nullptr;
  AIWorldKartSlot m_kartSlots[kKartSlots];
  float m_shortcutTimers[kShortcuts];
  MessageDelegate m_trackSpacePostInitialise;
  MessageDelegate m_trackSpacePreUninitialise;
  bool m_factoryRegistered = false;
  uint32_t m_frame = 0;
  uint32_t m_readyFrame = 0;
};
