// The UI node base: loading, state changes with their notifications, focus and navigation.
#include "ui/kt_ui_node_base.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_value_type.h"
#include "ui/kt_ui_attribute_block.h"
#include "ui/kt_ui_data_binding.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_factory_registry.h"
#include "ui/kt_ui_menu_action_set.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_system.h"

namespace {
// Signal and pin names the base reacts to or emits, hashed once.
struct Names {
  uint32_t focus = KtHash::djb2("focus");
  uint32_t focusFirstAvailable = KtHash::djb2("focusFirstAvailable");
  uint32_t unfocus = KtHash::djb2("unfocus");
  uint32_t enable = KtHash::djb2("enable");
  uint32_t disable = KtHash::djb2("disable");
  uint32_t parentEnable = KtHash::djb2("parentEnable");
  uint32_t parentDisable = KtHash::djb2("parentDisable");
  uint32_t show = KtHash::djb2("show");
  uint32_t hide = KtHash::djb2("hide");
  uint32_t parentShow = KtHash::djb2("parentShow");
  uint32_t parentHide = KtHash::djb2("parentHide");
  uint32_t highlight = KtHash::djb2("highlight");
  uint32_t unhighlight = KtHash::djb2("unhighlight");
  uint32_t autoHighlight = KtHash::djb2("autoHighlight");
  uint32_t autoUnhighlight = KtHash::djb2("autoUnhighlight");
  uint32_t navUp = KtHash::djb2("nav_up");
  uint32_t navDown = KtHash::djb2("nav_down");
  uint32_t enabled = KtHash::djb2("enabled");
  uint32_t disabled = KtHash::djb2("disabled");
  uint32_t shown = KtHash::djb2("shown");
  uint32_t hidden = KtHash::djb2("hidden");
  uint32_t highlighted = KtHash::djb2("highlighted");
  uint32_t unhighlighted = KtHash::djb2("unhighlighted");
  uint32_t focused = KtHash::djb2("focused");
  uint32_t unfocused = KtHash::djb2("unfocused");
};
// The hashes are computed at the first call, so they do not depend on the order in which static
// objects of other files are set up.
const Names& names() {
  static const Names kNames;
  return kNames;
}

struct FlagKey {
  const char* key;
  uint32_t flag;
};
// Split from kLookKeys because loadProperties reads these flags before it acquires the element set
// and the others after it.
constexpr FlagKey kStateKeys[] = {{"autoNavigation", KtUINodeBase::kAutoNavigation},
                                  {"enabled", KtUINodeBase::kEnabled},
                                  {"visible", KtUINodeBase::kVisible},
                                  {"focusable", KtUINodeBase::kFocusable},
                                  {"consumeInput", KtUINodeBase::kConsumeInput},
                                  {"invisToElem", KtUINodeBase::kInvisToElem}};
constexpr FlagKey kLookKeys[] = {{"highlightable", KtUINodeBase::kHighlightable},
                                 {"autoHLOnFocus", KtUINodeBase::kAutoHLOnFocus},
                                 {"autoHLChildren", KtUINodeBase::kAutoHLChildren},
                                 {"allowAutoHL", KtUINodeBase::kAllowAutoHL},
                                 {"InputOnActPrt", KtUINodeBase::kInputOnActPrt},
                                 {"debugRender", KtUINodeBase::kDebugRender},
                                 {"forceUpdate", KtUINodeBase::kForceUpdate}};
KtVector4 vec4Of(const float (&v)[4]) { return {v[0], v[1], v[2], v[3]}; }

// A light-rig block counts only when it gives one of its three vectors.
void loadLightRig(KtUISystem& system, const KtUINodeRecord& block, uint32_t camera, uint8_t overlay) {
  float position[4] = {0, 0, 0, 1}, rotation[4] = {0, 0, 0, 0}, ambient[4] = {0, 0, 0, 1};
  bool absolute = false;
  int given = 0;
  // The three reads are separate statements so that one missing vector does not stop the next from
  // being read.
  given += block.readVec4("position", position) == 0 ? 1 : 0;
  given += block.readVec4("rotation", rotation) == 0 ? 1 : 0;
  given += block.readVec4("ambientColour", ambient) == 0 ? 1 : 0;
  (void)block.readBool("absolutevalues", absolute);
  if (given == 0) return;
  // The fourth component carries the mode, 0 for absolute and 1 for relative, and replaces
  // whatever the record gave there. The ambient colour keeps its own.
  position[3] = rotation[3] = absolute ? 0.0f : 1.0f;
  system.setLightRig(camera, overlay, vec4Of(position), vec4Of(rotation), vec4Of(ambient));
}

// A light block always reaches the system; its mask says which vectors it gave.
void loadLight(KtUISystem& system, const KtUINodeRecord& block, uint32_t camera, uint8_t overlay, uint32_t index) {
  // The position in this list is also the bit in the mask: a block that gives only position and
  // colour yields 1 + 4 = 5.
  static const char* const kKeys[5] = {"position", "direction", "colour", "attenuation", "cone"};
  float v[5][4] = {};
  uint32_t mask = 0;
  for (uint32_t k = 0; k < 5; ++k)
    if (block.readVec4(kKeys[k], v[k]) == 0) mask |= 1u << k;
  bool absolute = false;
  (void)block.readBool("absolutevalues", absolute);
  // a cone without a third component would light nothing
  if (v[4][2] == 0.0f) v[4][2] = 1.0f;
  v[0][3] = v[1][3] = absolute ? 0.0f : 1.0f;
  // Direction is passed before position here, the reverse of the order in kKeys.
  system.setLight(camera, overlay, index, mask, vec4Of(v[1]), vec4Of(v[0]), vec4Of(v[2]), vec4Of(v[3]), vec4Of(v[4]));
}
} // namespace

