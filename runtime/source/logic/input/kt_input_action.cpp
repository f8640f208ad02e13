// Actions: the bindings' combined state, control-set assignment, merging and the "Action" element.
#include "logic/input/kt_input_action.h"

#include "base/core/kt_string.h"
#include "base/xml/kt_i_xml_reader.h"
#include "logic/input/kt_input_device_manager.h"

// Combines up to kMaxBindings bindings into one named action, whose value and edges are derived
// from them on demand. The bindings are filled by parse, addBinding or merge, get a control set
// through assignControlSet, and are then refreshed by update before the getters are read. The
// getters read what the last update stored and do not touch the devices.
KtInputAction::KtInputAction(KtIAllocPool* pool, KtInternedName name) : m_name(name), m_bindings(pool) {
  (void)m_bindings.setCapacity(0, kMaxBindings);  // no buffer yet: cannot fail
}

KtErrorCode KtInputAction::addBinding(const KtInputBinding& binding) {
  // The buffer is made with the first binding, so an action without bindings holds none. The limit
  // is passed again and keeps append from growing past it.
  if (m_bindings.capacity() == 0 && m_bindings.setCapacity(1, kMaxBindings) != 0)
    return KtError::setLast(KtErr::kNoMemory);
  return m_bindings.append(binding);
}

// The largest value wins, not the sum: bindings at 0.3 and 0.8 give 0.8. With no binding the
// result is 0.
float KtInputAction::getValue() const {
  float best = 0.0f;
  for (const KtInputBinding& b : m_bindings)
    if (b.value > best) best = b.value;
  return best;
}

bool KtInputAction::isDown() const {
  for (const KtInputBinding& b : m_bindings)
    if (b.down != 0) return true;
  return false;
}

// One binding's edge is enough: pressing a second binding while the first is held reports pressed
// again. isReleased likewise reports a release while another binding is still down.
bool KtInputAction::isPressed() const {
  for (const KtInputBinding& b : m_bindings)
    if (b.pressed != 0) return true;
  return false;
}

bool KtInputAction::isReleased() const {
  for (const KtInputBinding& b : m_bindings)
    if (b.released != 0) return true;
  return false;
}

// A failing binding does not stop the others; the first error is returned. anyDown is only ever
// raised here, so the caller zeroes it beforehand.
KtErrorCode KtInputAction::update(KtInputDeviceManager* devices, uint8_t& anyDown) {
  KtErrorCode first = 0;
  for (KtInputBinding& b : m_bindings) {
    const KtErrorCode rc = b.update(devices);
    if (first == 0) first = rc;
    if (b.down != 0) anyDown = 1;
  }
  return first;
}

KtErrorCode KtInputAction::assignControlSet(const KtInputControlId& set, KtInputDeviceManager* devices) {
  if (!set.isValid()) return KtError::setLast(KtErr::kInvalid);
  if (devices == nullptr) return KtError::setLast(KtErr::kMissingObject);
  // A binding that already has a valid set keeps it, so the first set whose device knows the
  // control gets the binding.
  for (KtInputBinding& b : m_bindings)
    if (!b.controlSet.isValid() && devices->isKnownControl(set, b) != 0) b.controlSet = set;
  return 0;
}

KtErrorCode KtInputAction::unassignControlSet(const KtInputControlId& set) {
  if (!set.isValid()) return KtError::setLast(KtErr::kInvalid);
  for (KtInputBinding& b : m_bindings)
    if (b.controlSet == set) b.controlSet = KtInputControlId{};
  return 0;
}

void KtInputAction::clearControlSets() {
  for (KtInputBinding& b : m_bindings) b.controlSet = KtInputControlId{};
}

// Adds to out without clearing it and skips sets already there, so calls for several actions build
// one list without repeats.
KtErrorCode KtInputAction::collectControlSets(KtVector<KtInputControlId>& out) const {
  for (const KtInputBinding& b : m_bindings) {
    if (!b.controlSet.isValid()) continue;
    bool seen = false;
    for (const KtInputControlId& s : out) seen = seen || s == b.controlSet;
    if (!seen)
      if (KtErrorCode rc = out.append(b.controlSet); rc != 0) return rc;
  }
  return 0;
}

KtErrorCode KtInputAction::merge(const KtInputAction& other, bool overwrite) {
  KtErrorCode result = 0;
  const KtInputControlId empty;
  for (const KtInputBinding& r : other.m_bindings) {
    KtInputBinding* found = nullptr;
    for (KtInputBinding& p : m_bindings) {
      // The first match decides. A binding with the empty set matches whatever r is, so it is
      // replaced under overwrite and otherwise stands in for r.
      if (p.equals(r) || p.controlSet == empty) {
        found = &p;
        break;
      }
    }
    if (found != nullptr) {
      if (overwrite) *found = r;
      continue;
    }
    if (KtErrorCode rc = addBinding(r); rc != 0) {
      result = rc;  // past five bindings: r is dropped
      continue;
    }
    // Later duplicates go: each binding stays unless an earlier kept one equals it.
    uint32_t kept = 0;
    // Compacts in place: A, B, A leaves A, B and kept at 2. kept never passes i, so no unread
    // binding is overwritten.
    for (uint32_t i = 0; i < m_bindings.count(); ++i) {
      bool duplicate = false;
      for (uint32_t j = 0; j < kept && !duplicate; ++j) duplicate = m_bindings[j].equals(m_bindings[i]);
      if (!duplicate) m_bindings[kept++] = m_bindings[i];
    }
    while (m_bindings.count() > kept) m_bindings.remove(m_bindings.count() - 1);
  }
  return result;
}

KtErrorCode KtInputAction::parse(KtIXmlReader& reader, const KtInputControlId& templateSet) {
  removeBindings();
  KtXmlReaderNode node;
  if (KtErrorCode rc = reader.findNodeOfType(node, KtXmlReaderNode::kElement); rc != 0) return rc;
  if (KtString::compare(node.text, "Action") != 0) {
    (void)reader.leaveNode();  // closed either way; the name decides the code
    return KtErr::kInvalid;
  }
  KtInternedName name;
  bool any = false;
  KtXmlAttribute attribute;
  while (reader.nextAttribute(attribute) == 0) {
    any = true;
    if (KtString::compare(attribute.name, "actionName") == 0) name = KtInternedName::intern(attribute.value);
  }
  if (!any || !name.isValid()) {
    (void)reader.leaveNode();
    return KtErr::kBadNumber;
  }
  // Set only once the attributes are accepted; after an earlier failure the action has lost its
  // bindings but still has its old name.
  m_name = name;
  for (;;) {
    KtInputBinding binding;
    if (binding.parse(reader) != 0) break;
    // Given before the comparison, so both sides of equals carry the same set.
    binding.controlSet = templateSet;
    bool duplicate = false;
    for (const KtInputBinding& b : m_bindings) duplicate = duplicate || b.equals(binding);
    if (duplicate) continue;
    if (addBinding(binding) != 0) break;  // a sixth binding: the rest of this action is skipped
  }
  return reader.leaveNode();
}
