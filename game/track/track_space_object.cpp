// Track-space objects: kinds, template fields and the owning lists.
#include "track/track_space_object.h"

#include "base/core/kt_string.h"
#include "base/xml/kt_i_xml_reader.h"
#include "gamevalues/game_value_collection.h"
#include "track/track_space.h"

namespace {
// Maps "type" texts to object kinds and resolves the tuning handles of each object from its
// template. The position in kKinds is the Kind value, and each field table runs in step with the
// fields array of its class, so order and length must change together. TrackSpaceObjectList
// deletes its entries through its pool, so they must come from that same pool.
const char* const kKinds[] = {"Jump", "Moving Surface", "Obstacle", "Boost Pad"};
const char* const kJumpFields[] = {"aiAvoid", "minimumSpeed", "boostRequired", "linksToShortcut", "linksToPickup"};
const char* const kMovingSurfaceFields[] = {"aiAvoid", "minimumSpeed", "linksToShortcut", "linksToPickup"};
const char* const kObstacleFields[] = {"aiAvoid", "destructible", "boostRequired"};
} // namespace

int32_t TrackSpaceObjectEntry::kindOf(const char* text) {
  // "boost pad" matches at index 3, which is kBoostPad; a null text skips the loop.
  for (int32_t i = 0; text != nullptr && i < 4; ++i)
    if (KtString::compareNoCase(kKinds[i], text) == 0) return i;
  return -1;
}

const char* const* TrackSpaceJump::getFieldNames() const { return kJumpFields; }
const char* const* TrackSpaceMovingSurface::getFieldNames() const { return kMovingSurfaceFields; }
const char* const* TrackSpaceObstacle::getFieldNames() const { return kObstacleFields; }

void TrackSpaceObjectEntry::readTemplate(KtIXmlReader& reader, TrackSpace& space, KtErrorCode& failure) {
  KtXmlReaderNode node;
  KtErrorCode code;
  while ((code = reader.findNodeOfType(node, KtXmlReaderNode::kElement)) == 0) {
    if (KtString::compare(node.text, "ObjectTemplate") == 0) {
      GameValueCollection instance = GameValueCollection::initInvalid(space.gameValues);
      char name[64];
      if (space.readTemplateInstance(reader, "", instance, name) != nullptr) {
        (void)KtString::copyBounded(templateName, name, sizeof(templateName));
        const char* const* names = getFieldNames();
        const GameValueEntry** fields = getFields();
        // Name and handle share an index: an obstacle's fields[1] is "destructible". A boost pad
        // has a count of 0, so its null arrays are not indexed.
        for (uint32_t i = 0; i < getFieldCount(); ++i) fields[i] = instance.getField(names[i]);
      }
    }
    if ((code = reader.leaveNode()) != 0) break;
  }
  // kNoItemLeft is the normal end of the children. A failure the caller already holds is kept.
  if (code != KtErr::kNoItemLeft && failure == 0) failure = code;
}

TrackSpaceObjectList::TrackSpaceObjectList(KtIAllocPool* pool) : entries(pool), m_pool(pool) {
  (void)entries.setCapacity(0, KtVector<TrackSpaceObjectEntry*>::kUnbounded);
}

TrackSpaceObjectList::~TrackSpaceObjectList() {
  for (TrackSpaceObjectEntry* entry : entries) ktPoolDelete(m_pool, entry);
}
