// Sound objects and listeners over the kit, their shared operations, and the do-nothing ones.
#include "world/audio/kt_kit_sound_objects.h"

#include "base/core/memory/kt_pool_new.h"
#include "platform/host/kt_sound_kit.h"

namespace {
// The kit's handedness: x is negated (sign flipped) on every vector handed over.
KtSoundKitVector toKit(const KtVector3& v) { return KtSoundKitVector{-v.x, v.y, v.z}; }
// A negated column is 0 - c: a zero lane stays +0, so only the kit's x flip makes a -0.
KtVector3 column(const KtMatrix4& m, uint32_t index, bool negate) {
  // Column 2 of an identity matrix, negated, gives (0, 0, -1) here, and toKit then makes it (-0,
  // 0, -1).
  KtVector3 out;
  out.x = negate ? 0.0f - m.col[index].x : m.col[index].x;
  out.y = negate ? 0.0f - m.col[index].y : m.col[index].y;
  out.z = negate ? 0.0f - m.col[index].z : m.col[index].z;
  return out;
}

// What travels with a posted event that has a callback object; freed at its end.
struct EventRequest {
  // The pool the request came from; onKitEvent is a free function and has no other way to know
  // where to return it.
  KtIAllocPool* allocator;
  // Borrowed, not owned: the callback object has to stay alive until the end event has been
  // delivered.
  KtSoundEventCallback* callback;
  uint32_t cookie;
  KtSoundObject* object;
};

// Receives the kit's events for a posted sound and forwards those the callback asked for. The
// cookie is the EventRequest made in postEvent, and it is gone once the end event has been
// handled.
void onKitEvent(uint32_t type, const KtSoundKitCallbackInfo& info) {
  EventRequest* request = static_cast<EventRequest*>(info.cookie);
  // Asked again on each event, so a callback can narrow its mask while the sound plays.
  const uint32_t mask = request->callback->getCallbackMask();
  // The end event passes this filter whether it was asked for or not, because it is what frees the
  // request. For a callback that wants only markers, the end skips the onEndOfEvent call but still
  // reaches the delete.
  if ((type & (mask | KtSoundKitCallback::kEndOfEvent)) == 0) return;
  if (type == KtSoundKitCallback::kMarker) {
    request->callback->onMarker(info.eventId, request->object, info.label, info.positionMs, request->cookie);
  } else if (type == KtSoundKitCallback::kEndOfEvent) {
    if (mask & KtSoundKitCallback::kEndOfEvent)
      request->callback->onEndOfEvent(info.eventId, request->object, &info.playingId, request->cookie);
    ktPoolDelete(request->allocator, request);
  }
}
} // namespace

// Position is column 3, front is column 2 negated and top is column 1, so the listener looks along
// the matrix's own -z. An identity matrix gives front (0, 0, -1) and top (0, 1, 0).
int32_t KtSoundListener::setTransform(const KtMatrix4& transform) {
  return setPosition(column(transform, 3, false), column(transform, 2, true), column(transform, 1, false));
}

// The name variants differ from the id variants only in this lookup: KtSoundKit::getId turns the
// name into an id and the id variant does the rest, including the error handling.
KtErrorCode KtSoundObject::postEventByName(const char* name, uint32_t* playingId, KtSoundEventCallback* callback,
                                           uint32_t cookie, bool needPlayPosition) {
  return postEvent(KtSoundKit::getId(name), playingId, callback, cookie, needPlayPosition);
}

KtErrorCode KtSoundObject::seekOnEventByName(const char* name, int32_t positionMs) {
  return seekOnEvent(KtSoundKit::getId(name), positionMs);
}

int32_t KtSoundObject::setSwitchByGroupName(const char* group, uint32_t stateId) {
  return setSwitch(KtSoundKit::getId(group), stateId);
}

int32_t KtSoundObject::setSwitchByNames(const char* group, const char* state) {
  return setSwitch(KtSoundKit::getId(group), KtSoundKit::getId(state));
}

int32_t KtSoundObject::setParameterByName(const char* name, float value) {
  return setParameter(KtSoundKit::getId(name), value);
}

// Replaces the orientation as well: after a setTransform, this call overwrites the direction with
// KtVector3{}.
KtErrorCode KtSoundObject::setPositionOnly(const KtVector3& position) { return setPosition(position, KtVector3{}); }

// Uses the same columns as the listener but passes no top vector, so roll about the front axis is
// lost.
KtErrorCode KtSoundObject::setTransform(const KtMatrix4& transform) {
  return setPosition(column(transform, 3, false), column(transform, 2, true));
}

