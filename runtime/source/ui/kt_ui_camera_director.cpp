// The UI camera director: camera sets made current, listed until their blend completes.
#include "ui/kt_ui_camera_director.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "ui/kt_ui_camera_element.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_menu_action_set.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_system.h"

namespace {
// Where the element's camera stands: its layout's translation for display 0, w 0.
KtVector4 translationOf(const KtUIElementBase& element) {
  KtMatrix4 layout;
  element.getLayoutMatrix(layout, 0);
  return {layout.col[3].x, layout.col[3].y, layout.col[3].z, 0.0f};
}

KtUICameraElement* cameraOf(KtUIElementBase* element) {
  return element != nullptr && element->isCameraElement() ? static_cast<KtUICameraElement*>(element) : nullptr;
}
} // namespace

KtUICameraDirector::KtUICameraDirector(KtIUIServices* owner) : m_owner(owner), m_active(owner->getUIPool()) {}

KtUISignalRouter* KtUICameraDirector::router() const {
  KtUISystem* system = m_owner->getUISystem();
  return system != nullptr ? system->getSignalRouter() : nullptr;
}

// An element 0 that is a camera serves every slot and the numbered ones are not looked at.
// Otherwise slot k takes element k + 1 and all of them must be cameras. On false, out may be
// partly filled and must not be used.
bool KtUICameraDirector::findServing(const KtUIElementSet& set, Serving& out) {
  out = Serving{};
  if (KtUICameraElement* generic = cameraOf(set.getElement(0, false))) {
    out.generic = true;
    for (KtUICameraElement*& slot : out.slots) slot = generic;
    return true;
  }
  for (uint32_t k = 0; k < kSlots; ++k) {
    out.slots[k] = cameraOf(set.getElement(k + 1, false));
    if (out.slots[k] == nullptr) return false;
  }
  return true;
}

// Goes over the element set's own slots, element 0 included, so it undoes both the generic and the
// per-slot way of switching on.
void KtUICameraDirector::switchOff(KtUIElementSet& set) {
  for (uint32_t id = 0; id < KtUIElementSet::kSlots; ++id)
    if (KtUIElementBase* element = set.getElement(id, false)) element->setActive(false);
}

// Sends what is stored for the slot, so callers write position, field of view or target first. The
// look-at pairs the position from the last activate with the target from the last setTarget,
// whichever came later.
void KtUICameraDirector::tellSlot(uint32_t slot) {
  if (m_listener == nullptr) return;
  m_listener->setFov(slot, m_fovs[slot]);
  m_listener->setPosition(slot, m_positions[slot]);
  m_listener->setLookAt(slot, m_positions[slot], m_targets[slot]);
}

// Makes the set's cameras current and lists the set with the node that is to hear "complete". A
// set already last in the list is left alone, and in that case the node passed in is not listed.
void KtUICameraDirector::activate(uint32_t elementId, KtUINodeBase* node) {
  KtUISignalRouter* sets = router();
  KtUIElementSet* set = sets != nullptr ? sets->findElementSet(elementId) : nullptr;
  if (set == nullptr) return;
  if (!m_active.isEmpty() && m_active[m_active.count() - 1].set == set) return;
  Serving serving;
  // Checked before anything changes, so a set with a missing camera leaves the list, the stored
  // values and the listener as they were.
  if (!findServing(*set, serving)) return;
  if (m_active.capacity() == 0) (void)m_active.setCapacity(kReservedEntries, KtVector<Entry>::kUnbounded);
  if (m_active.append(Entry{set, node}) != 0)
    (void)KT_FAIL(KtErr::kNoMemory, "UI camera director: no room to list camera set %u; its node hears no \"complete\"",
                  elementId);
  // Reached even when the entry could not be listed: the cameras still switch on.
  for (uint32_t k = 0; k < kSlots; ++k) {
    const KtUICameraElement& camera = *serving.slots[k];
    m_positions[k] = translationOf(camera);
    m_fovs[k] = camera.getFov();
    m_aspects[k] = camera.getAspect();
    tellSlot(k);
    if (!serving.generic) serving.slots[k]->setActive(true);
  }
  // In the generic case all slots point at one element, so it is switched on once, after the loop.
  if (serving.generic) serving.slots[0]->setActive(true);
  // Without a listener no blend is started here; the stored values remain and go out with a later
  // tellSlot.
  if (m_listener == nullptr) return;
  m_listener->startBlend(node);
  if (const KtUICameraSettings* settings = node != nullptr ? node->getCameraSettings() : nullptr) {
    m_listener->setBlendTime(settings->blendTime);
    m_listener->setBlendType(settings->blendType);
    m_listener->setWobbleFactor(settings->wobbleFactor);
    m_listener->setTweakFactor(settings->tweakFactor);
  }
}

