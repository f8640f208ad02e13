// The game system that owns the track spaces (0 gameplay, 1 art), their route splines, the
// rendering parameter sets their properties reference and a small table of names.
#pragma once

#include "base/containers/kt_vector.h"
#include "game_subsystem.h"
#include "progression/unlocks/unlock_track_queries.h"

#include <atomic>
#include <cstdint>

class AIWorldSystem;
class GameValueDatabase;
class KtIAllocPool;
class KtIXmlReader;
class KtWorldObjectModule;
class TrackSpace;
class TrackSpaceSplineSet;
struct RenderingParameterSet;

class TrackSpaceSystem : public GameSubsystem, public UnlockTrackQueries {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr const char* kPostInitialiseEvent = "TRACKSPACEPOSTINITIALISE";
  static constexpr const char* kPreUninitialiseEvent = "TRACKSPACEPREUNINITIALISE";
  struct Name {
    char text[64];
  };

  // GameModule's maker for "TrackSpaceSystem": the system on heap.
  static GameSubsystem* make(KtIAllocPool* heap);
  // The system; null before construction and after destruction.
  static TrackSpaceSystem* getInstance();

  TrackSpaceSystem();
  ~TrackSpaceSystem() override;

  // Takes UPDATE/TRACK_SPACE and UPDATE/SYSTEM_MODULES (14 without them) and creates the owned objects.
  [[nodiscard]] KtErrorCode initialise() override;
  // Registers the "TrackSpaceComponent" and "TrackSpaceObject" factories.
  [[nodiscard]] KtErrorCode postInitialise() override;
  // Posts "TRACKSPACEPOSTINITIALISE" once a load has finished; draws the splines when asked.
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // initialise's second half, for fixtures: the owned objects on these heaps.
  [[nodiscard]] KtErrorCode create(KtIAllocPool* trackSpaceHeap, KtIAllocPool* moduleHeap);
  // Services found by initialise; fixtures set them directly.
  // The AI world also gets track space 0 as the source of its route lines.
  void setAIWorld(AIWorldSystem* ai);
  AIWorldSystem* getAIWorld() const { return m_aiWorld; }
  void setWorldObjects(KtWorldObjectModule* objects) { m_worldObjects = objects; }
  KtWorldObjectModule* getWorldObjects() const { return m_worldObjects; }
  void setGameValues(const GameValueDatabase* values);

  TrackSpace* getTrackSpace(uint32_t n) const { return n < 2 ? trackSpaces[n] : nullptr; }
  // What the unlock monitors read of the first track space.
  uint32_t countRequirementChains(uint32_t type) const override;
  float firstListLength() const override;
  TrackSpaceSplineSet* getSplineSet() const { return m_splineSet; }
  KtIAllocPool* getTrackSpaceHeap() const { return m_trackSpaceHeap; }

  // Index of name (compared ignoring case), appended when new; -1 without a table.
  int32_t getNameIndex(const char* name);
  // The entry, or null without a table or for an index out of range.
  const char* getName(int32_t index) const;

  [[nodiscard]] KtErrorCode loadSplines(KtIXmlReader& reader);
  [[nodiscard]] KtErrorCode buildDefaultSplines();
  [[nodiscard]] KtErrorCode loadTrackSpace(uint32_t n, KtIXmlReader& reader);
  [[nodiscard]] KtErrorCode buildTrackSpace(uint32_t n);
  void unloadTrackSpace(uint32_t n);
  void unloadSplines();

  // The set of kind (Property_Rendering::Set) of collection file (empty: "track_space"), group
  // type (empty: the kind's) and instance name, one reference taken; null when the game values
  // have no such instance.
  RenderingParameterSet* acquireRenderingSet(uint32_t kind, const char* file, const char* type, const char* name);
  // Drops one reference; the last frees the set.
  void releaseRenderingSet(uint32_t kind, RenderingParameterSet* set);
  // The database the sets are read from (track space 0's).
  const GameValueDatabase* getGameValues() const;
  KtVector<RenderingParameterSet*>* getRenderingSets(uint32_t kind) const { return kind < 5 ? m_sets[kind] : nullptr; }

  // The load job marks a finished load; the next update posts the event on the game thread.
  void markLoaded() { m_loadFinished.store(1, std::memory_order_release); }
  // Whether "TRACKSPACEPOSTINITIALISE" has been posted for the current level.
  bool isAnnounced() const { return m_announced != 0; }
  // The level goes: a finished load not yet announced is not announced any more.
  void clearLoaded() {
    m_loadFinished.store(0, std::memory_order_release);
    m_announced = 0;
  }

  uint32_t debugDrawMode = 0;  // 0 off, 1 track space 0, 2 track space 1

private:
  [[nodiscard]] KtErrorCode ensureNameTable();
  void freeNameTable();
  void destroyOwned();
  void handRacingLineToAI();
  void withdrawRoutes();
  // Files the AI's racing line in track space 0's volumes once that space is finalised.
  void fileRacingLine(uint32_t n);
  void releaseLineGrids();

  KtIAllocPool* m_trackSpaceHeap = nullptr;
  KtIAllocPool* m_moduleHeap = nullptr;
  TrackSpace* trackSpaces[2] = {};
  TrackSpaceSplineSet* m_splineSet = nullptr;
  KtVector<Name>* nameTable = nullptr;
  // Lighting, atmospherics, sky, post process, misc.
  KtVector<RenderingParameterSet*>* m_sets[5] = {};
  AIWorldSystem* m_aiWorld = nullptr;
  KtWorldObjectModule* m_worldObjects = nullptr;
  std::atomic<uint8_t> m_loadFinished{0};
  uint8_t m_announced = 0;
  bool m_factoriesRegistered = false;
  bool m_handedRacingLine = false;
};