KtUIElementBase* KtUINodeBase::s_focusRequest = nullptr;

KtUINodeBase::~KtUINodeBase() {
  // Without a shutdown the binding may be gone with its registry: only the block is returned.
  if (m_dataRef != nullptr) ktPoolDelete(m_provider->getUIPool(), m_dataRef);
  if (m_router != nullptr) m_router->unregisterNode(this);
}

bool KtUINodeBase::getDebugText(char*, uint32_t, const char*) const { return false; }

bool KtUINodeBase::getText(KtSharedString&) const { return false; }

void KtUINodeBase::clearContent() {
  for (uint32_t i = 0; i < getChildCount(); ++i) getChild(i)->clearContent();
}

// Elements refresh their own texts once the element classes draw them.
void KtUINodeBase::refreshText() {
  for (uint32_t i = 0; i < getChildCount(); ++i) getChild(i)->refreshText();
}

// Has to come before loadProperties, which takes the element set, commands and events from the
// router and hands the data registry to the data reference.
void KtUINodeBase::init(KtUISignalRouter* router, KtUINodeFactoryRegistry* factories, KtUIDataRegistry* data) {
  m_router = router;
  m_factories = factories;
  m_data = data;
}

KtUIElementBase* KtUINodeBase::getElement(uint32_t resolutionId) const {
  return m_elementSet != nullptr ? m_elementSet->getElement(resolutionId, true) : nullptr;
}

KtUIDataBinding* KtUINodeBase::getDataBinding() const { return m_dataRef != nullptr ? m_dataRef->binding : nullptr; }

// A record without a "property" block is normal and counts as success. An existing reference block
// is loaded again instead of being allocated twice.
KtErrorCode KtUINodeBase::loadDataRef(const KtUINodeRecord& record) {
  KtUINodeRecord property;
  if (record.openRecord("property", property) != 0) return 0;
  if (m_dataRef == nullptr) {
    m_dataRef = ktPoolNew<KtUINodeDataRef>(m_provider->getUIPool());
    KT_FAIL_IF(m_dataRef == nullptr, KtErr::kNoMemory, "UI node %u: no room for its data reference", m_id);
  }
  return m_dataRef->load(property, m_data);
}

// The use is given back before the block that points to the binding is deleted. Clearing the
// pointer makes a second call harmless and leaves the destructor nothing to delete.
void KtUINodeBase::releaseDataRef() {
  if (m_dataRef == nullptr) return;
  if (m_dataRef->binding != nullptr) m_dataRef->binding->releaseUse();
  ktPoolDelete(m_provider->getUIPool(), m_dataRef);
  m_dataRef = nullptr;
}

