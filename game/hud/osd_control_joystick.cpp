// The joystick overlay and the racing cycle the touch controls share.
#include "hud/osd_control_joystick.h"

#include "framework/player.h"
#include "progression/entrants/entrant.h"

namespace {
// Each update steps the visibility cycle from the race flow, combines it with the viewed racer's
// scheme and the watermark and pad flags, and, only while shown, moves both children to the touch
// positions held in the race state.
const char* const kJoystickChildren[OsdControlJoystickBase::kChildren] = {"stick", "base"};
}  // namespace

void osdStepRacingCycle(OsdVisibilityCycle& cycle, const OsdRaceState& race, const Entrant* entrant) {
  if (entrant == nullptr) return;
  const int32_t flow = race.raceFlowState;
  const bool racing = flow == OsdRaceState::kRaceStarting || flow == OsdRaceState::kRaceRunning;
  const bool finished = entrant->score.finished != 0;
  // The two arguments are exact opposites, so a step asks for either showing or hiding. A racer
  // who finishes while the flow is still running gives step(false, true): the cycle is told to
  // hide although the race goes on.
  cycle.step(racing && !finished, finished || !racing);
}

int32_t osdSchemeOf(const Entrant* entrant) {
  return entrant != nullptr && entrant->player != nullptr ? entrant->player->getControlScheme() : -1;
}

OsdControlJoystickBase::OsdControlJoystickBase(KtIUIServices* provider)
    : OsdControlParts(provider, kTypeCode, kJoystickChildren) {}

void OsdControlJoystickBase::onPageUpdate(float) {
  const OsdRaceState& state = race();
  const Entrant* entrant = target();
  osdStepRacingCycle(m_cycle, state, entrant);
  const int32_t scheme = osdSchemeOf(entrant);
  // a watched racer without a player shows the stick whenever the cycle allows
  const bool stickScheme = scheme < 0 || scheme == 0 || scheme == 2;
  const bool shown = m_cycle.visible() && stickScheme && !state.watermark && !state.padConnected;
  setShown(shown ? 1 : 0);
  if (!shown) return;
  osdPlaceOnTouchButton(m_children[kBase], state.joystickBase, "Joystick.Position");
  osdPlaceOnTouchButton(m_children[kStick], state.joystickStick, "Joystick.Position");
}
