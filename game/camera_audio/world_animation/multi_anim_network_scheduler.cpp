// The multi-clip movers' network starts: offline refusal, the host's message, due starts played.
#include "camera_audio/world_animation/multi_anim_network_scheduler.h"

#include "base/core/kt_log.h"
#include "camera_audio/world_animation/mover_multi_anim_component.h"
#include "framework/network/network_messaging.h"

#include <cstddef>
#include <cstring>

// Delays clip starts so that the peers of a networked race play them at the same race time. On the
// host, schedule broadcasts a start slightly ahead; onMessage checks it and stores it in the
// pending list, and update plays it once the race time reaches it. Pending starts name their
// object by id, and the component is looked up only when the start is due, so it may leave in the
// meantime. Messages arrive only while a handler is registered.
const NetField MultiAnimPlayMessage::kSchema[] = {
    netFieldUInt(offsetof(MultiAnimPlayMessage, header.id), 255),
    netFieldFloat(offsetof(MultiAnimPlayMessage, start)),
    netFieldUInt(offsetof(MultiAnimPlayMessage, clip), 255),
    netFieldRaw32(offsetof(MultiAnimPlayMessage, id[0])),
    netFieldRaw32(offsetof(MultiAnimPlayMessage, id[1])),
    netFieldRaw32(offsetof(MultiAnimPlayMessage, id[2])),
    netFieldRaw32(offsetof(MultiAnimPlayMessage, id[3])),
    netFieldEnd(),
};

MultiAnimNetworkScheduler::MultiAnimNetworkScheduler(KtIAllocPool* pool) : m_pending(pool), m_components(pool) {
  (void)m_pending.setCapacity(0, KtVector<Entry>::kUnbounded);
  (void)m_components.setCapacity(0, KtVector<MoverMultiAnimComponent*>::kUnbounded);
}

MultiAnimNetworkScheduler::~MultiAnimNetworkScheduler() {
  // The registered handler points at this object, so it must go before the object does. The router
  // therefore has to outlive the scheduler unless unregisterHandler was called earlier.
  if (m_router != nullptr) unregisterHandler(*m_router);
  clear();
  (void)m_components.setCapacity(0, KtVector<MoverMultiAnimComponent*>::kUnbounded);
}

void MultiAnimNetworkScheduler::clear() { (void)m_pending.setCapacity(0, KtVector<Entry>::kUnbounded); }

KtErrorCode MultiAnimNetworkScheduler::store(float start, uint32_t clip, const KtWorldObjectId& object) {
  KT_FAIL_IF(m_pending.append(Entry{start, clip, object}) != 0, KtErr::kNoMemory, "MultiAnim: no room to schedule clip %u", clip);
  return 0;
}

int32_t MultiAnimNetworkScheduler::schedule(const KtWorldObjectId& object, uint32_t clip, int32_t role, float now) {
  // Returning 0 makes the caller play the clip itself. A client returns 1 without storing
  // anything, so its own play event alone starts no clip.
  if (role == 2) return 0;
  if (role == 1) return 1;  // the host's message starts it here
  MultiAnimPlayMessage message;
  // The lead gives the message time to arrive: at race time 12.0 the start is 12.2. A peer that
  // receives it later plays it on its next update.
  message.start = now + kLead;
  message.clip = clip;
  std::memcpy(message.id, object.bytes, sizeof(message.id));
  // the message is delivered here too, which stores the start on this device
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll,
                                   NetFieldSchema::toBytes(&message, MultiAnimPlayMessage::kSchema));
  KtLog::outputArgs("GAME", "MultiAnim: clip %u scheduled for %.2f\n", clip, message.start);
  return 1;
}

void MultiAnimNetworkScheduler::onMessage(const NetworkMessage& received) {
  MultiAnimPlayMessage message;
  if (NetFieldSchema::fromBytes(received.payload, &message, MultiAnimPlayMessage::kSchema, "MultiAnimPlay") != 0) return;
  // The negated range also rejects a NaN start, which would otherwise pass as due in update,
  // because now < NaN is false.
  if (message.header.id != MultiAnimMessageIds::kPlay || !(message.start >= 0.0f && message.start <= 1.0e6f)) {
    KtLog::warning("GAME", "MultiAnimPlay: id %u start %g out of range; dropped\n", message.header.id, message.start);
    return;
  }
  KtWorldObjectId object;
  std::memcpy(object.bytes, message.id, sizeof(object.bytes));
  (void)store(message.start, message.clip, object);
}

void MultiAnimNetworkScheduler::update(float now) {
  // The index advances only past an entry that is not yet due, because after a removal another
  // entry may stand at the same index.
  for (uint32_t i = 0; i < m_pending.count();) {
    // Copied, since the clip and object are still needed after the entry is removed.
    const Entry e = m_pending[i];
    if (now < e.start) {
      ++i;
      continue;
    }
    // Removed before the lookup, so a start whose object is gone is dropped and not tried again.
    m_pending.remove(i);
    MoverMultiAnimComponent* component = find(e.object);
    if (component == nullptr) continue;  // the object left before its start
    KtLog::outputArgs("GAME", "MultiAnim: clip %u starts at %.2f\n", e.clip, e.start);
    component->playAnimation(e.clip);  // an index past the clips keeps the current one
  }
}

KtErrorCode MultiAnimNetworkScheduler::registerHandler(NetworkMessageRouter& router) {
  if (KtErrorCode code =
          router.registerHandler(MultiAnimMessageIds::kPlay, NetworkMessageRouter::Handler::fromMember(this, &MultiAnimNetworkScheduler::onMessage)))
    return KT_FAIL(code, "MultiAnim: cannot register message %u", MultiAnimMessageIds::kPlay);
  // Set only on success, so the destructor unregisters only from a router that accepted the
  // handler.
  m_router = &router;
  return 0;
}

void MultiAnimNetworkScheduler::unregisterHandler(NetworkMessageRouter& router) {
  router.unregisterHandler(MultiAnimMessageIds::kPlay);
  if (m_router == &router) m_router = nullptr;
}

// Stores a bare pointer without taking ownership or checking for duplicates. The component must be
// removed before it is destroyed, because find reads through every listed pointer.
KtErrorCode MultiAnimNetworkScheduler::add(MoverMultiAnimComponent* component) {
  KT_FAIL_IF(m_components.append(component) != 0, KtErr::kNoMemory, "MultiAnim: no room to list a component");
  return 0;
}

void MultiAnimNetworkScheduler::remove(MoverMultiAnimComponent* component) {
  for (uint32_t i = 0; i < m_components.count(); ++i)
    if (m_components[i] == component) {
      // Takes out one listing, so a component added twice needs two calls.
      m_components.remove(i);
      return;
    }
}

// A linear search by object id; if two components share an id, the first in the list is returned.
MoverMultiAnimComponent* MultiAnimNetworkScheduler::find(const KtWorldObjectId& object) const {
  for (uint32_t i = 0; i < m_components.count(); ++i)
    if (m_components[i]->objectId == object) return m_components[i];
  return nullptr;
}
