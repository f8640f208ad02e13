// The health bar: band colours, the end cap following the bar and the pill's flashes.
#include "hud/osd_control_health.h"

#include "kart/kart.h"
#include "progression/entrants/entrant.h"

namespace {
// Reads the kart's displayed damage each visible frame and turns it into one health value that
// drives the names, the bar's animation time and the pill. The cycle is stepped before the kart
// and race mode are checked, since the check reads it. The health is stored last, because the pill
// compares it with the previous frame's.
const char* const kHealthChildren[OsdControlHealthBase::kChildren] = {
    "pill", "heart", "block_anim", "block_main", "block_main_node", "block_end_pos", "block_end"};
constexpr uint32_t kNoHealthBarPerkFlag = 30;

// The limits belong to the better band: 0.66 gives 0, 0.5 gives 1 and 0.2 gives 2.
int32_t healthBand(float health) { return health >= 0.66f ? 0 : health >= 0.33f ? 1 : 2; }
}  // namespace

OsdControlHealthBase::OsdControlHealthBase(KtIUIServices* provider)
    : OsdControlParts(provider, kTypeCode, kHealthChildren) {}

const char* OsdControlHealthBase::heartName(float health) {
  static const char* const kNames[3] = {"HealthIcons.HealthGreen", "HealthIcons.HealthYellow", "HealthIcons.HealthRed"};
  return kNames[healthBand(health)];
}

const char* OsdControlHealthBase::barName(float health) {
  static const char* const kNames[3] = {"HealthMidBars.GreenMidBar", "HealthMidBars.YellowMidBar",
                                        "HealthMidBars.RedMidBar"};
  return kNames[healthBand(health)];
}

void OsdControlHealthBase::onPageReset() {
  m_cycle.state = OsdVisibilityCycle::kHidden;
  // Starting from full health, a kart that is already damaged when the bar is first shown counts
  // as a loss and flashes.
  m_lastHealth = 1.0f;
  m_pillStyle = 0;
  m_pillTimer = 0.0f;
}

bool OsdControlHealthBase::isShowable() const {
  const Entrant* entrant = target();
  if (!m_cycle.visible() || entrant == nullptr || entrant->kart == nullptr) return false;
  return entrant->kart->getDamage().enabled && !entrant->writablePerkFlag(kNoHealthBarPerkFlag) && !race().challengeMode;
}

void OsdControlHealthBase::stepPill(float health, float dt) {
  if (m_children[kPill] == nullptr) return;
  // Zero health always counts as changed, so the flash repeats for as long as it lasts.
  const bool changed = health <= 0.0f || health != m_lastHealth;
  const int32_t chosen = health <= 0.0f || health < m_lastHealth ? 1 : 2;
  if (m_pillStyle == 0) {
    m_pillTimer = 0.0f;
    m_pillStyle = changed ? chosen : 0;
  } else {
    m_pillTimer += dt;
    // A flash runs its full cycle before another style can be chosen.
    if (m_pillTimer >= kPillCycle) {
      if (changed) {
        // The overshoot is carried into the next cycle, which keeps repeated flashes evenly timed:
        // with a cycle of 0.833, a timer of 0.85 goes on from about 0.017.
        m_pillTimer -= kPillCycle;
        m_pillStyle = chosen;
      } else {
        // The timer is cleared by the idle branch on the next update.
        m_pillStyle = 0;
      }
    }
  }
  auto* pill = dynamic_cast<OsdControlPill*>(m_children[kPill]);
  if (pill == nullptr) return;  // a package's plain child cannot flash
  pill->setPillStyle(m_pillStyle);
  pill->setPillAnimationFrame(m_pillTimer);
}

void OsdControlHealthBase::onPageUpdate(float dt) {
  const int32_t flow = race().raceFlowState;
  m_cycle.step(flow == OsdRaceState::kRaceRunning, flow != OsdRaceState::kRaceRunning);
  const bool shown = isShowable();
  setShown(shown ? 1 : 0);
  if (!shown) return;

  // The entrant and its kart are not tested again here because isShowable() has just done so.
  const float health = 1.0f - target()->kart->getDamage().getDisplayedDamageRatio();
  show(kHeart, true);
  name(kHeart, heartName(health));
  for (int32_t bar : {kBlockMain, kBlockEnd}) {
    show(bar, true);
    name(bar, barName(health));
  }
  show(kBlockAnim, true);
  // Health scales the animation time: 1 gives 0.167 and 0.5 gives 0.083.
  frame(kBlockAnim, health * 0.16666667f);
  if (m_children[kBlockMainNode] != nullptr && m_children[kBlockEndPos] != nullptr) {
    // the end cap follows the end of the animated bar
    show(kBlockEndPos, true);
    name(kBlockEndPos, "DefaultPosition");
    if (const KtMatrix4* end = m_children[kBlockMainNode]->getNodeWorldMatrix(0)) m_children[kBlockEndPos]->setMatrix(*end);
  }
  stepPill(health, dt);
  // Must come after stepPill(), which would otherwise never see a difference.
  m_lastHealth = health;
}
