// Gameplay objects of the track-space data file (jumps, moving surfaces, obstacles, boost
// pads) with their tuning handles from game-value templates.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class KtIXmlReader;
class TrackSpace;
struct GameValueEntry;

class TrackSpaceObjectEntry {
public:
  enum Kind : int32_t { kJump, kMovingSurface, kObstacle, kBoostPad };
  // The kind of a "type" text ignoring case; -1 when unrecognised or null.
  static int32_t kindOf(const char* text);

  explicit TrackSpaceObjectEntry(int32_t kind) : type(kind) {}
  virtual ~TrackSpaceObjectEntry() = default;
  TrackSpaceObjectEntry(const TrackSpaceObjectEntry&) = delete;
  TrackSpaceObjectEntry& operator=(const TrackSpaceObjectEntry&) = delete;

  // Reads every "ObjectTemplate" child of the "Object" element the reader stands on; a template
  // that yields a name overwrites the handles of an earlier one.
  void readTemplate(KtIXmlReader& reader, TrackSpace& space, KtErrorCode& failure);
  // The tuning fields of the kind, in handle order.
  virtual uint32_t getFieldCount() const { return 0; }
  virtual const char* const* getFieldNames() const { return nullptr; }
  virtual const GameValueEntry** getFields() { return nullptr; }

  int32_t type;
  KtMatrix4 transform;  // lateral = cross(up, at), vertical = up, forward = at, origin = position
  KtVector4 dimensions = {};
  // The resolved template's name ("" when none); the handles point into an invalid view's
  // entries when it did not resolve.
  char templateName[64] = {};
};

// Handles in the order of the kind's field names.
template <int32_t K, uint32_t N>
class TrackSpaceObjectOf : public TrackSpaceObjectEntry {
public:
  TrackSpaceObjectOf() : TrackSpaceObjectEntry(K) {}
  uint32_t getFieldCount() const override { return N; }
  const GameValueEntry** getFields() override { return fields; }
  const GameValueEntry* fields[N] = {};
};

// "aiAvoid", "minimumSpeed", "boostRequired", "linksToShortcut", "linksToPickup".
class TrackSpaceJump : public TrackSpaceObjectOf<TrackSpaceObjectEntry::kJump, 5> {
public:
  const char* const* getFieldNames() const override;
};
// "aiAvoid", "minimumSpeed", "linksToShortcut", "linksToPickup".
class TrackSpaceMovingSurface : public TrackSpaceObjectOf<TrackSpaceObjectEntry::kMovingSurface, 4> {
public:
  const char* const* getFieldNames() const override;
};
// "aiAvoid", "destructible", "boostRequired".
class TrackSpaceObstacle : public TrackSpaceObjectOf<TrackSpaceObjectEntry::kObstacle, 3> {
public:
  const char* const* getFieldNames() const override;
};
class TrackSpaceBoostPad : public TrackSpaceObjectEntry {
public:
  TrackSpaceBoostPad() : TrackSpaceObjectEntry(kBoostPad) {}
};

class TrackSpaceObjectList {
public:
  explicit TrackSpaceObjectList(KtIAllocPool* pool);
  ~TrackSpaceObjectList();
  TrackSpaceObjectList(const TrackSpaceObjectList&) = delete;
  TrackSpaceObjectList& operator=(const TrackSpaceObjectList&) = delete;

  uint32_t numObjects = 0;
  KtVector<TrackSpaceObjectEntry*> entries;  // owned, in file order

private:
  KtIAllocPool* m_pool;
};
