// The placement layers: world objects by placement index, and the trophy spawn points.
#include "race/placement/wops_layer_systems.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_map.h"
#include "base/value/kt_value_type.h"
#include "weapons/spawning/race_object_control.h"

#include <cstring>

// Takes in the instances of placement files, in two layers. A load calls prepare with the total
// count, then addInstance for each instance. The object layer sizes a table by that total, has the
// control make one world object per placement index, and answers lookups from the table until
// unload or shutdown frees it. The data point layer ignores everything but trophy spawns, whose
// transforms it copies out of the overrides into a list that exists only after a request.
WOPSGameObjectSystem::WOPSGameObjectSystem(KtIAllocPool* allocator, RaceObjectControl* control)
    : WOPSSystemBase(kWOPSLayerObject), m_allocator(allocator), m_control(control), excludedTemplates(allocator) {
  (void)excludedTemplates.setCapacity(0, kMaxExcluded);  // sets only the bound
}

WOPSGameObjectSystem::~WOPSGameObjectSystem() { freeRecords(); }

void WOPSGameObjectSystem::freeRecords() {
  if (m_records != nullptr) ktPoolFree(m_allocator, m_records);
  if (m_used != nullptr) ktPoolFree(m_allocator, m_used);
  m_records = nullptr;
  m_used = nullptr;
  m_count = 0;
  m_placed = 0;
}

// Exclusions for a load have to be added after the previous load's unload: when a table is still
// held, the unload here clears them as well.
bool WOPSGameObjectSystem::prepare(uint32_t total) {
  // a second load without an unload between keeps the objects of the first in the world, unnamed
  if (m_records != nullptr) (void)unload();
  if (total == 0) return true;
  if (total > kMaxObjects) {
    (void)KT_FAIL(KtErr::kOutOfRange, "WOPS: %u placed objects, more than %u", total, kMaxObjects);
    return false;
  }
  m_records = static_cast<Record*>(m_allocator->allocateAligned(total * sizeof(Record), alignof(Record)));
  m_used = static_cast<uint8_t*>(m_allocator->allocateAligned(total, 1));
  // One of the two allocations may have succeeded, so both go through freeRecords. The count stays
  // 0, and every later index is then refused.
  if (m_records == nullptr || m_used == nullptr) {
    freeRecords();
    (void)KT_FAIL(KtErr::kNoMemory, "WOPS: no room for %u placed objects", total);
    return false;
  }
  // The pool hands out raw memory. Constructing each record sets its object to null, which unload
  // relies on for entries that no instance filled.
  for (uint32_t i = 0; i < total; ++i) new (&m_records[i]) Record();
  std::memset(m_used, 0, total);
  m_count = total;
  return true;
}

bool WOPSGameObjectSystem::addInstance(const WOPSInstance& instance, KtValueMap* overrides, bool& keep) {
  const uint32_t index = instance.placementIndex;
  // the file's own index: a wrong one would write past the table or lose an object's name
  if (index >= m_count) {
    (void)KT_FAIL(KtErr::kOutOfRange, "WOPS: %s has placement index %u of %u, skipped", instance.name, index, m_count);
    // True skips this instance but lets the file go on. In a table of 3 the valid indices are 0 to
    // 2, so index 3 ends here.
    return true;
  }
  if (m_used[index] != 0) {
    (void)KT_FAIL(KtErr::kAlreadyStarted, "WOPS: %s repeats placement index %u, skipped", instance.name, index);
    // The first instance with an index keeps it; a later one must not overwrite the record, or its
    // object could no longer be found and destroyed.
    return true;
  }
  Record& record = m_records[index];
  record.instance = instance;
  record.instance.name = "";  // the file's text does not outlive the read
  // Set before the object is made, so an excluded or failed instance still occupies its index and
  // has a record, with a null object.
  m_used[index] = 1;
  if (excludedTemplates.count() > 0) {
    record.templateHash = KtHash::djb2(instance.templateName);
    for (uint32_t i = 0; i < excludedTemplates.count(); ++i)
      if (excludedTemplates[i] == record.templateHash) {
        // The excluded instance keeps its record and asks for its overrides to be kept, but it is
        // not counted as placed: 3 instances with one excluded give a count of 3 and a placed
        // count of 2.
        keep = true;
        return true;
      }
  }
  record.object = m_control != nullptr ? m_control->make(instance.templateName, overrides) : nullptr;
  if (record.object == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "WOPS: no %s object for %s", instance.templateName, instance.name);
    return false;
  }
  ++m_placed;
  KtLog::outputArgs("GAME", "WOPS: placed %u %s\n", index, instance.templateName);
  return true;
}