// The marshal may hide, show, enable or disable the node from its data.
void KtUINodeBase::applyData() {
  KtUIDataBinding* binding = getDataBinding();
  if (binding == nullptr) return;
  m_dataRef->cache = 0;
  binding->refreshCache(m_dataRef->cache, m_dataRef->context);
  // The binding gets the present state to start from, so if it leaves the value alone the setter
  // sees no change and sends nothing.
  bool visible = hasFlag(kVisible);
  binding->applyVisible(m_dataRef->context, visible);
  setVisible(visible);
  const bool active = isActive();
  bool enabled = active;
  binding->applyEnabled(m_dataRef->context, enabled);
  // The starting value is isActive, not the node's own flag. Calling the setter only on a
  // different answer keeps that combined state from being written into kEnabled.
  if (enabled != active) setEnabled(enabled);
}

// A record of another type is refused before any member changes. The flags are set as plain bits
// here, without signals, and onLoaded announces them later.
KtErrorCode KtUINodeBase::loadProperties(const KtUINodeRecord& record) {
  KT_FAIL_IF(record.typeCode != getTypeCode(), KtErr::kIoError, "UI node: record of type 0x%08x for a 0x%08x node",
             record.typeCode, getTypeCode());
  uint32_t instance = 0;
  if (record.readU32("id", m_id) != 0) m_id = 0;
  if (record.readU32("nameId", m_nameId) != 0) m_nameId = 0;
  (void)record.readU32("instanceNumber", instance);
  // Keeps the low eight bits, so 300 would be stored as 44.
  m_instanceNumber = static_cast<uint8_t>(instance);
  auto readFlags = [&](const auto& keys) {
    for (const FlagKey& key : keys) {
      // Starts from the present flag, so an absent key leaves the default as it was.
      bool on = hasFlag(key.flag);
      if (record.readBool(key.key, on) == 0) setFlag(key.flag, on);
    }
  };
  readFlags(kStateKeys);
  // The set is acquired once. Its id is kept in m_elementId because shutdown releases the set by
  // that id.
  if (record.readU32("elementId", m_elementId) == 0 && m_router != nullptr && m_elementSet == nullptr)
    m_elementSet = m_router->acquireElementSet(m_elementId, this);
  readFlags(kLookKeys);
  if (m_router != nullptr) {
    (void)m_router->loadCommands(record, m_commands);
    (void)m_router->loadEvents(record, m_events);
  }
  if (KtErrorCode code = loadDataRef(record)) return code;
  // Comes after elementId has been read, which serves as the camera id when the record names none.
  loadLights(record);
  // Only the node the set reports as its own sets the starting visibility. Another node holding
  // the same set leaves it alone.
  if (!hasFlag(kInvisToElem) && m_elementSet != nullptr && m_elementSet->getNode() == this)
    m_elementSet->setVisible(isShown());
  return 0;
}

KtErrorCode KtUINodeBase::onLoaded() {
  // Children come first, so they have announced their own states before this node's changes reach
  // them as parent signals.
  for (uint32_t i = 0; i < getChildCount(); ++i) (void)getChild(i)->onLoaded();
  // Loaded states arrive as plain bits: run the setters so that the notifications go out.
  if (!hasFlag(kVisible)) {
    // The setter returns early when nothing changes, so the bit is first put back to true and then
    // really switched off.
    setFlag(kVisible, true);
    setVisible(false);
  }
  if (!hasFlag(kEnabled)) {
    setFlag(kEnabled, true);
    setEnabled(false);
  }
  // update skips hidden branches, so each ancestor needs the flag for the call to get down here.
  // The climb can stop at a marked ancestor, because that one passes the flag on itself in its own
  // onLoaded, or was marked by a climb that went on above it.
  if (hasFlag(kForceUpdate))
    for (KtUINodeBase* at = m_parent; at != nullptr && !at->hasFlag(kForceUpdate); at = at->m_parent)
      at->setFlag(kForceUpdate, true);
  // Follows the children's onLoaded, so canFocus is asked after their loaded states are in force.
  if (hasFlag(kAutoNavigation) && getChildCount() >= 2) buildNavigationChain();
  return 0;
}

// Links each child that can take focus with the next such child. With A, B and C, where B cannot,
// A's nav_down leads to C and C's nav_up leads back to A. The ends are not joined. Needs the
// router given to init.
void KtUINodeBase::buildNavigationChain() {
  const uint32_t count = getChildCount();
  uint32_t first = 0;
  while (first < count && !getChild(first)->canFocus()) ++first;
  if (first == count) return;
  static const KtHashedName kNavDown("nav_down"), kNavUp("nav_up"), kFocus("focus");
  // An open chain in child order, built once from the children that could focus then.
  uint32_t current = first;
  for (uint32_t next = current + 1; next < count; ++next) {
    if (!getChild(next)->canFocus()) continue;
    (void)m_router->connect(getChild(current), kNavDown, getChild(next), kFocus);
    (void)m_router->connect(getChild(next), kNavUp, getChild(current), kFocus);
    current = next;
  }
}

