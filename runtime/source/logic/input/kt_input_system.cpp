// The input system: players and their contexts, loaded maps, the choice of maps for connecting
// devices, and the listeners told of assignment changes after the locks are released.
#include "logic/input/kt_input_system.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/xml/kt_i_xml_reader.h"

namespace {

using SetList = KtVector<KtInputControlId>;

bool contains(const SetList& list, const KtInputControlId& set) {
  for (const KtInputControlId& s : list)
    if (s == set) return true;
  return false;
}

void unbounded(SetList& list) { (void)list.setCapacity(0, SetList::kUnbounded); }  // no buffer yet: cannot fail

} // namespace

// Creates the default player's context, which onConnection works on. A constructor cannot return a
// code, so a failure is kept in m_constructResult. The device manager receives delegates to this
// object, so the system must stay at its address.
KtInputSystem::KtInputSystem(KtIAllocPool* pool)
    : m_pool(pool),
      m_devices(pool, KtInputConnectionNotifier::fromMember(this, &KtInputSystem::onConnection),
                KtInputDeviceEventNotifier::fromMember(this, &KtInputSystem::onDeviceEvent)),
      m_players(pool), m_maps(pool), m_assignmentListeners(pool), m_mapListeners(pool) {
  (void)m_players.setCapacity(0, KtVector<Context>::kUnbounded);  // no buffers yet: cannot fail
  (void)m_maps.setCapacity(0, KtVector<KtInputActionMap*>::kUnbounded);
  (void)m_assignmentListeners.setCapacity(0, KtVector<AssignmentListener>::kUnbounded);
  (void)m_mapListeners.setCapacity(0, KtVector<MapListener>::kUnbounded);
  KtInputActionMap* defaults = makeMap();
  // If the append is what failed, the map still belongs to this function. destroyMap accepts null,
  // so both failures can share the branch.
  if (defaults == nullptr || m_players.append(Context{kDefaultPlayer, defaults}) != 0) {
    destroyMap(defaults);
    m_constructResult = KtError::setLast(KtErr::kNoMemory);
  }
}

KtInputSystem::~KtInputSystem() {
  // The listeners go before the libraries, so the losses that departing libraries report reach
  // none of them.
  m_assignmentListeners.clear();
  m_mapListeners.clear();
  // Libraries first: going, they may report their sets gone to the contexts.
  m_devices.destroyLibraries();
  for (Context& c : m_players) destroyMap(c.map);
  m_players.clear();
  for (KtInputActionMap* map : m_maps) destroyMap(map);
  m_maps.clear();
}

// Each map gets a pointer to the device manager and must therefore not outlive m_devices; the
// destructor's body frees the maps before the members go.
KtInputActionMap* KtInputSystem::makeMap() { return ktPoolNew<KtInputActionMap>(m_pool, m_pool, &m_devices); }

void KtInputSystem::destroyMap(KtInputActionMap* map) {
  if (map != nullptr) ktPoolDelete(m_pool, map);
}

// Returns count() when the id is unknown, so callers must compare before indexing. m_playersLock
// must be held.
uint32_t KtInputSystem::findContextIndex(uint32_t id) const {
  for (uint32_t i = 0; i < m_players.count(); ++i)
    if (m_players[i].id == id) return i;
  return m_players.count();
}

// The caller holds m_playersLock, and must keep it while using the result, because removePlayer
// destroys the map. An unknown id gives null.
KtInputActionMap* KtInputSystem::findContextLocked(uint32_t id) const {
  const uint32_t i = findContextIndex(id);
  return i < m_players.count() ? m_players[i].map : nullptr;
}

// The caller holds m_mapsLock. Names are unique in m_maps, because parseMaps refuses a second map
// of the same name.
KtInputActionMap* KtInputSystem::findMapLocked(KtInternedName name) const {
  for (KtInputActionMap* map : m_maps)
    if (map->getName() == name) return map;
  return nullptr;
}

