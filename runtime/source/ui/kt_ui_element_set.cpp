// Element sets: where a node and the elements drawing it for each display class meet.
#include "ui/kt_ui_element_set.h"

#include "base/core/memory/kt_pool_new.h"
#include "ui/kt_ui_node.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_resolution.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_system.h"
#include "kt_ui_router_maps.h"

// Links nodes and elements through sets keyed by element id, each with one element slot per
// resolution id. The router makes a set on first demand from either side, and both sides add to
// one use count: a node and two elements make 3. Whoever takes the count to 0 frees the set, so a
// caller must not use its set pointer after releasing its share.
KtUIElementBase* KtUIElementSet::getElement(uint32_t resolutionId, bool fallback) const {
  if (resolutionId < kSlots && m_elements[resolutionId] != nullptr) return m_elements[resolutionId];
  if (!fallback) return nullptr;
  if (m_elements[0] != nullptr) return m_elements[0];
  // Last resort after the requested slot and slot 0: asked for 2 with only slot 1 filled, this
  // gives slot 1 if the current id is 1. A negative id turns into a huge unsigned one and yields
  // null.
  const auto current = static_cast<uint32_t>(KtUIResolution::getResolutionId());
  return current < kSlots ? m_elements[current] : nullptr;
}

void KtUIElementSet::setVisible(bool visible) {
  m_visible = visible;
  for (KtUIElementBase* element : m_elements)
    if (element != nullptr) element->setShown(visible);
}

void KtUIElementSet::setAlpha(float fraction) {
  // Clamped before the cast, because converting a negative or too large float to an unsigned
  // integer is undefined.
  fraction = fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction);
  m_alpha = static_cast<uint16_t>(fraction * kOpaque);  // truncated, as the fade writes it
}

KtUIElementSet* KtUISignalRouter::findElementSet(uint32_t elementId) {
  KtUIElementSet** found = m_sets.find(elementId);
  return found != nullptr ? *found : nullptr;
}

KtUIElementSet* KtUISignalRouter::findOrMakeSet(uint32_t elementId) {
  if (KtUIElementSet* set = findElementSet(elementId)) return set;
  return ktui::makeListed(m_sets, getAllocator(), elementId, "element set", elementId);
}

KtUIElementSet* KtUISignalRouter::acquireElementSet(uint32_t elementId, KtUINodeBase* node) {
  KtUIElementSet* set = findOrMakeSet(elementId);
  if (set == nullptr) return nullptr;
  // A fresh set starts without users, so the share must be taken here for it to survive the next
  // release.
  ++set->m_useCount;
  // The first node that draws through the set owns it.
  if (node != nullptr && !node->hasFlag(KtUINodeBase::kInvisToElem) && set->m_node == nullptr) set->m_node = node;
  return set;
}

void KtUISignalRouter::releaseElementSet(uint32_t elementId) {
  KtUIElementSet* set = findElementSet(elementId);
  if (set == nullptr) return;
  --set->m_useCount;
  freeElementSetIfUnused(set);
}

KtUIElementSet* KtUISignalRouter::addElement(KtUIElementBase* element, uint32_t elementId) {
  KtUIElementSet* set = findOrMakeSet(elementId);
  if (set == nullptr) return nullptr;
  // A reference, so that the assignment below fills the set's own slot.
  KtUIElementBase*& slot = set->m_elements[element->getResolutionId()];
  // The first element of a resolution id wins; a later one is not the set's.
  if (slot == nullptr) {
    slot = element;
    ++set->m_useCount;
    element->setElementSet(set);
  }
  // Returned even when the slot was already taken; the element then has no share in the use count.
  return set;
}

void KtUISignalRouter::removeElement(KtUIElementBase* element) {
  const uint32_t elementId = element->getElementSet() != nullptr ? element->getElementSet()->getElementId() : 0;
  KtUIElementSet* set = findElementSet(elementId);
  if (set == nullptr) return;
  KtUIElementBase*& slot = set->m_elements[element->getResolutionId()];
  // Only the element that holds the slot gives up a share, so one that was turned away by
  // addElement cannot lower the count.
  if (slot == element) {
    slot = nullptr;
    --set->m_useCount;
    element->setElementSet(nullptr);
  }
  freeElementSetIfUnused(set);
}

void KtUISignalRouter::freeElementSetIfUnused(KtUIElementSet* set) {
  // The order below matters: the director and the map let go first, and the id for the erase is
  // read from the set while it still exists.
  if (set->m_useCount != 0) return;
  // The camera director must not keep a set that is gone.
  if (KtUISystem* system = m_provider->getUISystem()) system->getCameraDirector()->removeElementSet(set);
  (void)m_sets.erase(set->getElementId());
  ktPoolDelete(getAllocator(), set);
}
