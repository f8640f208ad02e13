// The two layers a placement file feeds: world objects made from templates, each under its
// placement index (the id peers name gates, stars and pick-ups by), and data points, of which
// the trophy spawn transforms are kept when a race mode asks for them.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "world/kt_world_object_module.h"

#include <cstdint>

class KtIAllocPool;
class KtValueMap;
class RaceObjectControl;

// Layer types by index: 0 "Object", 1 "DataPoint".
enum WOPSLayerType : uint32_t { kWOPSLayerObject = 0, kWOPSLayerDataPoint = 1, kWOPSLayerCount = 2 };

// One placed instance as a file describes it.
struct WOPSInstance {
  const char* name = "";
  char templateName[32] = {};
  uint8_t uniqueId[16] = {};
  uint32_t placementIndex = 0;
};

class WOPSSystemBase {
public:
  explicit WOPSSystemBase(uint32_t type) : layerType(type) {}
  virtual ~WOPSSystemBase() = default;
  WOPSSystemBase(const WOPSSystemBase&) = delete;
  WOPSSystemBase& operator=(const WOPSSystemBase&) = delete;

  virtual bool initialise() { return true; }
  virtual void shutdown() {}
  // Before a load: total is the instance count of every file of it.
  virtual bool prepare(uint32_t total) = 0;
  // keep is set when the overrides must outlive the call; false ends the file with the last error.
  virtual bool addInstance(const WOPSInstance& instance, KtValueMap* overrides, bool& keep) = 0;
  virtual bool finalise() { return true; }
  virtual bool unload() { return true; }

  const uint32_t layerType;
};

class WOPSGameObjectSystem final : public WOPSSystemBase {
public:
  // Refuses a load larger than this: the count sizes the index table.
  static constexpr uint32_t kMaxObjects = 4096;
  static constexpr uint32_t kMaxExcluded = 64;
  struct Record {
    KtWorldObjectHandle object = nullptr;  // null when excluded
    WOPSInstance instance;
    uint32_t templateHash = 0;  // 0 when no template is excluded
  };

  WOPSGameObjectSystem(KtIAllocPool* allocator, RaceObjectControl* control);
  ~WOPSGameObjectSystem() override;
  void setControl(RaceObjectControl* control) { m_control = control; }

  bool prepare(uint32_t total) override;
  bool addInstance(const WOPSInstance& instance, KtValueMap* overrides, bool& keep) override;
  // Every object goes, and the exclusions with them.
  bool unload() override;
  void shutdown() override;

  // The next load makes no object of the template (once per name).
  void excludeTemplate(const char* templateName);
  // The object placed with that index; null past the table or where nothing was made.
  KtWorldObjectHandle getObjectByIndex(uint32_t placementIndex) const;
  const Record* getRecord(uint32_t placementIndex) const;
  uint32_t getCount() const { return m_count; }
  uint32_t getPlacedCount() const { return m_placed; }

private:
  void freeRecords();

  KtIAllocPool* m_allocator;
  RaceObjectControl* m_control;
  Record* m_records = nullptr;
  uint8_t* m_used = nullptr;
  uint32_t m_count = 0;
  uint32_t m_placed = 0;
  KtVector<uint32_t> excludedTemplates;
};

class WOPSObjectDataSystem final : public WOPSSystemBase {
public:
  static constexpr const char* kTrophySpawn = "TrophySpawn";

  explicit WOPSObjectDataSystem(KtIAllocPool* allocator);
  ~WOPSObjectDataSystem() override;

  // Opens the collection at the next prepare; it then stays until shutdown or destroyTrophySpawns.
  void requestTrophySpawns() {
    if (trophySpawnsDisabled > 0) trophySpawnsDisabled = 0;
  }
  bool prepare(uint32_t total) override;
  bool addInstance(const WOPSInstance& instance, KtValueMap* overrides, bool& keep) override;
  void shutdown() override { destroyTrophySpawns(); }
  void destroyTrophySpawns();

  // Null until a load after requestTrophySpawns; the transforms in file order.
  const KtVector<KtMatrix4>* getTrophySpawns() const { return trophySpawns; }

private:
  KtIAllocPool* m_allocator;
  KtVector<KtMatrix4>* trophySpawns = nullptr;
  int32_t trophySpawnsDisabled = 1;
};

namespace WOPSTransform {
// The "WorldObject" container's "transform": 87 when absent, 88 when not a matrix.
[[nodiscard]] KtErrorCode read(KtValueMap& overrides, KtMatrix4& out);
} // namespace WOPSTransform