// Turns an incoming pin into a state change. A pin not listed here changes nothing, but
// handleSignal still relays it.
void KtUINodeBase::reactToPin(uint32_t pin, uint32_t cause) {
  const Names& n = names();
  if (pin == n.focus) {
    // A focus that arrives through up or down navigation can be passed on when this node cannot
    // take it. Any other cause asks for focus on this node alone.
    if (cause == n.navUp || cause == n.navDown)
      navigate(cause);
    else
      setFocused(true);
  } else if (pin == n.focusFirstAvailable) {
    focusFirstAvailable();
  } else if (pin == n.unfocus) {
    setFocused(false);
  } else if (pin == n.enable || pin == n.disable) {
    // Focus goes first, so the unfocused signal is sent before the disabled one.
    if (pin == n.disable) setFocused(false);
    setEnabled(pin == n.enable);
  } else if (pin == n.parentEnable || pin == n.parentDisable) {
    setParentEnabled(pin == n.parentEnable);
  } else if (pin == n.show || pin == n.hide) {
    setVisible(pin == n.show);
  } else if (pin == n.parentShow || pin == n.parentHide) {
    setParentVisible(pin == n.parentShow);
  } else if (pin == n.highlight || pin == n.unhighlight) {
    setHighlighted(pin == n.highlight);
  } else if (pin == n.autoHighlight || pin == n.autoUnhighlight) {
    if (!hasFlag(kAllowAutoHL)) setHighlighted(pin == n.autoHighlight);
  }
}

// The node's own state changes first, so the commands and events relayed afterwards run against
// the new state.
void KtUINodeBase::handleSignal(const KtUIConnection& connection, KtUINodeBase*, KtUINodeBase* source, uint32_t cause) {
  const uint32_t pin = connection.toPin;
  reactToPin(pin, cause);
  // Relays through at most one command and one event entry of the pin.
  if (m_commands != nullptr)
    if (KtUISignalEntry* entry = m_commands->find(pin)) entry->deliver(this, source);
  if (m_events != nullptr)
    if (KtUISignalEntry* entry = m_events->find(pin)) entry->deliver(this, source);
}

// Calls the children directly instead of going through the router. Each child's setter notifies
// its own children in turn, which carries a parent state down the tree.
void KtUINodeBase::notifyChildren(uint32_t pin, uint32_t cause) {
  for (uint32_t i = 0; i < getChildCount(); ++i) {
    KtUINodeBase* child = getChild(i);
    KtUIConnection connection;
    connection.setTarget(child->getId(), pin);
    child->handleSignal(connection, this, this, cause);
  }
}

void KtUINodeBase::emit(uint32_t hash) {
  if (m_router != nullptr) (void)m_router->emit(this, hash);
}

void KtUINodeBase::emit(const char* signal) { emit(KtHash::djb2(signal)); }

// Writes the value into the attributes of the event's connections and then emits, so that it
// travels with the signal. The write is permanent: the value stays in the connection until the
// next one replaces it.
void KtUINodeBase::emitWithData(uint32_t hash, const char* attribute, uint32_t value) {
  KtUISignalEntry* entry = m_events != nullptr ? m_events->find(hash) : nullptr;
  if (entry != nullptr) {
    const uint32_t key = KtHash::djb2(attribute);
    static const uint32_t kU32 = KtUIAttributeBlock::kindOf(ktValueTypeCode("ui32"));
    for (KtUIConnection* connection : entry->connections()) {
      uint8_t* found = KtUIAttributeBlock::find(connection->attributes, key);
      // The kind must match before four bytes are written over the entry. A missing or differently
      // typed attribute sets the last error, yet the signal still goes out.
      if (found != nullptr && KtUIAttributeBlock::kindOfEntry(found) == kU32)
        KtUIAttributeBlock::write(found, &value);
      else
        (void)KtError::setLast(KtErr::kInvalid);
    }
  }
  emit(hash);
}

void KtUINodeBase::setEnabled(bool on) { changeEnabled(kEnabled, on); }

void KtUINodeBase::setParentEnabled(bool on) { changeEnabled(kParentEnabled, on); }