// Picks among the maps that serve the device; m_mapsLock must be held. With priorities 0, 5 and 9,
// lowest gives the 0 map and otherwise the 9 map is chosen. If the 0 map is the only one, the
// lowest search finds it and the best search returns null.
KtInputActionMap* KtInputSystem::chooseMapLocked(KtInternedName device, bool lowest) const {
  KtInputActionMap* chosen = nullptr;
  for (KtInputActionMap* map : m_maps) {
    if (!map->servesDevice(device)) continue;
    const uint32_t p = map->getPriority();
    // The best never takes priority 0, the lowest never 0xFFFFFFFF; the first of equals wins.
    if (lowest ? (p < 0xFFFFFFFFu && (chosen == nullptr || p < chosen->getPriority()))
               : (p > 0 && (chosen == nullptr || p > chosen->getPriority())))
      chosen = map;
  }
  return chosen;
}

KtErrorCode KtInputSystem::updateActions() {
  // Held for the whole pass, so no player can be added or removed while the contexts update.
  KtMutexLock lock(m_playersLock);
  KtErrorCode first = 0;
  for (Context& c : m_players) {
    const KtErrorCode rc = c.map->update();
    // A failing context does not stop the others; the first nonzero code is what the caller gets.
    if (first == 0) first = rc;
  }
  return first;
}

// Reads maps until one does not parse, which is also how the end of the document shows. notify
// turns on the calls to the map listeners. index, if given, receives the position of the last map
// stored: three new maps added to an empty list leave it at 2.
KtErrorCode KtInputSystem::parseMaps(KtIXmlReader& reader, bool notify, uint32_t* index) {
  if (KtErrorCode rc = reader.begin(); rc != 0) return rc;
  KtErrorCode result = 0;
  for (;;) {
    // Each round makes a new map. It passes to m_maps when the append succeeds; the other ways out
    // destroy it.
    KtInputActionMap* map = makeMap();
    if (map == nullptr) {
      result = KtError::setLast(KtErr::kNoMemory);
      break;
    }
    if (map->parse(reader) != 0) {
      destroyMap(map);
      break;
    }
    {
      // The name check and the append share one lock, so two loads cannot both add the same name.
      // It is released before the listeners run, because they may call back into methods that take
      // it, as KtInputDefaultAssignment::onMapLoaded does through setActionMap.
      KtMutexLock lock(m_mapsLock);
      if (findMapLocked(map->getName()) != nullptr) {
        // The module path reports the duplicate; the asset path drops it silently.
        if (!notify) result = KtError::setLast(KtErr::kAlreadyStarted);
        destroyMap(map);
        continue;
      }
      const uint32_t position = m_maps.count();
      if (KtErrorCode rc = m_maps.append(map); rc != 0) {
        destroyMap(map);
        result = rc;
        continue;
      }
      result = 0;
      if (index != nullptr) *index = position;
    }
    // One call per device name, so that a listener can match on the device: a map naming two
    // devices is announced twice to each listener.
    if (notify)
      for (uint32_t d = 0; d < map->getDeviceNameCount(); ++d)
        for (const MapListener& listener : m_mapListeners) listener(1, map->getName().c_str(), map->getDeviceName(d));
  }
  (void)reader.end();  // a document cut short still keeps the maps read from it
  // With notify set, duplicates and failed allocations are not passed on as a code; a failing
  // begin() has already returned its own above.
  return notify ? 0 : result;
}

KtErrorCode KtInputSystem::loadActionMaps(KtIXmlReader& reader) { return parseMaps(reader, false, nullptr); }

KtErrorCode KtInputSystem::loadActionMapsNotify(KtIXmlReader& reader, uint32_t& index) {
  // Gives index a value even when no map is stored. As 0 is also the position of a first map, it
  // does not by itself show that one was loaded.
  index = 0;
  return parseMaps(reader, true, &index);
}

uint32_t KtInputSystem::getActionMapCount() {
  KtMutexLock lock(m_mapsLock);
  return m_maps.count();
}

