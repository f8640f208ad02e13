// Builds every racer's kart and driver at the spawn point of its grid slot when the race
// initialises, and takes them down again when it ends: the track places only the spawn points.
#pragma once

#include "framework/game_subsystem.h"
#include "framework/livery_load_steps.h"

#include <cstdint>

class Database;
class Entrant;
class GameValueDatabase;
class KtGameObjectDefinitions;
class KtIAllocPool;
struct KartSpawnWorldObjects;

class KartSpawnSystem : public GameSubsystem, public LiveryLoadSteps {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kGridSlots = 12;
  static constexpr uint32_t kNoGridIndex = 12;  // a spawn point without "GridIndex"
  static constexpr uint32_t kDrivers = 65;
  static constexpr uint16_t kNone = 0xFFFF;  // no driver / no livery row

  // A grid slot of the loaded track, kept by its owner while it is listed.
  struct SpawnPoint {
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint32_t gridIndex = kNoGridIndex;
  };
  // The six shared driver assets (the "driver_liveries.common_assets" values; absent ones "").
  struct CommonAssets {
    const char* maleDriver = "";
    const char* femaleDriver = "";
    const char* maleMirroredDriver = "";
    const char* femaleMirroredDriver = "";
    const char* helmet = "";
    const char* mirroredHelmet = "";
  };
  // What one entrant races with: its driver and livery rows are written back when normalised.
  struct Racer {
    Entrant* entrant = nullptr;
    uint16_t driver = kNone;
    uint16_t driverLivery = kNone;
    uint16_t kartLivery = kNone;
    bool femaleDriver = false;
    const char* helmetAddonUri = "";  // the driver livery's add-on, "" for none
    const char* kartAssetUri = "";
    const char* kartMirroredAssetUri = "";
    // What the kart dresses its driver and itself in: body, helmet, neck, kart and wheels.
    const char* bodyMaterialUri = "";
    const char* helmetMaterialUri = "";
    const char* neckMaterialUri = "";
    const char* kartMaterialUri = "";
    const char* wheelMaterialUri = "";
  };
  // One object to make: model is the "Model" component's "uri"; the kart also names the body,
  // helmet and add-on it wears (0 where not spawned) and its racer.
  struct ObjectSpec {
    const char* templateName = nullptr;
    const char* instanceName = nullptr;
    const float* transform = nullptr;
    const char* model = "";
    uint32_t body = 0, helmet = 0, helmetAddon = 0;
    Entrant* racer = nullptr;
    const Racer* livery = nullptr;  // the kart's: its materials
  };
  // Where the livery groups go: the asset-group directory's answer and the loading batch.
  class LiveryGroups {
  public:
    virtual ~LiveryGroups() = default;
    virtual bool isKnown(const char* group) = 0;
    virtual void add(const char* group) = 0;
  };
  // Makes and destroys the world objects (the world-object control in the game, a recorder in
  // tests). make returns the instance id, 0 when nothing was made.
  class ObjectMaker {
  public:
    virtual ~ObjectMaker() = default;
    virtual uint32_t make(const ObjectSpec& request) = 0;
    virtual void destroy(uint32_t id) = 0;
  };
  // What one racer was given, destroyed kart first.
  struct SpawnedKart {
    uint32_t body = 0, helmet = 0, helmetAddon = 0, kart = 0;
  };

  // heap: the system's own objects, and the spawn points' without a memory map (a test's pool).
  explicit KartSpawnSystem(KtIAllocPool* heap = nullptr);
  ~KartSpawnSystem() override;
  static GameSubsystem* make(KtIAllocPool* heap);

  // Finds the heaps "SYSTEM_MODULES" and "SPAWNERS" of the game's memory map (14 when either is
  // missing; without a map it keeps the heap it was made on). Without a maker of its own (a
  // test's), makes its objects through the game's world-object control (12 without memory for
  // that); enabled.
  [[nodiscard]] KtErrorCode initialise() override;
  // Registers the "KartSpawn" component factory (its components on the spawners' heap) with the
  // game's object definitions, or those given; nothing without either.
  [[nodiscard]] KtErrorCode postInitialise() override;
  // Takes the race's karts down, takes the factory back and lets the game's maker go.
  [[nodiscard]] KtErrorCode shutdown() override;
  // The object definitions postInitialise registers with, instead of the game's.
  void setDefinitions(KtGameObjectDefinitions* defs) { m_defs = defs; }

  // Reads the six "driver_liveries.common_assets" values of the game's database.
  void activate() override;
  // The same from values (null: all "").
  void readCommonAssets(const GameValueDatabase* values);
  const CommonAssets& getCommonAssets() const { return m_assets; }
  // The livery tables spawnKarts dresses racers from; null: the process's database.
  void setDatabase(const Database* database) { m_database = database; }

  void setObjectMaker(ObjectMaker* maker) { m_maker = maker; }
  bool hasObjectMaker() const { return m_maker != nullptr; }
  void setCommonAssets(const CommonAssets& assets) { m_assets = assets; }

  // Listed by gridIndex, after equal ones. 87 (appended) for an index of 12 or more, 12 (dropped)
  // when the list is full; the code is also the thread's last error.
  KtErrorCode addSpawnPoint(const SpawnPoint* point);
  // 2 when the point is not listed; later points move up.
  KtErrorCode removeSpawnPoint(const SpawnPoint* point);
  uint32_t getSpawnPointCount() const { return m_pointCount; }
  const SpawnPoint* getSpawnPoint(uint32_t i) const { return i < m_pointCount ? m_points[i] : nullptr; }

  // The groups "liveryassets_driver_%u" and "liveryassets_kart_%u" of each listed entrant's livery
  // rows (none written back as row 0) that the directory knows, each row once, in entrant order.
  void collectLiveryGroups(LiveryGroups& into) const;
  // collectLiveryGroups over the game's asset-group directory into the batch.
  int32_t preloadLiveryAssets(FileGroupSystem* groups, int32_t batch) override;
  void releaseLiveryAssets(FileGroupSystem* groups, int32_t batch) override;

  // Spawns each racer (count at most 12) at its grid slot; a racer whose slot has no spawn point
  // gets no kart and the call returns 2 (logged), the others are spawned all the same.
  KtErrorCode spawnKarts(Racer* racers, uint32_t count, bool mirror);
  // Destroys every spawned object, each kart before its driver's parts.
  void despawnKarts();
  uint32_t getSpawnedCount() const { return m_spawnedCount; }
  const SpawnedKart& getSpawned(uint32_t i) const { return m_spawned[i]; }

private:
  void spawnOne(const Racer& racer, uint32_t slot, bool mirror);
  // Fills the racer's empty asset names from its livery rows (a row past its table gives none).
  void dress(Racer& racer) const;
  const Database* m_database = nullptr;
  KtIAllocPool* m_heap = nullptr;
  KtIAllocPool* m_spawners = nullptr;  // the spawn points' components
  KtGameObjectDefinitions* m_defs = nullptr;
  bool m_factoryRegistered = false;
  KartSpawnWorldObjects* m_worldObjects = nullptr;  // the game's maker, from m_heap
  ObjectMaker* m_maker = nullptr;
  CommonAssets m_assets;
  const SpawnPoint* m_points[kGridSlots] = {};
  uint32_t m_pointCount = 0;
  SpawnedKart m_spawned[kGridSlots] = {};
  uint32_t m_spawnedCount = 0;
};
