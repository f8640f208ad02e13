// The developer alert: button labels, the answer signal and the headless answer.
#include "base/debug/kt_debug_alert.h"

#include "base/core/kt_log.h"
#include "base/debug/kt_debug_text.h"

KtDebugAlert::KtDebugAlert() : m_answer(false, false) {}

KtErrorCode KtDebugAlert::waitWith(KtWaitable* other, uint32_t timeoutMs) {
  KtWaitable* objects[2] = {&m_answer, other};
  for (;;) {
    int index = -1;
    KtErrorCode code = KtWaitable::waitMultiple(objects, 2, timeoutMs, false, &index);
    if (code != 0 || index == 1) return code;
  }
}

int32_t KtDebugAlert::showButtons(const char* title, const char* message, uint32_t flags) {
  static const char* const kLabels[3] = {"OK", "Retry", "Cancel"};
  KtDebugAlertLayout layout;
  int32_t count = 0;
  if (flags == 0 || (flags & 1u) != 0) layout.label[count++] = kLabels[0];
  if ((flags & 2u) != 0) layout.label[count++] = kLabels[1];
  if ((flags & 4u) != 0) layout.label[count++] = kLabels[2];
  layout.labels = layout.label;
  m_lastLayout = layout;
  m_lastLayout.labels = m_lastLayout.label;
  return show(layout, title, message, count);
}

int32_t KtDebugAlert::show(const KtDebugAlertLayout& layout, const char* title, const char* message,
                           int32_t buttonCount) {
  if (buttonCount < 1 || buttonCount > 4) {
    KtError::setLast(KtErr::kInvalid);
    return 0;
  }
  KtMutexLock lock(m_mutex);
  // The box answers at once: the text goes to the log, and with a render task attached it also
  // stays on screen for a while as developer text.
  KtLog::outputArgs("ALERT", "%s: %s\n", title != nullptr ? title : "", message != nullptr ? message : "");
  if (m_owner != nullptr)
    (void)KtDebugText::instance().addMessage(kShownSeconds, kFirstRow, "%s: %s", title != nullptr ? title : "",
                                             message != nullptr ? message : "");  // a full list drops it
  for (int32_t i = 0; i < buttonCount && i < 3; ++i) {
    if (layout.label[i] == nullptr) continue;
    KtLog::outputArgs("ALERT", "[%d] %s\n", int(i), layout.label[i]);
    if (m_owner != nullptr)
      (void)KtDebugText::instance().addMessage(kShownSeconds, kFirstRow + 1 + uint32_t(i), "[%d] %s%s", int(i),
                                               layout.label[i], i == headlessAnswer(buttonCount) ? " <" : "");
  }
  m_answer.set();
  m_answer.reset();
  return headlessAnswer(buttonCount);
}

KtErrorCode KtDebugAlert::setOwner(void* owner) {
  if (owner == nullptr) return KtError::setLast(KtErr::kFailed);
  m_owner = owner;
  return 0;
}
