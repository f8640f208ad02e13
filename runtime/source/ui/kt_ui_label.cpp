// The label nodes' texts.
#include "ui/kt_ui_label.h"

#include "base/text/kt_hash.h"
#include "ui/kt_ui_data_binding.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_text_element.h"

#include <cstdio>

namespace ktUILabel {
uint32_t contextOf(const KtUINodeBase& node) {
  const KtUINodeDataRef* ref = node.getDataRef();
  return ref != nullptr ? ref->context : 0;
}
const char* localise(const KtUINodeBase& node, const char* id) {
  KtIUIServices* services = node.getServices();
  // Null covers a node without services and a null id, so callers need one test before they fall
  // back to other text.
  return services != nullptr && id != nullptr ? services->localise(id) : nullptr;
}
} // namespace ktUILabel

KtErrorCode KtUILabel::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUIControl::loadProperties(record)) return code;
  // A failed read empties the id, which resolveText takes as nothing to show; a half-read text is
  // not used.
  if (record.readText("stringId", m_stringId, sizeof(m_stringId)) != 0) m_stringId[0] = 0;
  (void)record.readBool("localiseString", m_localise);
  // Resolved at load as well, so getText has an answer before the first update.
  resolveText();
  return 0;
}

void KtUILabel::update(const KtUIFrameRecord& frame) {
  KtUIControl::update(frame);
  resolveText();
}

bool KtUILabel::getText(KtSharedString& out) const {
  out = m_text;
  return true;
}

void KtUILabel::refreshText() {
  KtUIControl::refreshText();
  m_text.clear();
  // Forgetting the pointer is what forces the next resolveText to assign again; with m_text
  // cleared alone, the pointer test there could return early and leave the label empty.
  m_resolvedText = nullptr;
}

void KtUILabel::resolveText() {
  if (m_stringId[0] == 0) return;  // a stand-in for an unknown node type shows nothing
  if (!m_localise) {
    if (m_text.compare(m_stringId) != 0) (void)m_text.assign(m_stringId);
    return;
  }
  KtUIDataBinding* binding = getDataBinding();
  if (const char* text = ktUILabel::localise(*this, m_stringId)) {
    // Compares pointers, not characters: the same pointer is taken to mean the same text. With a
    // binding the work is repeated on each update, since the bound values may have changed behind
    // an unchanged template.
    if (text == m_resolvedText && binding == nullptr) return;
    m_resolvedText = text;
    // A bound marshal (the markup parser) rewrites the fresh template, never its last result.
    (void)m_text.assign(text);
    if (binding != nullptr) binding->getText(m_text, ktUILabel::contextOf(*this));
    return;
  }
  char missing[128];
  // An id with no translation shows up in brackets, so menu_ok reads <menu_ok>. The precision of
  // 125 leaves room for both brackets and the closing zero.
  std::snprintf(missing, sizeof(missing), "<%.125s>", m_stringId);  // at most 127 characters
  if (m_text.compare(missing) != 0) (void)m_text.assign(missing);
}

KtErrorCode KtUIDynamicLabel::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUIControl::loadProperties(record)) return code;
  if (hasDataBinding()) (void)record.readBool("localiseString", m_localise);
  return 0;
}

void KtUIDynamicLabel::update(const KtUIFrameRecord& frame) {
  KtUIControl::update(frame);
  // A hidden label does not ask its binding and keeps its last value.
  if (KtUIDataBinding* binding = isShown() ? getDataBinding() : nullptr)
    binding->getText(m_value, ktUILabel::contextOf(*this));
}

bool KtUIDynamicLabel::getText(KtSharedString& out) const {
  // Translation happens on reading, so m_value keeps the raw id or text. If there is no
  // translation, that raw value is given out.
  const char* localised = !m_value.isNull() && m_localise ? ktUILabel::localise(*this, m_value.c_str()) : nullptr;
  if (localised != nullptr)
    (void)out.assign(localised);
  else
    out = m_value;
  return true;
}

void KtUIDynamicLabel::clearContent() {
  KtUIControl::clearContent();
  (void)m_value.assign("");
}

void KtUIDynamicLabel::refreshText() {
  KtUIControl::refreshText();
  m_value.clear();
}

KtErrorCode KtUIScrollingDynamicLabel::loadProperties(const KtUINodeRecord& record) {
  const KtErrorCode code = KtUIDynamicLabel::loadProperties(record);
  double speed = 0;
  if (record.readNumber("scrollSpeed", speed) == 0) m_scrollSpeed = float(speed);
  return code;
}

void KtUIScrollingDynamicLabel::handleSignal(const KtUIConnection& connection, KtUINodeBase* sender,
                                             KtUINodeBase* source, uint32_t cause) {
  KtUIDynamicLabel::handleSignal(connection, sender, source, cause);
  static const uint32_t kEnabled = KtHash::djb2("enabled"), kDisabled = KtHash::djb2("disabled");
  // The test is on the signal that caused the call, not on the pin it arrived at.
  if (cause != kEnabled && cause != kDisabled) return;
  KtUIElementBase* element = getElement(0);
  // The type must be confirmed before the static_cast below, which checks nothing itself.
  if (element == nullptr || !element->isTextElement()) return;
  static_cast<KtUITextElement*>(element)->setScrolling(cause == kEnabled, m_scrollSpeed);
}

KtErrorCode KtUIDynamicOverride::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUIControl::loadProperties(record)) return code;
  return 0;
}

void KtUIDynamicOverride::update(const KtUIFrameRecord& frame) {
  KtUIControl::update(frame);
  KtUIDataBinding* binding = isShown() ? getDataBinding() : nullptr;
  // Returning here keeps the last value while the node is hidden or unbound. Past this point the
  // value is emptied before the binding fills it, so a binding that writes nothing leaves no stale
  // id.
  if (binding == nullptr) return;
  (void)m_value.assign("");
  binding->getText(m_value, ktUILabel::contextOf(*this));
}

bool KtUIDynamicOverride::getOverrideId(uint32_t& id) const {
  // 5381 is the start value of djb2; using it directly avoids passing a null value's text to the
  // hash.
  id = m_value.isNull() ? 5381u : KtHash::djb2(m_value.c_str());
  return true;
}

void KtUIDynamicOverride::clearContent() {
  KtUIControl::clearContent();
  (void)m_value.assign("");
}