// Own and inherited halves announce alike: enabling speaks before the children hear it,
// disabling after.
void KtUINodeBase::changeEnabled(uint32_t flag, bool on) {
  // Without this test a repeated call would send the signals again through the whole subtree.
  if (hasFlag(flag) == on) return;
  setFlag(flag, on);
  const Names& n = names();
  if (on) {
    emit(n.enabled);
    notifyChildren(n.parentEnable, n.enabled);
  } else {
    notifyChildren(n.parentDisable, n.disabled);
    emit(n.disabled);
  }
}

void KtUINodeBase::pushShownToElements() {
  // A node invisible to elements never drives their visibility.
  if (m_elementSet != nullptr && !hasFlag(kInvisToElem)) m_elementSet->setVisible(isShown());
}

void KtUINodeBase::setVisible(bool on) {
  if (hasFlag(kVisible) == on) return;
  setFlag(kVisible, on);
  const Names& n = names();
  if (on) {
    emit(n.shown);
    // Under a hidden parent the children stay hidden, so they are not told now. setParentVisible
    // tells them once the parent appears.
    if (hasFlag(kParentVisible)) notifyChildren(n.parentShow, n.shown);
  } else {
    notifyChildren(n.parentHide, n.hidden);
    emit(n.hidden);
  }
  // Comes last because isShown must see the new flag.
  pushShownToElements();
}

void KtUINodeBase::setParentVisible(bool on) {
  if (hasFlag(kParentVisible) == on) return;
  setFlag(kParentVisible, on);
  const Names& n = names();
  if (!on) {
    notifyChildren(n.parentHide, n.hidden);
    // When the parent appears but this node is itself hidden, neither signal nor notification is
    // sent, since nothing becomes visible.
    emit(n.hidden);
  } else if (hasFlag(kVisible)) {
    emit(n.shown);
    notifyChildren(n.parentShow, n.shown);
  }
  pushShownToElements();
}

void KtUINodeBase::setHighlighted(bool on) {
  // Switching on twice is ignored, while switching off sends its signal each time, even if the
  // node was not highlighted.
  if (on && isHighlighted()) return;
  setFlag(kHighlighted, on);
  const Names& n = names();
  emit(on ? n.highlighted : n.unhighlighted);
  if (hasFlag(kAutoHLChildren)) notifyChildren(on ? n.highlight : n.unhighlight, on ? n.highlighted : n.unhighlighted);
}

KtUINodeBase* KtUINodeBase::firstFocusedChild() const {
  for (uint32_t i = 0; i < getChildCount(); ++i)
    if (getChild(i)->isFocused()) return getChild(i);
  return nullptr;
}

// Giving up focus is always allowed. Taking it needs a node that is active and shown, otherwise
// the call does nothing.
void KtUINodeBase::setFocused(bool on) {
  if (!on || (isActive() && isShown())) setFocusState(on);
}

// Keeps the focused nodes on one path from the root, with at most one focused child under each
// parent.
void KtUINodeBase::setFocusState(bool on) {
  const Names& n = names();
  if (on) {
    if (m_parent != nullptr) {
      KtUINodeBase* sibling = m_parent->firstFocusedChild();
      // The old sibling lets go before the parent and this node take focus, so the signals run:
      // sibling unfocused, parent focused, this node focused.
      if (sibling != nullptr && sibling != this) sibling->setFocused(false);
      m_parent->setFocused(true);
    }
    // A node that already has focus still refreshes its ancestors above, but sends no second
    // signal.
    if (!isFocused()) {
      emit(n.focused);
      if (hasFlag(kAutoHLOnFocus)) setHighlighted(true);
    }
  } else if (isFocused()) {
    // Focus is dropped from the deepest child upwards, each child before its parent.
    if (KtUINodeBase* child = firstFocusedChild()) child->setFocused(false);
    emit(n.unfocused);
    if (hasFlag(kAutoHLOnFocus)) setHighlighted(false);
  }
  // Written last, because the isFocused tests above need the old state.
  setFlag(kFocused, on);
}

// The element is stored before the focus changes, so code reacting to the change can read it. It
// stays stored even if setFocused refuses.
void KtUINodeBase::requestFocus(KtUIElementBase* element) {
  s_focusRequest = element;
  setFocused(true);
}