KtInternedName KtInputSystem::getActionMapName(uint32_t index) {
  KtMutexLock lock(m_mapsLock);
  // The lock is released between getActionMapCount and this call, so the range is checked again;
  // an index outside it gives the empty name.
  return index < m_maps.count() ? m_maps[index]->getName() : KtInternedName();
}

// Gives out the lowest free id and inserts the context in id order. With 0, 1 and 3 taken, the new
// player gets 2 and goes in before 3. id is written on success alone.
KtErrorCode KtInputSystem::addPlayer(uint32_t& id) {
  {
    KtMutexLock lock(m_playersLock);
    uint32_t candidate = 0;
    while (candidate != kDefaultPlayer && findContextIndex(candidate) < m_players.count()) ++candidate;
    // The default player's id is reserved, so a search that arrives at it has run out of ids.
    if (candidate == kDefaultPlayer) return KtError::setLast(KtErr::kFailed);
    KtInputActionMap* map = makeMap();
    if (map == nullptr) return KtError::setLast(KtErr::kNoMemory);
    uint32_t at = 0;
    while (at < m_players.count() && m_players[at].id < candidate) ++at;
    if (KtErrorCode rc = m_players.insert(at, Context{candidate, map}); rc != 0) {
      destroyMap(map);
      return rc;
    }
    id = candidate;
  }
  return 0;
}

KtErrorCode KtInputSystem::removePlayer(uint32_t id) {
  // The default player stays for the life of the system, as onConnection works on its context.
  if (id == kDefaultPlayer) return KtError::setLast(KtErr::kInvalid);
  SetList lost(m_pool);
  unbounded(lost);
  {
    // The control sets are collected before the map is destroyed, since the listeners below still
    // need to hear which ones were lost.
    KtMutexLock lock(m_playersLock);
    const uint32_t i = findContextIndex(id);
    if (i == m_players.count()) return KtError::setLast(KtErr::kNotFound);
    (void)m_players[i].map->collectControlSets(lost);  // without memory fewer are told, nothing else
    destroyMap(m_players[i].map);
    m_players.remove(i);
  }
  // m_playersLock is released by now. A listener may call back into methods that take it, so
  // calling from inside the block could deadlock.
  for (const KtInputControlId& set : lost)
    for (const AssignmentListener& listener : m_assignmentListeners) listener(0, id, set);
  return 0;
}

// The lock ends with the call, so whoever uses the returned pointer must see to it that the player
// is not removed meanwhile.
KtInputActionMap* KtInputSystem::getContext(uint32_t id) {
  KtMutexLock lock(m_playersLock);
  if (id != kDefaultPlayer && id >= m_players.count()) return nullptr;
  return findContextLocked(id);
}

// Reports the difference between two lists, losses first and then gains; sets in both lists are
// not mentioned. If before holds A and B and after holds B and C, listeners hear that A went and
// then that C came. Call it without holding the locks, because listeners may call back into the
// system.
void KtInputSystem::tellAssignments(uint32_t id, const SetList& before, const SetList& after) {
  for (const KtInputControlId& set : before)
    if (!contains(after, set))
      for (const AssignmentListener& listener : m_assignmentListeners) listener(0, id, set);
  for (const KtInputControlId& set : after)
    if (!contains(before, set))
      for (const AssignmentListener& listener : m_assignmentListeners) listener(1, id, set);
}

// Rebuilds a player's context from nothing: for each connected control set, the actions of the
// highest-priority map for its device are merged in and the set is assigned. The lists taken
// before and after let tellAssignments report just what changed.
KtErrorCode KtInputSystem::refreshPlayer(uint32_t id) {
  SetList before(m_pool), after(m_pool), connected(m_pool);
  unbounded(before), unbounded(after), unbounded(connected);
  {
    KtMutexLock lock(m_playersLock);
    KtInputActionMap* context = findContextLocked(id);
    if (context == nullptr) return KtError::setLast(KtErr::kNotFound);
    (void)context->collectControlSets(before);  // without memory the listeners hear less
    context->clear();
    (void)m_devices.enumerateControlSets(connected);  // a failing library contributes nothing
    for (const KtInputControlId& set : connected) {
      // m_mapsLock is taken inside m_playersLock, the same order as in setActionMap and
      // onConnection. Taking them the other way round elsewhere could deadlock.
      KtMutexLock maps(m_mapsLock);
      KtInputActionMap* best = chooseMapLocked(set.device, false);
      // A set that no map serves is not assigned again, so if the player had it before, the
      // listeners hear of its loss.
      if (best == nullptr) continue;
      for (uint32_t a = 0; a < best->getActionCount(); ++a) (void)context->addOrMerge(*best->getAction(a), true);
      context->assignControlSet(set);
    }
    (void)context->collectControlSets(after);
  }
  tellAssignments(id, before, after);
  return 0;
}

