// Places a track's gameplay objects per race mode and device tier from placement files while
// the race world loads, giving each one placement index that is the same on every peer.
#pragma once

#include "framework/game_stand_in_systems.h"
#include "framework/placement_load_steps.h"
#include "weapons/spawning/race_object_control.h"
#include "race/placement/wops_layer_systems.h"

#include <cstdint>

class KtIAllocPool;
class KtIXmlReader;
class KtValueMap;

// The placement files of a load, by 64-bit asset id: the game's asset manager, a table in tests.
class PlacementFileSource {
public:
  virtual ~PlacementFileSource() = default;
  // The reader of the XML asset, its stream rewound; null when missing or not an XML asset.
  virtual KtIXmlReader* open(uint64_t assetId) = 0;
  virtual void close(uint64_t assetId) = 0;
};

class WorldObjectPlacementSystem : public RaceGameSubsystem, public PlacementLoadSteps {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kMaxFiles = 2;
  static constexpr uint32_t kNameSize = 160;
  // What a load is placed from: the track's base name and the two file names ("file_name" of the
  // race mode's "WOPS" values and of the tier's performance group); null where there is none.
  struct LoadRequest {
    const char* baseName = "";
    const char* raceModeFileName = nullptr;
    const char* perfFileName = nullptr;
  };
  // Whether the asset-group directory knows a file group.
  using GroupKnown = bool (*)(void* context, const char* group);

  explicit WorldObjectPlacementSystem(KtIAllocPool* heap = nullptr);
  ~WorldObjectPlacementSystem() override;
  static GameSubsystem* make(KtIAllocPool* heap);
  static WorldObjectPlacementSystem* get();

  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // "Boss" and "Challenge" place what "Race" places; others their own mode.
  static const char* placementModeName(const char* raceMode);
  // "low", "medium", "high", "veryhigh"; tiers past 3 as 3.
  static const char* tierName(uint32_t tier);
  // "wops_<base>_<file>" or "wops_<base>_perf_<file>".
  static void groupName(char* out, uint32_t size, const char* baseName, const char* fileName, bool perf);
  // "vaid://vyr_package/wops/<base>/wops_<base>[_perf]_<file>.genericxml".
  static void assetName(char* out, uint32_t size, const char* baseName, const char* fileName, bool perf);

  // Chooses the files of a load: each whose group is known is found. True when one is.
  bool prepareLoad(const LoadRequest& request, GroupKnown known, void* context);
  uint32_t getGroupCount() const { return (m_found[0] ? 1u : 0u) + (m_found[1] ? 1u : 0u); }
  // The found groups' names in load order (race mode first); null past them.
  const char* getGroup(uint32_t i) const;
  // Reads the found files (a missing one places nothing); the first failing file's code, its
  // objects made so far kept.
  [[nodiscard]] KtErrorCode loadPlacements(PlacementFileSource& files);
  // The loading state's steps: the request from the game values (the current race mode's "WOPS"
  // file, the tier's performance group, the track's "base"), the files from the asset manager.
  bool prepareLoad(FileGroupSystem* groups, int32_t batch) override;
  void loadPlacements() override;
  void releaseFiles() override;
  // "WORLD_UNLOAD_BEGIN": every placed object goes.
  void unload();

  // One file at placement index base: 5 for a missing "overrides", 14 for an instance without
  // name or template, 87 for an unknown layer type, each ending the file. declared is the root's
  // count the load sized for; the reading stops there.
  [[nodiscard]] KtErrorCode readFile(KtIXmlReader& reader, uint32_t base, uint32_t declared);
  // The root's "WorldObjectCount" (0 for a file without one).
  static uint32_t readDeclaredCount(KtIXmlReader& reader);

  // The game's world-object control unless a test puts its own in place.
  void setObjectControl(RaceObjectControl* control) {
    m_objects.setControl(control);
    m_controlSet = true;
  }
  WOPSGameObjectSystem& getObjects() { return m_objects; }
  WOPSObjectDataSystem& getDataPoints() { return m_dataPoints; }
  uint32_t getKeptOverridesCount() const { return keptOverrides.count(); }

private:
  [[nodiscard]] KtErrorCode readLayer(KtIXmlReader& reader, uint32_t base, uint32_t& remaining);
  [[nodiscard]] KtErrorCode readInstance(KtIXmlReader& reader, uint32_t layer, uint32_t base);
  void offer(uint32_t layer, const WOPSInstance& instance, KtValueMap* overrides, KtErrorCode& failed);
  void destroyKept();
  void onUnload(MessageRecord*) { unload(); }

  KtIAllocPool* m_heap;
  RaceWorldObjectControl m_worldControl{nullptr};  // the game's, set at initialise
  WOPSGameObjectSystem m_objects;
  WOPSObjectDataSystem m_dataPoints;
  WOPSSystemBase* layerSystems[kWOPSLayerCount];
  KtVector<KtValueMap*> keptOverrides;
  bool m_controlSet = false;
  bool m_found[kMaxFiles] = {};
  char m_groups[kMaxFiles][kNameSize] = {};
  char m_assets[kMaxFiles][kNameSize] = {};
  MessageDelegate unloadDelegate{MessageDelegate::Callback::fromMember(this, &WorldObjectPlacementSystem::onUnload)};
};
