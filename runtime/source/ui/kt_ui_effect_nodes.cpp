// The centre, group, fade, sound and animation nodes.
#include "ui/kt_ui_effect_nodes.h"

#include "base/text/kt_hash.h"
#include "ui/kt_ui_attribute_block.h"
#include "ui/kt_ui_camera_element.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_system.h"

#include <cstring>

namespace {
// Pin and attribute names are kept as djb2 hashes, so a signal's toPin is matched by comparing
// integers instead of strings. The spelling is part of the contract: one changed letter gives
// another hash, and the handlers below would then ignore the signal.
struct EffectNames {
  uint32_t trigger = KtHash::djb2("trigger");
  uint32_t enable = KtHash::djb2("enable");
  uint32_t disable = KtHash::djb2("disable");
  uint32_t fadeUp = KtHash::djb2("fadeUp");
  uint32_t fadeDown = KtHash::djb2("fadeDown");
  uint32_t fadedUp = KtHash::djb2("fadedUp");
  uint32_t fadedDown = KtHash::djb2("fadedDown");
  uint32_t triggerSoundEvent = KtHash::djb2("triggerSoundEvent");
  uint32_t soundEventId = KtHash::djb2("soundEventId");
  uint32_t startSequence = KtHash::djb2("startSequence");
  uint32_t sequenceId = KtHash::djb2("sequenceId");
};
// The names are hashed on the first call and kept for the life of the program, so handling a
// signal costs no further hashing.
const EffectNames& effectNames() {
  static const EffectNames kNames;
  return kNames;
}

KtUISystem* systemOf(const KtUINodeBase& node) {
  return node.getServices() != nullptr ? node.getServices()->getUISystem() : nullptr;
}

// The static cast is valid only because the type key is compared first. A missing element 0, or
// one of another type, gives null, and both callers take that as nothing to do.
KtUICentreElement* centreElementOf(const KtUINodeBase& node) {
  KtUIElementBase* element = node.getElement(0);
  return element != nullptr && element->getTypeKey() == KtUICentreElement::kTypeKey
             ? static_cast<KtUICentreElement*>(element)
             : nullptr;
}
} // namespace

// ---- centre ----

KtErrorCode KtUICentre::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUINodeBase::loadProperties(record)) return code;
  bool enabled = false;
  // Read into a local, so a record without the property leaves m_enabled as it was.
  if (record.readBool("enabled", enabled) == 0) m_enabled = enabled ? 1 : 0;
  return 0;
}

void KtUICentre::update(const KtUIFrameRecord& frame) {
  KtUINodeBase::update(frame);
  KtUICentreElement* element = centreElementOf(*this);
  // Carries the wanted state to the element. The comparison keeps setEnabled from being called on
  // frames where nothing changed.
  if (element != nullptr && element->isEnabled() != (m_enabled != 0)) element->setEnabled(m_enabled != 0);
}

// A trigger reaches the element at once, while enable and disable only change m_enabled and take
// effect at the next update. Without a centre element the signal is dropped whole, m_enabled
// included.
void KtUICentre::handleSignal(const KtUIConnection& connection, KtUINodeBase*, KtUINodeBase*, uint32_t) {
  KtUICentreElement* element = centreElementOf(*this);
  if (element == nullptr) return;
  const EffectNames& n = effectNames();
  if (connection.toPin == n.trigger) element->trigger();
  else if (connection.toPin == n.enable) m_enabled = 1;
  else if (connection.toPin == n.disable) m_enabled = 0;
}

// ---- group ----

KtErrorCode KtUIGroup::loadProperties(const KtUINodeRecord& record) {
  // The code is held back rather than returned at once, so m_layout gets a defined value even when
  // the base load fails.
  const KtErrorCode code = KtUIControl::loadProperties(record);
  char layout[256] = {};
  // The value for both an absent property and a text that matches neither name below.
  m_layout = 2;
  if (record.readText("layout", layout, sizeof(layout)) == 0) {
    if (std::strcmp(layout, "any") == 0) m_layout = 0;
    else if (std::strcmp(layout, "single_line") == 0) m_layout = 1;
  }
  return code;
}

// ---- fade ----

// The fade writes its set's alpha without claiming the set or driving its visibility.
KtUIFade::KtUIFade(KtIUIServices* provider) : KtUIControl(provider, kTypeCode) { setFlag(kInvisToElem, true); }

KtErrorCode KtUIFade::loadProperties(const KtUINodeRecord& record) {
  const KtErrorCode code = KtUIControl::loadProperties(record);
  char name[256] = {};
  m_overrideId = record.readText("override", name, sizeof(name)) == 0 ? KtHash::djb2(name) : KtHash::djb2("");
  (void)record.readFloat("fadeTime", m_fadeTime);  // absent: 0
  // Elapsed time equal to the fade time is the resting state, so a freshly loaded fade stays still
  // until a signal arrives.
  m_elapsed = m_fadeTime;
  return code;
}

// With a fade time of 2 and 0.5 elapsed, this gives 0.25 when fading up and 0.75 when fading down.
// It divides by m_fadeTime, so callers must have ruled out a zero time.
float KtUIFade::visibleFraction() const {
  const float done = m_elapsed / m_fadeTime;
  return m_fadedUp != 0 ? done : 1.0f - done;
}