KtErrorCode KtInputSystem::setActionMap(uint32_t id, KtInternedName name) {
  KtMutexLock lock(m_playersLock);
  KtMutexLock maps(m_mapsLock);
  KtInputActionMap* context = findContextLocked(id);
  KtInputActionMap* map = findMapLocked(name);
  // Both lookups come before any change, so an unknown player or map leaves the context as it was.
  if (context == nullptr || map == nullptr) return KtError::setLast(KtErr::kNotFound);
  context->removeAllBindings();
  KtErrorCode result = 0;
  // All of the map's actions are tried even after one fails, and the first failure is returned. A
  // nonzero result can therefore leave the context partly filled.
  for (uint32_t a = 0; a < map->getActionCount(); ++a)
    if (KtErrorCode rc = context->addOrMerge(*map->getAction(a), true); rc != 0 && result == 0) result = rc;
  return result;
}

KtErrorCode KtInputSystem::getMapDeviceNames(KtInternedName name, KtVector<KtInternedName>& out) {
  KtMutexLock maps(m_mapsLock);
  const KtInputActionMap* map = findMapLocked(name);
  if (map == nullptr) return KtError::setLast(KtErr::kNotFound);
  // Cleared once the map is known to exist; with kNotFound, out keeps its old content.
  out.clear();
  for (uint32_t i = 0; i < map->getDeviceNameCount(); ++i)
    if (KtErrorCode rc = out.append(map->getDeviceName(i)); rc != 0) return rc;
  return 0;
}

// Returns the empty name when no map above priority 0 serves the device, so callers check
// isValid().
KtInternedName KtInputSystem::findBestMapForDevice(KtInternedName device) {
  KtMutexLock maps(m_mapsLock);
  const KtInputActionMap* map = chooseMapLocked(device, false);
  return map != nullptr ? map->getName() : KtInternedName();
}

// Finds a control set for the first device a map names, taking the first connected set of that
// device. If nothing at all is connected it still succeeds, with out.device filled and the other
// fields as the caller left them. If other devices are connected but not this one, it fails and
// out is unchanged.
KtErrorCode KtInputSystem::resolveControlSet(const char* map, KtInputControlId& out) {
  KtVector<KtInternedName> devices(m_pool);
  (void)devices.setCapacity(0, KtInputActionMap::kMaxDeviceNames);  // no buffer yet: cannot fail
  if (KtErrorCode rc = getMapDeviceNames(KtInternedName::intern(map), devices); rc != 0) return rc;
  if (devices.isEmpty()) return KtError::setLast(KtErr::kFailed);
  SetList connected(m_pool);
  unbounded(connected);
  (void)m_devices.enumerateControlSets(connected);  // a failing library lists nothing
  if (connected.isEmpty()) {
    out.device = devices[0];  // nothing connected: only the device is named
    return 0;
  }
  for (const KtInputControlId& set : connected) {
    if (set.device != devices[0]) continue;
    out = set;
    return 0;
  }
  return KtError::setLast(KtErr::kFailed);
}