// Objects are destroyed before the table is freed, because the table holds the handles used to
// reach them.
bool WOPSGameObjectSystem::unload() {
  for (uint32_t i = 0; i < m_count; ++i)
    if (m_records[i].object != nullptr && m_control != nullptr) m_control->destroy(m_records[i].object);
  freeRecords();
  excludedTemplates.clear();
  return true;
}

// Frees the tables without destroying any object; unload has to run first if the objects are to go
// too.
void WOPSGameObjectSystem::shutdown() { freeRecords(); }

// Only the hash is stored and compared, so names with equal hashes are excluded together. A
// repeated name uses no further room; when the list is full, the template is logged and still gets
// placed.
void WOPSGameObjectSystem::excludeTemplate(const char* templateName) {
  const uint32_t hash = KtHash::djb2(templateName);
  for (uint32_t i = 0; i < excludedTemplates.count(); ++i)
    if (excludedTemplates[i] == hash) return;
  if (excludedTemplates.append(hash) != 0) KtLog::warning("GAME", "WOPS: no room to exclude %s\n", templateName);
}

// The used flag tells an index that no instance claimed, which gives null, from a claimed one
// without an object, which gives a record.
const WOPSGameObjectSystem::Record* WOPSGameObjectSystem::getRecord(uint32_t placementIndex) const {
  return placementIndex < m_count && m_used[placementIndex] != 0 ? &m_records[placementIndex] : nullptr;
}

KtWorldObjectHandle WOPSGameObjectSystem::getObjectByIndex(uint32_t placementIndex) const {
  const Record* record = getRecord(placementIndex);
  return record != nullptr ? record->object : nullptr;
}

WOPSObjectDataSystem::WOPSObjectDataSystem(KtIAllocPool* allocator) : WOPSSystemBase(kWOPSLayerDataPoint), m_allocator(allocator) {}

WOPSObjectDataSystem::~WOPSObjectDataSystem() { destroyTrophySpawns(); }

void WOPSObjectDataSystem::destroyTrophySpawns() {
  if (trophySpawns != nullptr) ktPoolDelete(m_allocator, trophySpawns);
  trophySpawns = nullptr;
}

bool WOPSObjectDataSystem::prepare(uint32_t total) {
  (void)total;
  // A list that already exists is kept with its contents, so new transforms are appended after the
  // earlier ones.
  if (trophySpawnsDisabled == 0 && trophySpawns == nullptr) {
    trophySpawns = ktPoolNew<KtVector<KtMatrix4>>(m_allocator, m_allocator);
    if (trophySpawns != nullptr) (void)trophySpawns->setCapacity(0, WOPSGameObjectSystem::kMaxObjects);
    else KtLog::warning("GAME", "WOPS: no room for the trophy spawns\n");
  }
  trophySpawnsDisabled = 1;  // the request holds for one load
  return true;
}

bool WOPSObjectDataSystem::addInstance(const WOPSInstance& instance, KtValueMap* overrides, bool& keep) {
  (void)keep;
  // Other data points, and trophy spawns nobody asked for, count as success; false would end the
  // file.
  if (trophySpawns == nullptr || std::strcmp(instance.templateName, kTrophySpawn) != 0) return true;
  KtMatrix4 transform;
  // The comma expression records the error first and then returns false.
  if (overrides == nullptr) return KT_FAIL(KtErr::kBadNumber, "WOPS: trophy spawn %s has no transform", instance.name), false;
  if (WOPSTransform::read(*overrides, transform) != 0) return false;
  if (trophySpawns->append(transform) != 0) return KT_FAIL(KtErr::kNoMemory, "WOPS: no room for trophy spawn"), false;
  return true;
}

// A missing container and a missing value end in the same error. On either failure out is left
// untouched.
KtErrorCode WOPSTransform::read(KtValueMap& overrides, KtMatrix4& out) {
  KtIValueContainer* object = overrides.findContainer(KtShortName("WorldObject"));
  KtValue* value = object != nullptr ? object->findValue(KtShortName("transform")) : nullptr;
  KT_FAIL_IF(value == nullptr, KtErr::kBadNumber, "WOPS: no WorldObject transform");
  KT_FAIL_IF(value->getType() != KtValueType::findByName(KtShortName("matrix4")), KtErr::kFailed,
             "WOPS: the WorldObject transform is not a matrix");
  // Copies raw bytes, which is valid only because the type check above has established that the
  // value holds a matrix.
  std::memcpy(static_cast<void*>(&out), value->getConstData(), sizeof(KtMatrix4));
  return 0;
}