// The old target set is switched off first, so an id that finds no set simply clears the target.
void KtUICameraDirector::setTarget(uint32_t elementId) {
  if (m_targetSet != nullptr) {
    switchOff(*m_targetSet);
    m_targetSetId = 0;
    m_targetSet = nullptr;
  }
  KtUISignalRouter* sets = router();
  KtUIElementSet* set = sets != nullptr ? sets->findElementSet(elementId) : nullptr;
  if (set == nullptr) return;
  // Recorded before the cameras are checked: a set without the needed cameras still becomes the
  // target, but the stored target positions keep their old values.
  m_targetSetId = elementId;
  m_targetSet = set;
  Serving serving;
  if (!findServing(*set, serving)) return;
  for (uint32_t k = 0; k < kSlots; ++k) {
    m_targets[k] = translationOf(*serving.slots[k]);
    tellSlot(k);
    if (!serving.generic) serving.slots[k]->setActive(true);
  }
  if (serving.generic) serving.slots[0]->setActive(true);
}

// Completes entries from the oldest up to and including the first one of this node. With A, B, C
// listed, "complete" for B's node ends A, then B, and leaves C. A node that is not listed changes
// nothing.
void KtUICameraDirector::onBlendComplete(KtUINodeBase* node) {
  static const uint32_t kComplete = KtHash::djb2("complete");
  auto listed = [this](const KtUINodeBase* n) {
    for (const Entry& entry : m_active)
      if (entry.node == n) return true;
    return false;
  };
  // The node's own handling may activate or free sets: each entry leaves the list before its
  // node hears "complete", and the walk stops once the node is no longer listed.
  while (node != nullptr && listed(node)) {
    // A copy, because the entry is used after its place in the list is gone.
    const Entry entry = m_active[0];
    m_active.remove(0);
    switchOff(*entry.set);
    if (entry.node != nullptr) {
      KtUIConnection connection;
      connection.setTarget(entry.node->getId(), kComplete);
      entry.node->handleSignal(connection, entry.node, entry.node, kComplete);
    }
    if (entry.node == node) return;
  }
}

// Has to be called while the set still exists, since its elements are switched off here.
void KtUICameraDirector::removeElementSet(KtUIElementSet* set) {
  if (set == nullptr) return;
  // A set both target and listed leaves both places: no entry may outlive its set.
  if (set == m_targetSet) {
    switchOff(*set);
    m_targetSetId = 0;
    m_targetSet = nullptr;
  }
  // Walks backwards so that a removal does not shift entries still to be visited.
  for (uint32_t i = m_active.count(); i-- > 0;) {
    if (m_active[i].set != set) continue;
    switchOff(*set);
    m_active.remove(i);
  }
}

// Drops the entries without switching their sets off. Nodes call it on shutdown, so the list keeps
// no pointer to them.
void KtUICameraDirector::forgetNode(const KtUINodeBase* node) {
  for (uint32_t i = m_active.count(); i-- > 0;)
    if (m_active[i].node == node) m_active.remove(i);
}

// Calls neither sets nor nodes: cameras that are on stay on, and no "complete" is sent.
void KtUICameraDirector::clear() {
  m_active.clear();
  m_targetSetId = 0;
  m_targetSet = nullptr;
}

// Null is allowed and stops all notices. A new listener is not sent the stored slots here; it
// hears them at the next activate or setTarget.
void KtUICameraDirector::setListener(KtIUICameraListener* listener) {
  m_listener = listener;
  if (listener != nullptr) listener->attachDirector(this);
}

void KtUICameraDirector::handOverInput(const KtUIFrameRecord& frame) {
  if (m_listener == nullptr || frame.actions == nullptr) return;
  const float* axes = frame.actions->getThumbAxes();
  m_listener->setThumbAxes(KtVector4{axes[0], axes[1], axes[2], axes[3]});
  m_listener->setZoom(frame.actions->getZoom());
}