KtErrorCode KtInputSystem::clearPlayerActions(uint32_t id) {
  KtMutexLock lock(m_playersLock);
  KtInputActionMap* context = findContextLocked(id);
  if (context == nullptr) return KtError::setLast(KtErr::kNotFound);
  const KtInternedName name = context->getName();
  const uint32_t priority = context->getPriority();
  // Clearing drops the name and devices too; a context keeps what it was, without actions.
  KtVector<KtInternedName> devices(m_pool);
  (void)devices.setCapacity(0, KtInputActionMap::kMaxDeviceNames);
  for (uint32_t i = 0; i < context->getDeviceNameCount(); ++i) (void)devices.append(context->getDeviceName(i));
  context->clear();
  context->setName(name);
  context->setPriority(priority);
  for (const KtInternedName& d : devices) context->addDeviceName(d);
  return 0;
}

// Assigns the set without taking the player's other sets away, without asking whether it is
// connected and without telling the listeners. bindPlayerDevice does all three.
KtErrorCode KtInputSystem::assignControlSet(uint32_t id, const KtInputControlId& set) {
  if (!set.isValid()) return KtError::setLast(KtErr::kDeviceFailed);
  KtMutexLock lock(m_playersLock);
  KtInputActionMap* context = findContextLocked(id);
  if (context == nullptr) return KtError::setLast(KtErr::kNotFound);
  context->assignControlSet(set);
  return 0;
}

// Makes the set the player's single one and reports the change. A player with A and B who is bound
// to B keeps it, and listeners hear only that A went. A set that is not connected is refused
// before anything changes.
KtErrorCode KtInputSystem::bindPlayerDevice(uint32_t id, const KtInputControlId& set) {
  KT_FAIL_IF(!set.isValid() || !isControlConnected(set), KtErr::kDeviceFailed,
             "input: player %u cannot be bound to device %s #%d: not connected", id,
             set.device.isValid() ? set.device.c_str() : "(none)", set.index);
  SetList before(m_pool), after(m_pool);
  unbounded(before), unbounded(after);
  {
    KtMutexLock lock(m_playersLock);
    KtInputActionMap* context = findContextLocked(id);
    KT_FAIL_IF(context == nullptr, KtErr::kNotFound, "input: no player %u to bind to device %s", id, set.device.c_str());
    (void)context->collectControlSets(before);  // without memory the listeners hear less
    // Walks the list taken earlier rather than the context, so unassigning does not disturb the
    // loop.
    for (const KtInputControlId& other : before)
      if (other != set) context->unassignControlSet(other);
    context->assignControlSet(set);
    (void)context->collectControlSets(after);
  }
  tellAssignments(id, before, after);
  return 0;
}

// An unknown player or action gives 0, the same as an action at rest; readAction tells the two
// apart by its return value.
float KtInputSystem::getActionValue(uint32_t id, KtInternedName action) {
  KtMutexLock lock(m_playersLock);
  const KtInputActionMap* context = findContextLocked(id);
  const KtInputAction* a = context != nullptr ? context->findAction(action) : nullptr;
  return a != nullptr ? a->getValue() : 0.0f;
}

bool KtInputSystem::isActionDown(uint32_t id, KtInternedName action) {
  KtMutexLock lock(m_playersLock);
  const KtInputActionMap* context = findContextLocked(id);
  const KtInputAction* a = context != nullptr ? context->findAction(action) : nullptr;
  return a != nullptr && a->isDown();
}

bool KtInputSystem::isActionPressed(uint32_t id, KtInternedName action) {
  KtMutexLock lock(m_playersLock);
  const KtInputActionMap* context = findContextLocked(id);
  const KtInputAction* a = context != nullptr ? context->findAction(action) : nullptr;
  return a != nullptr && a->isPressed();
}

bool KtInputSystem::isActionReleased(uint32_t id, KtInternedName action) {
  KtMutexLock lock(m_playersLock);
  const KtInputActionMap* context = findContextLocked(id);
  const KtInputAction* a = context != nullptr ? context->findAction(action) : nullptr;
  return a != nullptr && a->isReleased();
}

bool KtInputSystem::hasPlayer(uint32_t id) {
  KtMutexLock lock(m_playersLock);
  return findContextLocked(id) != nullptr;
}

