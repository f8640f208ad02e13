// The recording world-object control of the race-world tests.
#include "game/race/race_object_recorder.h"

#include "base/core/kt_error.h"
#include "world/kt_game_component.h"

// Answers world-object requests from a list of records instead of a real world. make() appends a
// record and returns a handle worked out from its position, and the other methods turn the handle
// back into that record through find(). destroy() just clears the live flag, so later records keep
// their positions and old handles still resolve.
KtWorldObjectHandle RaceObjectRecorder::make(const char* templateName, KtIValueContainer* overrides) {
  (void)overrides;
  if (made.size() >= failFrom) {
    KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  Made record;
  record.templateName = templateName;
  if (!nextComponents.empty()) {
    record.components = nextComponents.front();
    nextComponents.erase(nextComponents.begin());
  }
  made.push_back(record);
  // The first object gets 16 and the second 32, which indexOf() turns back into 0 and 1; null
  // stays free to mean failure.
  return reinterpret_cast<KtWorldObjectHandle>(static_cast<uintptr_t>(made.size() * 16));
}

RaceObjectRecorder::Made* RaceObjectRecorder::find(KtWorldObjectHandle object) {
  if (object == nullptr) return nullptr;
  const uint32_t i = indexOf(object);
  // The pointer leads into the vector, so a later make() can invalidate it.
  return i < made.size() ? &made[i] : nullptr;
}

void RaceObjectRecorder::destroy(KtWorldObjectHandle object) {
  if (Made* record = find(object)) record->live = false;
}

void RaceObjectRecorder::setTransform(KtWorldObjectHandle object, const KtMatrix4& transform) {
  if (Made* record = find(object)) record->transform = transform, ++moves;
}

uint32_t RaceObjectRecorder::findComponents(KtWorldObjectHandle object, const KtObjectTypeInfo* type,
                                            KtGameComponent** out, uint32_t max) {
  Made* record = find(object);
  uint32_t n = 0;
  if (record == nullptr) return 0;
  for (KtGameComponent* c : record->components)
    if (n < max && KtObjectTypeInfo::isA(c->getType(), type)) out[n++] = c;
  return n;
}

uint32_t RaceObjectRecorder::liveCount() const {
  uint32_t n = 0;
  for (const Made& m : made) n += m.live ? 1 : 0;
  return n;
}