int32_t KtKitSoundListener::setPosition(const KtVector3& position, const KtVector3& front, const KtVector3& top) {
  // Stored before the kit answers, so it follows the caller even when the kit refuses;
  // KtKitSoundObject::setPosition stores only on success.
  m_position = position;
  return m_kit->setListenerPosition(KtSoundKitListenerPosition{toKit(front), toKit(top), toKit(position)}, m_index);
}

int32_t KtKitSoundListener::setSpatialized(bool spatialized) {
  return m_kit->setListenerSpatialized(m_index, spatialized, nullptr);
}

// With a callback, a pool-allocated request travels along as the kit's cookie. Once the kit
// accepts the event, onKitEvent owns the request; until then it is freed here. Without a callback
// no request is made and the kit gets a null function.
KtErrorCode KtKitSoundObject::postEvent(uint32_t eventId, uint32_t* playingId, KtSoundEventCallback* callback,
                                        uint32_t cookie, bool needPlayPosition) {
  uint32_t flags = needPlayPosition ? kKtSoundKitEnableGetSourcePlayPosition : 0;
  EventRequest* request = nullptr;
  if (callback != nullptr) {
    request = ktPoolNew<EventRequest>(m_allocator, EventRequest{m_allocator, callback, cookie, this});
    if (request == nullptr) return KtError::setLast(KtErr::kNoMemory);
    // The end event is asked for whatever the callback's own mask says, so that onKitEvent gets
    // the chance to free the request.
    flags |= callback->getCallbackMask() | KtSoundKitCallback::kEndOfEvent;
  }
  const uint32_t playing = m_kit->postEvent(eventId, id(), flags, request != nullptr ? &onKitEvent : nullptr, request);
  // A playing id of 0 means the kit did not take the event. No end event will follow, so the
  // request has to be deleted on this path.
  if (playing == 0) {
    if (request != nullptr) ktPoolDelete(m_allocator, request);
    return KtError::setLast(KtErr::kInvalid);
  }
  // Written only on success; after a failure the caller's variable keeps its old value.
  if (playingId != nullptr) *playingId = playing;
  if (callback != nullptr) callback->onPosted(this, eventId, &playing);
  return 0;
}

// positionMs is 0 on failure. The error is only returned, not recorded through KtError::setLast as
// in most setters here.
KtErrorCode KtKitSoundObject::getPlayPosition(const uint32_t* playingId, uint32_t& positionMs) {
  int32_t position = 0;
  positionMs = 0;
  if (playingId == nullptr || m_kit->getSourcePlayPosition(*playingId, position, true) != KtSoundKitResult::kSuccess)
    return KtErr::kNotAllowed;
  positionMs = static_cast<uint32_t>(position);
  return 0;
}

KtErrorCode KtKitSoundObject::seekOnEvent(uint32_t eventId, int32_t positionMs) {
  return m_kit->seekOnEvent(eventId, id(), positionMs, false) == KtSoundKitResult::kSuccess ? 0 : KtErr::kNotAllowed;
}

int32_t KtKitSoundObject::stopAll() { return m_kit->stopAll(id()); }

int32_t KtKitSoundObject::setSwitch(uint32_t groupId, uint32_t stateId) {
  return m_kit->setSwitch(groupId, stateId, id());
}

int32_t KtKitSoundObject::setParameter(uint32_t parameterId, float value) {
  constexpr uint32_t kLinearCurve = 4;
  return m_kit->setParameter(parameterId, value, id(), 0, kLinearCurve);
}

KtErrorCode KtKitSoundObject::setPosition(const KtVector3& position, const KtVector3& orientation) {
  if (m_kit->setPosition(id(), KtSoundKitPosition{toKit(position), toKit(orientation)}) != KtSoundKitResult::kSuccess)
    return KtError::setLast(KtErr::kFailed);
  // Kept in the caller's handedness, not the kit's, and only after the kit has accepted it.
  m_position = position;
  return 0;
}

KtErrorCode KtKitSoundObject::sendPositions(const KtSoundKitPosition* positions, uint32_t count, bool multiDirections) {
  const uint32_t mode = multiDirections ? 2 : 1;
  // setMultiple has already limited count to 65535, so the cast loses nothing; 65536 would arrive
  // as 0.
  if (m_kit->setMultiplePositions(id(), positions, static_cast<uint16_t>(count), mode) != KtSoundKitResult::kSuccess)
    return KtError::setLast(KtErr::kFailed);
  return 0;
}

KtErrorCode KtKitSoundObject::setMultiplePositions(const KtVector3* positions, uint32_t count, bool multiDirections) {
  return setMultiple(positions, nullptr, nullptr, count, multiDirections);
}

