// The daily-challenge timer and the pit marker.
#include "hud/osd_control_daily_timer.h"

#include "ui/common/ui_common.h"
#include "ui/utils/utils_text.h"

namespace {
// Works out each frame whether the timer is visible, then prints the target and race times into
// the control's own buffers. Those buffers are what the text children receive, so both times are
// always formatted before they are handed over. The pit marker shares nothing with the timer but
// the way its children are bound by name.
const char* const kDailyTimerChildren[OsdControlDailyTimerBase::kChildren] = {"pill", "target", "current"};
const char* const kPitMarkerChildren[2] = {"anim", "icon"};
}  // namespace

OsdControlDailyTimerBase::OsdControlDailyTimerBase(KtIUIServices* provider)
    : OsdControlParts(provider, kTypeCode, kDailyTimerChildren) {}

void OsdControlDailyTimerBase::onPageUpdate(float) {
  const OsdRaceState& state = race();
  const bool running = state.raceFlowState == OsdRaceState::kRaceRunning;
  // Leaving challenge mode in a race that still runs passes false for both arguments; the second
  // is true only when the race is not running.
  m_cycle.step(running && state.challengeMode, !running);
  setShown(m_cycle.visible() ? 1 : 0);
  if (!m_cycle.visible()) return;
  // without a translation the time keeps its own separator rather than showing the key
  const UiCommon* common = UiCommon::instance();
  const char* separator = common != nullptr ? common->findLocalisation("lng_time_separator_sectomillisec") : nullptr;
  Utils::formatRaceTime(state.dailyTarget, m_target, sizeof(m_target), 0, 0, separator, -1.0f);
  Utils::formatRaceTime(state.raceTime, m_current, sizeof(m_current), 0, 0, separator, -1.0f);
  text(kTarget, m_target);
  text(kCurrent, m_current);
}

OsdControlPitMarkerBase::OsdControlPitMarkerBase(KtIUIServices* provider)
    : OsdControlParts(provider, kTypeCode, kPitMarkerChildren) {}
