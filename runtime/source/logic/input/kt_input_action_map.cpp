// Action maps and contexts: actions ordered by name, deep copies, the per-frame update and the
// "ActionMap" element.
#include "logic/input/kt_input_action_map.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/xml/kt_i_xml_reader.h"

// Keeps a map's actions sorted by name, each a copy allocated from m_pool and owned by the map.
// The sorting is what findAction relies on, so additions go through addOrMerge, or through
// insertCopy with a position that keeps the order. parse fills the map from XML, the control-set
// calls tie its bindings to devices, and update refreshes the actions and gathers m_anyDown.
KtInputActionMap::KtInputActionMap(KtIAllocPool* pool, KtInputDeviceManager* devices)
    : m_pool(pool), m_devices(devices), m_actions(pool) {
  (void)m_actions.setCapacity(0, KtVector<KtInputAction*>::kUnbounded);  // no buffer yet: cannot fail
}

KtInputActionMap::~KtInputActionMap() { clear(); }

void KtInputActionMap::clear() {
  for (KtInputAction* action : m_actions) ktPoolDelete(m_pool, action);
  // The list is emptied right after the deletes, so no deleted action stays reachable. Old device
  // names remain in the array, but a count of 0 hides them.
  m_actions.clear();
  m_name = KtInternedName();
  m_deviceNameCount = 0;
  m_priority = 0;
}

// other has to be a different map, since clear runs first. If a copy fails, the actions copied so
// far stay, while the name, devices and priority are left cleared.
KtErrorCode KtInputActionMap::copyFrom(const KtInputActionMap& other) {
  clear();
  for (const KtInputAction* action : other.m_actions)
    if (KtErrorCode rc = insertCopy(*action, m_actions.count()); rc != 0) return rc;
  m_name = other.m_name;
  for (uint32_t i = 0; i < other.m_deviceNameCount; ++i) m_deviceNames[i] = other.m_deviceNames[i];
  m_deviceNameCount = other.m_deviceNameCount;
  m_priority = other.m_priority;
  return 0;
}

bool KtInputActionMap::servesDevice(KtInternedName device) const {
  for (uint32_t i = 0; i < m_deviceNameCount; ++i)
    if (m_deviceNames[i] == device) return true;
  return false;
}

void KtInputActionMap::addDeviceName(KtInternedName device) {
  // Names beyond kMaxDeviceNames are dropped without an error.
  if (m_deviceNameCount < kMaxDeviceNames) m_deviceNames[m_deviceNameCount++] = device;
}

// Binary search for the first action not less than name. With four actions and the wanted one at
// 2, mid 2 sets high to 2, then mid 0 + 2 over 2 is 1 and sets low to 2, which ends the loop. A
// name past the last one leaves low at count, hence the check before the access.
KtInputAction* KtInputActionMap::findAction(KtInternedName name) const {
  uint32_t low = 0;
  uint32_t high = m_actions.count();
  while (low < high) {
    const uint32_t mid = (low + high) / 2;
    if (m_actions[mid]->getName() < name) low = mid + 1;
    else high = mid;
  }
  return low < m_actions.count() && m_actions[low]->getName() == name ? m_actions[low] : nullptr;
}

// The copy belongs to this method until insert succeeds, so both failure paths delete it. The
// caller answers for at being the sorted position.
KtErrorCode KtInputActionMap::insertCopy(const KtInputAction& action, uint32_t at) {
  auto* copy = ktPoolNew<KtInputAction>(m_pool, m_pool, action.getName());
  if (copy == nullptr) return KtError::setLast(KtErr::kNoMemory);
  for (uint32_t i = 0; i < action.getBindingCount(); ++i) {
    if (KtErrorCode rc = copy->addBinding(action.getBinding(i)); rc != 0) {
      ktPoolDelete(m_pool, copy);
      return rc;
    }
  }
  if (KtErrorCode rc = m_actions.insert(at, copy); rc != 0) {
    ktPoolDelete(m_pool, copy);
    return rc;
  }
  return 0;
}

// An action already present is merged, and a merge that finds no room returns its error although
// the other bindings were taken.
KtErrorCode KtInputActionMap::addOrMerge(const KtInputAction& action, bool overwrite) {
  if (KtInputAction* existing = findAction(action.getName())) return existing->merge(action, overwrite);
  uint32_t at = 0;
  while (at < m_actions.count() && m_actions[at]->getName() < action.getName()) ++at;
  return insertCopy(action, at);
}

void KtInputActionMap::removeAllBindings() {
  for (KtInputAction* action : m_actions) action->removeBindings();
}

KtErrorCode KtInputActionMap::update() {
  KtErrorCode first = 0;
  // Reset each time because the actions only raise it.
  m_anyDown = 0;
  for (KtInputAction* action : m_actions) {
    const KtErrorCode rc = action->update(m_devices, m_anyDown);
    if (first == 0) first = rc;
  }
  return first;
}

void KtInputActionMap::assignControlSet(const KtInputControlId& set) {
  // An invalid set or a missing device manager leaves every binding as it is.
  for (KtInputAction* action : m_actions) (void)action->assignControlSet(set, m_devices);
}

void KtInputActionMap::unassignControlSet(const KtInputControlId& set) {
  for (KtInputAction* action : m_actions) (void)action->unassignControlSet(set);  // invalid: nothing to do
}

KtErrorCode KtInputActionMap::collectControlSets(KtVector<KtInputControlId>& out) const {
  for (const KtInputAction* action : m_actions)
    if (KtErrorCode rc = action->collectControlSets(out); rc != 0) return rc;
  return 0;
}

KtErrorCode KtInputActionMap::parse(KtIXmlReader& reader) {
  clear();
  KtXmlReaderNode node;
  if (KtErrorCode rc = reader.findNodeOfType(node, KtXmlReaderNode::kElement); rc != 0) return rc;
  if (KtString::compare(node.text, "ActionMap") != 0) {
    (void)reader.leaveNode();  // closed either way; the name decides the code
    return KtErr::kInvalid;
  }
  KtInternedName name;
  bool any = false;
  bool priorityOk = false;
  KtXmlAttribute attribute;
  while (reader.nextAttribute(attribute) == 0) {
    any = true;
    // The first ten characters decide, so deviceName, deviceName1 and deviceName2 each add a
    // device, in document order.
    if (KtString::compare(attribute.name, "actionMapName") == 0) name = KtInternedName::intern(attribute.value);
    else if (KtString::compareN(attribute.name, "deviceName", 10) == 0) addDeviceName(KtInternedName::intern(attribute.value));
    // A value the attribute reader refuses ("x") leaves the map without a priority; "-5" reads as 0.
    else if (KtString::compare(attribute.name, "priority") == 0) priorityOk = attribute.getUInt32(m_priority) == 0;
  }
  if (!any || !name.isValid() || !priorityOk || m_deviceNameCount == 0) {
    // Device names and priority were written straight into the map while reading, so a refused
    // element has to be wiped again.
    clear();
    (void)reader.leaveNode();
    return KtErr::kBadNumber;
  }
  m_name = name;
  // The first device named becomes the device of the template set that the parsed bindings start
  // with.
  const KtInputControlId templateSet{KtInternedName(), m_deviceNames[0], 0};
  for (;;) {
    KtInputAction action(m_pool, KtInternedName());
    // Running out of elements and an action that cannot be read both end the loop; the actions
    // added before stay in the map.
    if (action.parse(reader, templateSet) != 0) break;
    // A new name is inserted; a known one gains the new bindings.
    if (addOrMerge(action, false) != 0) break;
  }
  return reader.leaveNode();
}