KtErrorCode KtKitSoundObject::setMultiplePositionsOriented(const KtVector3* positions, const KtVector3* orientations,
                                                           uint32_t count, bool multiDirections) {
  // Has to be refused here, because setMultiple takes null orientations to mean that none were
  // given and would carry on.
  if (orientations == nullptr) return KtError::setLast(KtErr::kInvalid);
  return setMultiple(positions, orientations, nullptr, count, multiDirections);
}

KtErrorCode KtKitSoundObject::setMultipleTransforms(const KtMatrix4* transforms, uint32_t count, bool multiDirections) {
  if (transforms == nullptr) return KtError::setLast(KtErr::kInvalid);
  return setMultiple(nullptr, nullptr, transforms, count, multiDirections);
}

// One of positions (with or without orientations) or transforms is given.
KtErrorCode KtKitSoundObject::setMultiple(const KtVector3* positions, const KtVector3* orientations,
                                          const KtMatrix4* transforms, uint32_t count, bool multiDirections) {
  if ((positions == nullptr && transforms == nullptr) || count == 0) return KtError::setLast(KtErr::kInvalid);
  // The kit takes the count as 16 bits: more than that cannot be handed over.
  if (count > 0xFFFF) return KtError::setLast(KtErr::kInvalid);
  // Scratch copy in the kit's format. It is freed below whatever the kit answers, so the pool
  // needs room for count entries during the call.
  KtSoundKitPosition* list =
      static_cast<KtSoundKitPosition*>(m_allocator->allocateAligned(count * sizeof(KtSoundKitPosition), 4));
  if (list == nullptr) return KtError::setLast(KtErr::kNoMemory);
  for (uint32_t i = 0; i < count; ++i) {
    // Transforms decide the branch: when they are given, positions is not read and may be null.
    if (transforms != nullptr) {
      list[i] = KtSoundKitPosition{toKit(column(transforms[i], 3, false)), toKit(column(transforms[i], 2, true))};
    } else {
      list[i].position = toKit(positions[i]);
      // The value toKit gives for a zero vector, where the flip of x turns 0 into -0.
      list[i].orientation = orientations != nullptr ? toKit(orientations[i]) : KtSoundKitVector{-0.0f, 0.0f, 0.0f};
    }
  }
  const KtErrorCode code = sendPositions(list, count, multiDirections);
  ktPoolFree(m_allocator, list);
  return code;
}

KtErrorCode KtKitSoundObject::setAttenuationScale(float scale) {
  return m_kit->setAttenuationScale(id(), scale) == KtSoundKitResult::kSuccess ? 0 : KtError::setLast(KtErr::kInvalid);
}

// Turns the list into one bit per listener index: listeners 0 and 2 give 1 | 4 = 5. Null entries
// are skipped, and order and duplicates make no difference.
KtErrorCode KtKitSoundObject::setActiveListeners(KtSoundListener* const* listeners, uint32_t count) {
  if (listeners == nullptr || count == 0 || count > KtSoundSystem::kListenerCount)
    return KtError::setLast(KtErr::kInvalid);
  uint32_t mask = 0;
  // The test against 32 matters because shifting a 32-bit value by 32 or more is undefined in C++.
  for (uint32_t i = 0; i < count; ++i)
    if (listeners[i] != nullptr && listeners[i]->getIndex() < 32) mask |= 1u << listeners[i]->getIndex();
  (void)m_kit->setActiveListeners(id(), mask);  // the mask is the kit's to keep; it answers only for unknown objects
  return 0;
}

void KtKitSoundObject::cancelCallbacks(const uint32_t* playingId) {
  if (playingId != nullptr) m_kit->cancelEventCallback(*playingId);
}

KtErrorCode KtKitSoundObject::setAuxSends(const KtSoundAuxSend* sends, uint32_t count) {
  KtSoundKitAuxSend kitSends[KtSoundKit::kMaxAuxSends];
  // Must stand before the copy, since kitSends has room for just kMaxAuxSends entries. A count of
  // 0 copies nothing and hands the kit an empty list.
  if (count > KtSoundKit::kMaxAuxSends) return KtError::setLast(KtErr::kInvalid);
  for (uint32_t i = 0; i < count; ++i) kitSends[i] = KtSoundKitAuxSend{sends[i].auxBusId, sends[i].level};
  return m_kit->setAuxSends(id(), kitSends, count) == KtSoundKitResult::kSuccess ? 0 : KtError::setLast(KtErr::kInvalid);
}

// Succeeds with position 0 even without a playing id, where the kit's version returns kNotAllowed.
KtErrorCode KtNullSoundObject::getPlayPosition(const uint32_t*, uint32_t& positionMs) {
  positionMs = 0;
  return 0;
}
