// The fuel gauge: stepped level, flash on a gain, low-fuel pulse and the flip-side placement.
#include "hud/osd_control_fuel.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_subscriptions.h"
#include "progression/entrants/entrant.h"

#include <algorithm>
#include <cmath>

namespace {
// Eases a displayed level towards the entrant's stepped fuel and draws it through two animation
// children. Each visible frame moves the level first, then the red pulse that depends on it, then
// the white flash timer. A fuel message only sets that timer; the next updates show it and count
// it down. The gauge is placed when it starts to appear and again on unpause, not every frame.
const char* const kFuelChildren[OsdControlFuelBase::kChildren] = {
    "fuel_right", "fuel_left", "fuel_root", "fuel_anim", "weight_anim", "fuel_black", "fuel_red", "fuel_white"};

float fuelValue(const char* name) { return GameValueFloat::readEntryNumber(GameValueDatabase::findValue(name)); }
}  // namespace

OsdControlFuelBase::OsdControlFuelBase(KtIUIServices* provider) : OsdControlParts(provider, kTypeCode, kFuelChildren) {
  m_fuelChange.callback = MessageDelegate::Callback::fromMember(this, &OsdControlFuelBase::onFuelChange);
}

// A virtual call in a destructor runs this class's version. The delegate points at this object, so
// it must not stay subscribed after it is gone.
OsdControlFuelBase::~OsdControlFuelBase() { onRaceFlowUninitialise(); }

void OsdControlFuelBase::loadTweakables() {
  tweaks.criticalLevel = fuelValue("osd.fuel.animation.criticallevel");
  tweaks.speedMax = fuelValue("osd.fuel.animation.speedmax");
  tweaks.speedMin = fuelValue("osd.fuel.animation.speedmin");
  tweaks.whiteFlash = fuelValue("osd.fuel.animation.whiteFlash");
  tweaks.blendCoeff = fuelValue("osd.fuel.animation.blendcoeff");
}

// Rounding up keeps a last segment lit while any fuel is left: 0.51 * 12 = 6.12, which becomes 7 /
// 12 = 0.583, while exactly 0.5 stays 0.5.
float OsdControlFuelBase::steppedLevel(float level) { return std::ceil(level * 12.0f) / 12.0f; }

float OsdControlFuelBase::targetLevel() const {
  const Entrant* entrant = target();
  // Without an entrant the gauge reads as full.
  return entrant != nullptr ? steppedLevel(entrant->fuelDisplay) : 1.0f;
}

void OsdControlFuelBase::onPageReset() {
  m_cycle.state = OsdVisibilityCycle::kHidden;
  m_flash = m_pulse = m_pulseSpeed = 0.0f;
  m_falling = false;
  // Jumps straight to the target, so the gauge does not sweep from the level it had before the
  // reset.
  m_level = targetLevel();
}

void OsdControlFuelBase::onRaceFlowInitialise() {
  MessageSubscription list[1] = {{"FUELCHANGE", &m_fuelChange}};
  subscribeMessages(list, 1, true, "OsdControlFuelBase");
}

void OsdControlFuelBase::onRaceFlowUninitialise() {
  MessageSubscription list[1] = {{"FUELCHANGE", &m_fuelChange}};
  subscribeMessages(list, 1, false, "OsdControlFuelBase");
}

void OsdControlFuelBase::onFuelChange(MessageRecord* record) {
  struct Payload {
    MessageRecord header;
    const void* kart;
    float before;
    uint8_t increased;
  };
  // The size is checked before the cast, so a shorter record is never read past its end.
  if (record == nullptr || record->size < sizeof(Payload)) return;
  const auto* payload = reinterpret_cast<const Payload*>(record);
  const Entrant* entrant = target();
  if (m_cycle.state == OsdVisibilityCycle::kHidden || entrant == nullptr || entrant->kart == nullptr) return;
  // Other karts' messages and losses of fuel are ignored.
  if (payload->kart != static_cast<const void*>(entrant->kart) || payload->increased == 0) return;
  // A second gain during a flash restarts the timer rather than adding to it.
  m_flash = tweaks.whiteFlash;
}

void OsdControlFuelBase::stepPulse(float fuel, float dt) {
  const float critical = tweaks.criticalLevel;
  if (m_flash > 0.0f) {
    // The white flash wins over the red pulse, which starts again from zero once the timer has run
    // out.
    m_pulse = 0.0f;
    m_falling = false;
  } else if (m_level <= critical || m_falling) {
    // A level of zero takes the ratio 1 instead of dividing by zero.
    const float ratio = m_level > 0.0f ? std::clamp(critical / m_level, 0.0f, 1.0f) : 1.0f;
    m_pulseSpeed = tweaks.speedMax * (1.0f - ratio) + tweaks.speedMin * ratio;
    if (m_falling) {
      m_pulse = std::max(m_pulse - m_pulseSpeed * dt, 0.0f);
      if (m_pulse <= 0.0f) m_falling = false;
    } else {
      m_pulse = std::min(m_pulse + m_pulseSpeed * dt, 1.0f);
      // an empty tank keeps the red layer fully on
      if (m_pulse >= 1.0f && fuel >= 0.0001f) m_falling = true;
    }
  } else {
    // Reached when the level leaves the critical range while the pulse was still rising: the red
    // drains away instead of cutting off.
    m_pulse = std::max(m_pulse - tweaks.speedMin * dt, 0.0f);
    m_falling = false;
  }
}

void OsdControlFuelBase::onPageUpdate(float dt) {
  const OsdRaceState& state = race();
  const int32_t before = m_cycle.state;
  const bool running = state.raceFlowState == OsdRaceState::kRaceRunning;
  m_cycle.step(running && state.fuelMode, !running);
  if (before == OsdVisibilityCycle::kHidden && m_cycle.state == OsdVisibilityCycle::kAppearing) place();
  setShown(m_cycle.visible() ? 1 : 0);
  if (!m_cycle.visible()) return;

  const Entrant* entrant = target();
  const float fuel = entrant != nullptr ? entrant->fuelDisplay : 1.0f;
  const float d = targetLevel() - m_level;
  // A drop is followed twice as fast as a gain. With a coefficient of 3 and dt 0.1, a level of 0.5
  // moves up by 0.15 towards 1 but down by 0.3 towards 0.
  m_level += d * tweaks.blendCoeff * (d < 0.0f ? 2.0f : 1.0f) * dt;
  stepPulse(fuel, dt);
  m_flash = std::max(m_flash - dt, 0.0f);

  frame(kFuelAnim, m_level);
  frame(kWeightAnim, m_level);
  show(kWhite, m_flash > 0.0f);
  alpha(kRed, m_pulse);
  show(kRed, m_pulse > 0.0f);
}

void OsdControlFuelBase::place() {
  UiControl* root = m_children[kRoot];
  if (root == nullptr || m_children[kLeft] == nullptr || m_children[kRight] == nullptr) return;
  const OsdRaceState& state = race();
  // tilt and game pads never flip
  const int32_t scheme = state.leadControlScheme;
  // Scheme 2 with flipped controls takes the "fuel_right" node; scheme 1 takes "fuel_left" whether
  // flipped or not.
  const bool flip = (scheme == 0 || scheme == 2 || scheme == 3) && state.leadControlsFlipped;
  const KtMatrix4* source = m_children[flip ? kRight : kLeft]->getNodeWorldMatrix(0);
  if (source == nullptr) return;
  root->setOverrideName("Fuel.Position");
  root->setMatrix(*source);
}