void KtUINodeBase::loadLights(const KtUINodeRecord& record) {
  KtUISystem* system = KtIUIServices::systemOf(m_provider);
  if (system == nullptr) return;
  uint32_t camera = 0;
  // A camera id that is absent or 0 falls back to the element id.
  if (record.readU32("rigCameraId", camera) != 0 || camera == 0) camera = m_elementId;
  static const char* const kRigs[2] = {"lightrig", "osdlightrig"};
  static const char* const kLights[2][3] = {{"light0", "light1", "light2"}, {"osdlight0", "osdlight1", "osdlight2"}};
  // The first pass reads the plain light blocks and the second the osd ones. The pass number goes
  // to the system as the overlay.
  for (uint8_t overlay = 0; overlay < 2; ++overlay) {
    KtUINodeRecord block;
    if (record.openRecord(kRigs[overlay], block) == 0) loadLightRig(*system, block, camera, overlay);
    for (uint32_t i = 0; i < 3; ++i)
      if (record.openRecord(kLights[overlay][i], block) == 0) loadLight(*system, block, camera, overlay, i);
  }
}

// The search starts at this node itself and stops before the node that has no parent, so the root
// is not tested.
KtUINodeBase* KtUINodeBase::findAncestorOfType(uint32_t typeCode) const {
  for (const KtUINodeBase* at = this; at->m_parent != nullptr; at = at->m_parent)
    if (at->getTypeCode() == typeCode) return const_cast<KtUINodeBase*>(at);
  return nullptr;
}

// Lets the children go without destroying them. A child that was since added to another node has a
// new parent link, and the test leaves that link alone.
void KtUINodeBase::detachChildren() {
  if (m_children == nullptr) return;
  for (KtUINodeBase* child : *m_children)
    if (child->m_parent == this) child->m_parent = nullptr;
  m_children->clear();
}

KtIAllocPool* KtUINodeBase::getServiceAllocator() const { return m_provider != nullptr ? m_provider->getUIPool() : nullptr; }

// Looks at direct children only. The first match wins if ids repeat, and null means none was
// found.
KtUINodeBase* KtUINodeBase::findChildByNameId(uint32_t nameId) const {
  for (uint32_t i = 0; i < getChildCount(); ++i)
    if (getChild(i)->getNameId() == nameId) return getChild(i);
  return nullptr;
}

// Tries this node, then its siblings in order starting with the next one and wrapping round. With
// four children and this one at index 2, the order is 3, 0, 1. If none can take focus, nothing
// changes.
void KtUINodeBase::focusFirstAvailable() {
  if (isActive() && isShown()) {
    setFocused(true);
    return;
  }
  if (m_parent == nullptr) return;
  const uint32_t count = m_parent->getChildCount();
  uint32_t self = 0;
  while (self < count && m_parent->getChild(self) != this) ++self;
  for (uint32_t step = 1; step < count; ++step) {
    KtUINodeBase* sibling = m_parent->getChild((self + step) % count);
    if (sibling->isActive() && sibling->isShown()) {
      sibling->setFocused(true);
      return;
    }
  }
}

void KtUINodeBase::navigate(uint32_t cause) {
  // A node that already has focus neither takes the request nor passes it on.
  if (isFocused()) return;
  if (isActive() && isShown()) {
    setFocused(true);
    return;
  }
  // Passes the request on along the chain, past nodes that cannot take focus.
  if (cause == names().navUp || cause == names().navDown) emit(cause);
}

void KtUINodeBase::update(const KtUIFrameRecord& frame) {
  // Taken before applyData, which may hide the node. The children thus get one more update in the
  // frame in which it disappears, and also the first one in the frame in which it appears.
  const bool wasShown = isShown() || hasFlag(kForceUpdate);
  applyData();
  if (!hasFlag(kForceUpdate) && !wasShown && !isShown()) return;
  for (uint32_t i = 0; i < getChildCount(); ++i) getChild(i)->update(frame);
}