void KtUIFade::apply(float visible) {
  // The override record is looked up by hash on each write and no pointer to it is kept. Without a
  // record, only the element set's alpha is written.
  if (KtUISystem* system = systemOf(*this))
    if (KtUIElementOverride* record = system->getOverrides().findOverride(m_overrideId)) {
      record->flags |= KtUIElementOverride::kAlpha;
      record->alpha = visible;
    }
  if (getElementSet() != nullptr) getElementSet()->setAlpha(visible);
}

void KtUIFade::finish() {
  // Update tests for rest by exact equality, so an overshoot such as 1.03 of 1.0 has to be pulled
  // back or the fade would go on running.
  m_elapsed = m_fadeTime;
  emit(m_fadedUp != 0 ? effectNames().fadedUp : effectNames().fadedDown);
  apply(m_fadedUp != 0 ? 1.0f : 0.0f);
}

void KtUIFade::update(const KtUIFrameRecord& frame) {
  KtUIControl::update(frame);
  if (!KtUISystem::allowFading || m_elapsed == m_fadeTime) return;
  m_elapsed += frame.frameTime;
  if (m_elapsed >= m_fadeTime) {
    finish();
    return;
  }
  apply(visibleFraction());
}

void KtUIFade::handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                            uint32_t cause) {
  KtUIControl::handleSignal(connection, sender, source, cause);
  const EffectNames& n = effectNames();
  const bool up = connection.toPin == n.fadeUp;
  if (!up && connection.toPin != n.fadeDown) return;
  // A fade already running the same way goes on undisturbed.
  if ((m_fadedUp != 0) == up && m_elapsed != m_fadeTime) return;
  m_fadedUp = up ? 1 : 0;
  // A fade that cannot run (no time to divide by, or fading switched off, when no update would
  // ever move it from its start) is at its end at once.
  if (m_fadeTime <= 0.0f || !KtUISystem::allowFading) {
    finish();
    return;
  }
  // At rest this gives 0, the start of a new fade. In mid-fade it keeps the alpha continuous: 0.3
  // of 1.0 upwards shows 0.3, and after turning round 0.7 elapsed downwards shows 0.3 as well.
  m_elapsed = m_fadeTime - m_elapsed;
  apply(visibleFraction());
}

// ---- sound ----

void KtUISoundNode::handleSignal(const KtUIConnection& connection, KtUINodeBase*, KtUINodeBase*, uint32_t) {
  if (connection.toPin != effectNames().triggerSoundEvent) return;
  uint32_t id = 0;
  // The node only remembers the id here. A connection without the attribute leaves the previous id
  // in place.
  if (KtUIAttributeBlock::readU32(connection.attributes, effectNames().soundEventId, id) == 0) m_lastSoundEvent = id;
}

// ---- animation ----

// The sequences act on the element without claiming its set.
KtUIXAnimNode::KtUIXAnimNode(KtIUIServices* provider) : KtUINodeBase(provider, kTypeCode) {
  setFlag(kInvisToElem, true);
}

KtErrorCode KtUIXAnimNode::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUINodeBase::loadProperties(record)) return code;
  (void)record.readU32("xAnimAsset", m_xAnimAsset);
  return 0;
}

const KtUIAnimSequenceList* KtUIXAnimNode::findAnimation() const {
  const KtUISystem* system = systemOf(*this);
  return system != nullptr ? system->findAnimationPackage(m_xAnimAsset) : nullptr;
}

void KtUIXAnimNode::update(const KtUIFrameRecord& frame) {
  KtUINodeBase::update(frame);
  // Both are needed to step: a start signal without a sequence id leaves the list set but the
  // index at -1.
  if (m_animation == nullptr || sequenceIndex == -1) return;
  // A database unloaded since the start takes its sequence with it.
  m_animation = findAnimation();
  if (m_animation == nullptr) {
    sequenceIndex = -1;
    return;
  }
  (void)KtUIAnimSequenceList::step(*m_animation, *this, frame.frameTime);
}

void KtUIXAnimNode::handleSignal(const KtUIConnection& connection, KtUINodeBase*, KtUINodeBase*, uint32_t) {
  const EffectNames& n = effectNames();
  if (connection.toPin != n.startSequence) return;
  // Stops the old sequence before any of the early returns, so a failed start cannot leave its
  // index to be stepped against a newly found list.
  sequenceIndex = -1;
  m_animation = findAnimation();
  if (m_animation == nullptr) return;
  uint32_t id = 0;
  if (KtUIAttributeBlock::readU32(connection.attributes, n.sequenceId, id) != 0) return;
  KtUIAnimSequenceList::startSequence(*m_animation, *this, id);
}

void KtUIXAnimNode::refreshText() {
  KtUINodeBase::refreshText();
  // Index and list are dropped together; the next startSequence signal looks the list up again.
  sequenceIndex = -1;
  m_animation = nullptr;
}

// Also null when the element's first animation slot holds no resolved clip.
KtUIAnimationPlayer* KtUIXAnimNode::getAnimation() {
  KtUIElementBase* element = getElement(0);
  return element != nullptr ? element->getAnimationPlayer() : nullptr;
}

KtUIAnimationManager* KtUIXAnimNode::getAnimationManager() {
  KtUISystem* system = systemOf(*this);
  return system != nullptr ? system->getAnimationManager() : nullptr;
}
