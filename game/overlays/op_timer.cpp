// op_timer: the race set-up countdown.
#include "overlays/op_timer.h"

#include "base/text/kt_hash.h"
#include "framework/network/network_messaging.h"
#include "network/network_race_setup.h"
#include "ui/framework/ui_control.h"

#include <cstdio>

// While active in an open network session, each update prints the remaining seconds into m_text
// and hands that buffer to the text control, which activate shows and deactivate hides.
OVERLAY_DEFINE_TYPE(OP_Timer);

namespace {
const UiPageName kTimerChildren[1] = {{"timer_text", KtHash::djb2("timer_text")}};
} // namespace

OP_Timer::OP_Timer(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setChildTable(1, m_controls, kTimerChildren);
}

void OP_Timer::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  if (m_controls[0] != nullptr) m_controls[0]->setShown(1);
}

void OP_Timer::deactivate(int32_t nextPage, uint8_t parameter) {
  OverlayPage::deactivate(nextPage, parameter);
  if (m_controls[0] != nullptr) m_controls[0]->setShown(0);
}

void OP_Timer::update(float dt) {
  OverlayPage::update(dt);
  // Outside a session the last printed text stays as it was.
  if (getState() != kActive || !NetworkMessaging::get().isSessionActive()) return;
  const NetworkRaceSetup* setup = NetworkRaceSetup::get();
  const int32_t seconds = setup != nullptr ? setup->getSecondsRemaining() : 0;
  // Negative seconds become 0 before the unsigned cast, as -1 would print 4294967295; even that,
  // ten digits and a terminator, fits the 16 bytes.
  std::snprintf(m_text, sizeof(m_text), "%u", static_cast<uint32_t>(seconds < 0 ? 0 : seconds));
  if (m_controls[0] != nullptr) m_controls[0]->setText(m_text, false);
}
