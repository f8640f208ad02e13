// The multi-animation movers' shared switch times: the host's requests, the peers' messages and the
// queue of switches not yet due.
#include "ui/scripting/mover_animation_sync.h"

#include "base/core/kt_log.h"
#include "framework/game_clock.h"
#include "framework/network/net_message_send_policy.h"
#include "ui/scripting/mover_animation_target.h"
#include "ui/scripting/visual_scripting_net_handler.h"

namespace game {

// Turns a request to switch a mover into an entry with an absolute race time, so that devices can
// apply it at the same moment. On the host the entry is queued and sent; on a peer it arrives
// through onMessage and is queued or applied at once. update must run regularly to apply the
// entries that have come due. Movers are listed by pointer and looked up by object id only when a
// switch is applied, so one may leave while its entry waits. initialise has to come first, as it
// gives the queue its storage.
MoverAnimationSync::MoverAnimationSync(KtIAllocPool* pool) : m_queue(pool), m_components(pool) {}

MoverAnimationSync::~MoverAnimationSync() { shutdown(); }

KtErrorCode MoverAnimationSync::initialise() {
  KT_FAIL_IF(m_queue.setCapacity(16, kMaxQueued) != 0, KtErr::kNoMemory, "MoverAnimationSync: no room for the queue");
  return m_components.setCapacity(0, KtVector<MoverAnimationTarget*>::kUnbounded);
}

// Also run by the destructor, so it may follow an explicit shutdown and find the lists already
// emptied.
void MoverAnimationSync::shutdown() {
  (void)m_queue.setCapacity(0, kMaxQueued);
  (void)m_components.setCapacity(0, KtVector<MoverAnimationTarget*>::kUnbounded);
}

// An override of 0 counts as a real time; only a negative one falls back to the game clock.
float MoverAnimationSync::raceTime() const { return raceTimeOverride >= 0.0f ? raceTimeOverride : GameClock::getRaceTime(); }

KtErrorCode MoverAnimationSync::enqueue(const MoverAnimationEntry& entry) {
  KT_FAIL_IF(m_queue.append(entry) != 0, KtErr::kNoMemory, "MoverAnimationSync: %u switches wait; animation %u at %.2f dropped",
             m_queue.count(), entry.animationIndex, static_cast<double>(entry.dueTime));
  return 0;
}

int32_t MoverAnimationSync::requestAnimation(const KtWorldObjectId& id, uint32_t animationIndex) {
  const int32_t role = netGameRole();
  if (role == 2) return 0;
  if (role == 1) return 1;  // the host's message switches it here
  // At race time 10.0 the entry is due at 10.2. Peers get that time rather than a delay, so a
  // message that takes less than 0.2 s still switches on time.
  const MoverAnimationEntry entry{raceTime() + kLead, animationIndex, id};
  (void)enqueue(entry);  // a full queue still tells the peers
  VisualScriptingNetHandler::sendMoverAnimation(NetMessageSendPolicy::kReliableAll, entry);
  return 1;
}

void MoverAnimationSync::onMessage(const MoverAnimationEntry& entry) {
  // An entry due exactly now is applied at once, as is one that arrives late.
  if (entry.dueTime > raceTime()) {
    (void)enqueue(entry);
    return;
  }
  apply(entry);
}

void MoverAnimationSync::update() {
  const float now = raceTime();
  for (uint32_t i = 0; i < m_queue.count();) {
    // The comparison is strict: an entry due exactly now waits for the next update. The index
    // moves on only here, because after a removal slot i holds an entry not yet looked at.
    if (!(m_queue[i].dueTime < now)) {
      ++i;
      continue;
    }
    // Copied before the removal, which would leave a reference pointing at another entry or past
    // the end.
    const MoverAnimationEntry entry = m_queue[i];
    m_queue.remove(i);
    apply(entry);
  }
}

void MoverAnimationSync::apply(const MoverAnimationEntry& entry) {
  MoverAnimationTarget* component = find(entry.worldObjectId);
  // the object left before its time, or an index past the animations: nothing to switch
  if (component == nullptr || entry.animationIndex > kMaxAnimation) return;
  KtLog::outputArgs("GAME", "MoverAnimationSync: animation %u at %.2f\n", entry.animationIndex, static_cast<double>(entry.dueTime));
  // Reached with indices 0 to 4 only; the index comes from the network too, so it is checked
  // before the mover sees it.
  component->setAnimationIndex(entry.animationIndex);
}

KtErrorCode MoverAnimationSync::add(MoverAnimationTarget* component) {
  KT_FAIL_IF(m_components.append(component) != 0, KtErr::kNoMemory, "MoverAnimationSync: no room to list a mover");
  return 0;
}

// The list holds plain pointers that find dereferences, so a mover must be removed before it is
// destroyed. Only the first match goes; an unlisted mover changes nothing.
void MoverAnimationSync::remove(MoverAnimationTarget* component) {
  for (uint32_t i = 0; i < m_components.count(); ++i)
    if (m_components[i] == component) {
      m_components.remove(i);
      return;
    }
}

MoverAnimationTarget* MoverAnimationSync::find(const KtWorldObjectId& id) const {
  for (uint32_t i = 0; i < m_components.count(); ++i)
    if (m_components[i]->animationObjectId() == id) return m_components[i];
  return nullptr;
}

} // namespace game
