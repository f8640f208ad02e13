// Players of the input module and the default assignment of pads to them.
#include "logic/input/kt_input_player.h"

#include "logic/input/kt_input_system.h"

// Ties player objects to ids in the input system and hands out pads as they come and go.
// initialise obtains m_inputId from the system, and the player's later calls pass it on until
// shutdown gives it back. The default assignment listens to the system: a newly reported pad goes
// to a player without a control set, and a lost set is cleared from the player that held it. A
// newly loaded map is passed on to players recorded with its device.
KtErrorCode KtInputPlayer::initialise() { return m_input->addPlayer(m_inputId); }

KtErrorCode KtInputPlayer::shutdown() { return m_input->removePlayer(m_inputId); }

KtErrorCode KtInputPlayer::assignControlSet(const KtInputControlId& set) {
  m_hasControlSet = 1;
  m_controlSet = set;
  // The system's assignControlSet calls no assignment listeners, so onAssignment can assign from
  // within a notification without being entered again.
  return m_input->assignControlSet(m_inputId, set);
}

// Changes the player's own record and calls nothing in the system. The library and device names
// stay in m_controlSet; the index becomes -1.
KtErrorCode KtInputPlayer::clearControlSet() {
  m_hasControlSet = 0;
  m_controlSet.index = -1;
  return 0;
}

KtErrorCode KtInputPlayer::setActionMap(const char* map) {
  return m_input->setActionMap(m_inputId, KtInternedName::intern(map));
}

float KtInputPlayer::getActionValue(KtInternedName action) const { return m_input->getActionValue(m_inputId, action); }
bool KtInputPlayer::isActionDown(KtInternedName action) const { return m_input->isActionDown(m_inputId, action); }
bool KtInputPlayer::isActionPressed(KtInternedName action) const { return m_input->isActionPressed(m_inputId, action); }
bool KtInputPlayer::isActionReleased(KtInternedName action) const { return m_input->isActionReleased(m_inputId, action); }

KtInputDefaultAssignment::~KtInputDefaultAssignment() { shutdown(); }

KtErrorCode KtInputDefaultAssignment::initialise() {
  KtVector<KtInputControlId> connected(m_pool);
  (void)connected.setCapacity(0, KtVector<KtInputControlId>::kUnbounded);  // capacity 0 allocates nothing
  if (KtErrorCode code = m_input->enumerateControlSets(connected)) return code;
  (void)m_input->addAssignmentListener(KtInputSystem::AssignmentListener::fromMember(this, &KtInputDefaultAssignment::onAssignment));
  if (KtErrorCode code = m_input->addMapListener(KtInputSystem::MapListener::fromMember(this, &KtInputDefaultAssignment::onMapLoaded))) {
    // Takes the assignment listener off again. m_listening is not yet set on a first initialise,
    // so shutdown leaves the map listener, which was not added, alone.
    shutdown();
    return code;
  }
  m_listening = true;
  return 0;
}

// Can run more than once: removing an absent assignment listener just returns 0. The destructor
// needs it because the system holds delegates to this object.
void KtInputDefaultAssignment::shutdown() {
  (void)m_input->removeAssignmentListener(KtInputSystem::AssignmentListener::fromMember(this, &KtInputDefaultAssignment::onAssignment));
  if (m_listening)
    (void)m_input->removeMapListener(KtInputSystem::MapListener::fromMember(this, &KtInputDefaultAssignment::onMapLoaded));
  m_listening = false;
}

void KtInputDefaultAssignment::onAssignment(int32_t assigned, uint32_t, const KtInputControlId& set) {
  if (assigned == 0) {
    for (KtInputPlayer* player : *m_players)
      if (player->hasControlSet() && player->getControlSet() == set) {
        (void)player->clearControlSet();
        return;
      }
    return;
  }
  // Sets of other devices, such as touch, are not handed to players here.
  if (set.device != KtInternedName::intern("pad_ios")) return;
  for (KtInputPlayer* player : *m_players) {
    if (player->hasControlSet()) continue;
    // The map comes before the control set: the system's setActionMap starts by removing the
    // context's bindings, so the set is assigned to a context that already has its actions.
    const KtInternedName best = m_input->findBestMapForDevice(set.device);
    if (best.isValid()) (void)player->setActionMap(best.c_str());  // a map that does not take: no actions yet
    // The first player to take the set ends the search; if the call fails, the next player without
    // a set is tried.
    if (player->assignControlSet(set) == 0) return;
  }
}

// Goes to each player whose recorded device matches, not just the first. The system calls this
// once per device name of a loaded map.
void KtInputDefaultAssignment::onMapLoaded(int32_t, const char* map, KtInternedName device) {
  for (KtInputPlayer* player : *m_players)
    if (player->getControlSet().device == device) (void)player->setActionMap(map);  // as above
}