// Takes the four readings under one lock, so they belong to the same update; separate calls could
// fall on either side of updateActions.
bool KtInputSystem::readAction(uint32_t id, const KtInternedName& action, KtInputActionReading& out) {
  KtMutexLock lock(m_playersLock);
  const KtInputActionMap* context = findContextLocked(id);
  const KtInputAction* a = context != nullptr ? context->findAction(action) : nullptr;
  // Reset before the check, so a false return leaves default readings rather than those of an
  // earlier call.
  out = KtInputActionReading{};
  if (a == nullptr) return false;
  out.pressed = a->isPressed();
  out.released = a->isReleased();
  out.down = a->isDown();
  out.value = a->getValue();
  return true;
}

// Asks the set's library for its current list and looks for this exact set. A missing library or a
// failed listing counts as not connected.
bool KtInputSystem::isControlConnected(const KtInputControlId& set) {
  KtInputLibrary* library = m_devices.findLibrary(set.library);
  if (library == nullptr) return false;
  SetList connected(m_pool);
  unbounded(connected);
  return library->enumerateControlSets(connected) == 0 && contains(connected, set);
}

// Returns 1 when the listener was added and 0 when it was already there or memory ran out. This is
// not an error code, so 0 does not mean success.
int32_t KtInputSystem::addAssignmentListener(const AssignmentListener& listener) {
  for (const AssignmentListener& l : m_assignmentListeners)
    if (l == listener) return 0;
  return m_assignmentListeners.append(listener) == 0 ? 1 : 0;
}

int32_t KtInputSystem::removeAssignmentListener(const AssignmentListener& listener) {
  for (uint32_t i = 0; i < m_assignmentListeners.count(); ++i) {
    if (m_assignmentListeners[i] != listener) continue;
    m_assignmentListeners.remove(i);
    // Stopping at the first match is enough, because addAssignmentListener does not store a
    // listener twice.
    return 1;
  }
  return 0;
}

// Unlike addAssignmentListener, this returns an error code and does not look for duplicates, so a
// listener added twice is called twice.
KtErrorCode KtInputSystem::addMapListener(const MapListener& listener) { return m_mapListeners.append(listener); }

KtErrorCode KtInputSystem::removeMapListener(const MapListener& listener) {
  return KtDelegateList::remove(m_mapListeners, listener);
}

// Reached through the device manager when a library reports a set. It changes the default player's
// context and then tells the listeners what was gained or lost.
void KtInputSystem::onConnection(int32_t connected, const KtInputControlId& set) {
  SetList before(m_pool), after(m_pool);
  unbounded(before), unbounded(after);
  {
    KtMutexLock lock(m_playersLock);
    KtInputActionMap* defaults = findContextLocked(kDefaultPlayer);
    if (defaults == nullptr) return;
    (void)defaults->collectControlSets(before);  // without memory the listeners hear less
    if (connected != 0) {
      KtMutexLock maps(m_mapsLock);
      // The default player takes the lowest-priority map for the device, where refreshPlayer takes
      // the highest. With maps of priority 1 and 5 it gets the one with 1.
      if (KtInputActionMap* lowest = chooseMapLocked(set.device, true)) {
        // The set is assigned to a copy, so the loaded map in m_maps, which other players'
        // contexts are filled from, is not changed. If the copy fails, the default context stays
        // as it was.
        KtInputActionMap copy(m_pool, &m_devices);
        if (copy.copyFrom(*lowest) == 0) {
          copy.assignControlSet(set);
          for (uint32_t a = 0; a < copy.getActionCount(); ++a) (void)defaults->addOrMerge(*copy.getAction(a), true);
          defaults->assignControlSet(set);
        }
      }
    } else {
      // Other players' contexts are not touched here; their owners learn of the loss from the
      // listener calls below.
      defaults->unassignControlSet(set);
    }
    (void)defaults->collectControlSets(after);
  }
  // Through this call KtInputDefaultAssignment learns of a new pad and gives it to a player. It
  // calls back into methods that take both locks, so they must be released first.
  tellAssignments(kDefaultPlayer, before, after);
}
