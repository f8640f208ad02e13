// The star count: the count-up blend, its text and the pill's yellow flashes.
#include "hud/osd_control_stars.h"

#include "framework/gamevalues/game_value_database.h"
#include "progression/entrants/entrant.h"
#include "ui/common/ui_common.h"

#include <algorithm>
#include <cstdio>

namespace {
// Shows the racer's star currency as a number that blends from the old value to the new one. Each
// update steps the visibility cycle, samples the currency into m_count, moves m_shown towards it
// and writes the text. stepPill then compares the same two counts to decide whether to flash, so
// it runs after the blend. The names here stand in the order of the Child enum, which indexes
// them.
const char* const kStarsChildren[OsdControlStarsBase::kChildren] = {"pill", "text"};
constexpr float kStarsPillCycle = 0.8333334f;
}  // namespace

OsdControlStarsBase::OsdControlStarsBase(KtIUIServices* provider) : OsdControlParts(provider, kTypeCode, kStarsChildren) {}

void OsdControlStarsBase::loadTweakables() { (void)GameValueDatabase::findValue("osd.coins.changeRatePerSecond"); }

void OsdControlStarsBase::onPageReset() {
  m_cycle.state = OsdVisibilityCycle::kHidden;
  m_count = m_previous = m_shown = m_from = 0;
  m_blend = 0.0f;
  m_text[0] = '\0';
  m_pillStyle = 0;
  m_pillTimer = 0.0f;
}

// Without an entrant the caller's fallback comes back, so onPageUpdate can hold its last count
// instead of dropping to zero.
int32_t OsdControlStarsBase::starsNow(int32_t fallback) const {
  const Entrant* entrant = target();
  return entrant != nullptr ? static_cast<int32_t>(entrant->currencies.getRecord(kStarCurrency)) : fallback;
}

void OsdControlStarsBase::onRaceUnpause() {
  const int32_t stars = starsNow(m_shown);
  // m_previous is set as well; otherwise the next update would see a change and start a count-up.
  m_count = m_previous = m_shown = stars;
  m_from = 0;
  m_blend = 0.0f;
}

void OsdControlStarsBase::formatCount(char (&out)[16], int32_t count) {
  char digits[16];
  // The clamp comes before the unsigned cast, so a negative count prints as 0.
  UiCommon::formatInteger(digits, sizeof(digits), static_cast<uint32_t>(std::clamp(count, 0, 999999)));
  std::snprintf(out, sizeof(out), count >= 1000000 ? "+%s" : "%s", digits);
}

void OsdControlStarsBase::onPageUpdate(float dt) {
  const int32_t flow = race().raceFlowState;
  const int32_t before = m_cycle.state;
  m_cycle.step(flow == OsdRaceState::kRaceRunning, flow != OsdRaceState::kRaceRunning);
  if (before == OsdVisibilityCycle::kHidden && m_cycle.state == OsdVisibilityCycle::kAppearing) {
    // A control that is just appearing starts at the current value, with no count-up.
    m_count = m_previous = m_shown = starsNow(0);
    m_from = 0;
    m_blend = 0.0f;
  }
  setShown(m_cycle.visible() ? 1 : 0);
  if (!m_cycle.visible() || m_children[kText] == nullptr) return;

  m_count = starsNow(m_count);
  bool blending = true;
  if (m_count != m_previous) {
    // Starts from the number on screen, so a change in mid-count does not jump.
    m_from = m_shown, m_blend = 1.0f;
  } else if (m_blend <= 0.0f) {
    // the count-up starts next frame
    if (m_count != m_shown) m_from = m_shown, m_blend = 1.0f;
    blending = false;
  }
  if (blending) {
    m_blend = std::max(m_blend - dt, 0.0f);
    // From 10 to 20 with m_blend at 0.75 this gives 20 * 0.25 + 10 * 0.75 = 12.5, cut to 12; at 0
    // only m_count is left.
    m_shown = static_cast<int32_t>(static_cast<float>(m_count) * (1.0f - m_blend) + static_cast<float>(m_from) * m_blend);
  }
  m_previous = m_count;
  formatCount(m_text, m_shown);
  text(kText, m_text);
  stepPill(dt);
}

void OsdControlStarsBase::stepPill(float dt) {
  auto* pill = dynamic_cast<OsdControlPill*>(m_children[kPill]);
  if (pill == nullptr) return;
  const bool counting = m_count != m_shown;
  if (m_pillStyle == 0) {
    m_pillTimer = 0.0f;
    m_pillStyle = counting ? OsdControlPill::kYellow : 0;
  } else {
    m_pillTimer += dt;
    if (m_pillTimer >= kStarsPillCycle) {
      // Subtracting the cycle keeps the overshoot, so repeated flashes stay in step. Once the
      // count has ended, the current flash still plays out.
      if (counting) m_pillTimer -= kStarsPillCycle;
      else m_pillStyle = 0;
    }
  }
  pill->setPillStyle(m_pillStyle);
  pill->setPillAnimationFrame(m_pillTimer);
}