// Returns true when the input is used up. An inactive node lets it through, while a hidden one
// does no work but still blocks it if kConsumeInput is set.
bool KtUINodeBase::handleInput(const KtUIFrameRecord& frame) {
  if (!isActive()) return false;
  if (!isShown() && !hasFlag(kForceUpdate)) return hasFlag(kConsumeInput);
  KtUINodeBase* focused = firstFocusedChild();
  // The focused child is asked before its siblings, so it has first claim on the input.
  if (focused != nullptr && focused->handleInput(frame)) return true;
  for (uint32_t i = 0; i < getChildCount(); ++i) {
    KtUINodeBase* child = getChild(i);
    // The focused child has already been asked. A child marked kInputOnActPrt hears input outside
    // focus only while this node is focused.
    if (child == focused || (child->hasFlag(kInputOnActPrt) && !isFocused())) continue;
    if (child->handleInput(frame)) return true;
  }
  // Reached only when no child used the input, so navigation is handled by the deepest focused
  // node that has kAutoNavigation.
  if (frame.navigation != 0 && frame.actions != nullptr && hasFlag(kAutoNavigation) && isFocused()) {
    // "Menu Up" and "Menu Down" are actions 2 and 3 of the menu action table.
    if (frame.actions->getAction(2).isTriggered()) {
      emit(names().navUp);
      return true;
    }
    if (frame.actions->getAction(3).isTriggered()) {
      emit(names().navDown);
      return true;
    }
  }
  return hasFlag(kConsumeInput);
}

// The list is created with the first child, so leaf nodes carry none. It lives in the provider's
// pool and takes its storage from there too.
KtErrorCode KtUINodeBase::addChild(KtUINodeBase* child) {
  if (m_children == nullptr) {
    m_children = ktPoolNew<KtVector<KtUINodeBase*>>(m_provider->getUIPool(), m_provider->getUIPool());
    KT_FAIL_IF(m_children == nullptr, KtErr::kNoMemory, "UI node %u: no child list", m_id);
    (void)m_children->setCapacity(0, KtVector<KtUINodeBase*>::kUnbounded);
  }
  // The parent link is set only for a child that is really in the list.
  KT_FAIL_IF(m_children->append(child) != 0, KtErr::kNoMemory, "UI node %u: no room for child %u", m_id,
             child->getId());
  child->m_parent = this;
  return 0;
}

void KtUINodeBase::destroyChildren() {
  if (m_children == nullptr) return;
  for (KtUINodeBase* child : *m_children) {
    // A child goes back to the factory registered for its type, since that is what knows how to
    // destroy it.
    KtUINodeFactory* factory = m_factories != nullptr ? m_factories->findFactory(child->getTypeCode()) : nullptr;
    if (factory != nullptr)
      factory->destroy(child);
    else
      (void)KT_FAIL(KtErr::kNoSuchEntry, "UI node %u: no factory to destroy a 0x%08x child", m_id,
                    child->getTypeCode());
  }
  ktPoolDelete(m_provider->getUIPool(), m_children);
  m_children = nullptr;
}

// The data reference goes first, while its binding can still be released, and the children are
// shut down before their factories destroy them.
void KtUINodeBase::shutdown() {
  releaseDataRef();
  if (m_router != nullptr) {
    m_router->releaseCommands(m_commands);
    m_router->releaseEvents(m_events);
  }
  for (uint32_t i = 0; i < getChildCount(); ++i) getChild(i)->shutdown();
  destroyChildren();
  if (m_elementSet != nullptr) {
    // The set must drop its link to this node before the use is released. The router needs no test
    // here, because the set could only have come from it.
    m_elementSet->forgetNode(this);
    m_elementSet = nullptr;
    m_router->releaseElementSet(m_elementId);
  }
}

// Hands the effective mask to the element in each slot and then down the tree. A child shows only
// where both its own mask and its parent's effective mask allow it.
void KtUINodeBase::pushDisplayMask() {
  if (m_elementSet != nullptr)
    for (uint32_t id = 0; id < KtUIElementSet::kSlots; ++id)
      if (KtUIElementBase* element = m_elementSet->getElement(id, true))
        element->setDisplayMask(m_effectiveDisplayMask);
  for (uint32_t i = 0; i < getChildCount(); ++i) {
    KtUINodeBase* child = getChild(i);
    // A child with mask 0x3F under a parent with 0x07 gets 0x07. Its own m_displayMask stays 0x3F,
    // so it widens again when the parent does.
    child->m_effectiveDisplayMask = uint8_t(child->m_displayMask & m_effectiveDisplayMask);
    child->pushDisplayMask();
  }
}

void KtUINodeBase::setDisplayMask(uint8_t mask) {
  m_displayMask = mask;
  // The parent's effective mask must be up to date by now. Without a parent the node's own mask
  // counts unchanged.
  m_effectiveDisplayMask = m_parent != nullptr ? uint8_t(mask & m_parent->m_effectiveDisplayMask) : mask;
  pushDisplayMask();
}
