// Gathering the HUD's view of the race once a frame from the race, input and player systems.
#include "hud/osd_race_state.h"

#include "framework/database/race_mode_table.h"
#include "framework/entrants_system.h"
#include "framework/game_module.h"
#include "framework/game_services.h"
#include "framework/game_stand_in_systems.h"
#include "framework/input/device_game_system.h"
#include "framework/input/game_pad_input_handler.h"
#include "framework/input/touch_analogue_stick.h"
#include "framework/input/touch_buttons.h"
#include "framework/input/touch_controls_handler.h"
#include "framework/menu_page_history.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/user_preferences.h"
#include "hud/controls/osd_control_perk.h"
#include "hud/osd_page_manager.h"
#include "hud/osd_control_race_modes.h"
#include "overlays/overlay_page.h"
#include "overlays/overlay_page_manager.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_manager.h"
#include "framework/race_settings.h"
#include "race/flow/race_start_sequences.h"
#include "race/modes/race_system_elimination.h"
#include "race/modes/race_system_elimination_classic.h"
#include "race/modes/race_system_points_gate.h"

namespace {
// Copies what the HUD controls need from the race, settings, tutorial, player and touch systems
// into plain OsdRaceState fields. OsdPageSlot::update calls gather before the page manager's own
// update, so the controls read one snapshot per frame. Most look-ups tolerate a missing system and
// fall back to zero, false or null, but a few blocks are skipped instead and leave their fields at
// the last values. takePerkMarkers is a separate step that fills the marker entrants from the perk
// control.
constexpr uint32_t kTimeTrialSlot = 6;  // the race-mode table's "Time Trial" slot

// A missing control yields the default button: position 0, 0 and not pressed.
OsdTouchButton buttonOf(const TouchControl* control) {
  OsdTouchButton out;
  if (control == nullptr) return out;
  out.x = control->getPosition().x;
  out.y = control->getPosition().y;
  out.pressed = control->isPressed() ? 1 : 0;
  return out;
}

// The flip flag of a touch scheme: 0 static stick, 2 floating stick, 3 digital buttons.
bool flipsScheme(const ProfileGameOptions& options, int32_t scheme) {
  // Scheme -1, which gather passes on when there is no lead player, falls to the default and
  // counts as not flipped.
  switch (scheme) {
    case 0: return options.flip[ProfileGameOptions::kTouchStaticFlip] != 0;
    case 2: return options.flip[ProfileGameOptions::kTouchFlip] != 0;
    case 3: return options.flip[ProfileGameOptions::kDigitalFlip] != 0;
    default: return false;
  }
}
}  // namespace

// A null owner is allowed: the pointers taken from it become null, and the singletons further down
// are still read.
void OsdRaceState::gather(GameModule* owner, const Entrant* target) {
  const RaceManagerSystem* raceManager = owner != nullptr ? owner->getRaceManagerSystem() : nullptr;
  DeviceGameSystem* deviceSystem = owner != nullptr ? owner->getDeviceGameSystem() : nullptr;
  raceFlowState = raceManager != nullptr ? raceManager->getRaceFlowState() : 0;
  raceTime = raceManager != nullptr ? raceManager->raceTime : 0.0f;
  // The elimination countdown and challenge target exist on the derived RaceManager, hence the
  // cast. It gives null for a null or differently typed system, and both fields then keep their
  // previous values.
  const auto* manager = dynamic_cast<const RaceManager*>(raceManager);
  if (manager != nullptr) {
    eliminationCountdown = manager->eliminationCountdown;
    dailyTarget = manager->challengeTarget;
  }
  const RaceSettingsStore* settings = RaceSettingsStore::get();
  // cached slots: 2 the fuel mode, 4 the points gates
  fuelMode = settings != nullptr && settings->isMode(2);
  pointsGateMode = settings != nullptr && settings->isMode(4);
  eliminationMode = settings != nullptr && settings->isMode(RaceModeTable::kEliminationSlot);
  challengeMode = settings != nullptr && settings->isMode(RaceModeTable::kChallengeSlot);
  timeTrialMode = settings != nullptr && settings->isMode(kTimeTrialSlot);
  const auto* grid = owner != nullptr ? dynamic_cast<const RaceStartGridSequence*>(owner->getRaceStartGridSequence()) : nullptr;
  // Without a grid sequence this writes 0, which differs from the field's initial 1.
  gridLightStage = grid != nullptr ? grid->lightStage : 0u;
  const auto* classic =
      owner != nullptr ? dynamic_cast<const RaceSystemEliminationClassic*>(owner->getRaceSystemEliminationClassic()) : nullptr;
  eliminationClassicCountdown = classic != nullptr && classic->state == RaceSystemEliminationClassic::kWaiting;
  // This points into the race manager itself, so it is used within this call and not stored.
  const FirstEventTutorial* firstEvent = manager != nullptr ? &manager->firstEventTutorial : nullptr;
  firstEventTutorialActive = firstEvent != nullptr && firstEvent->isActive() != 0;
  firstEventTutorialStage = firstEvent != nullptr ? firstEvent->getStage() : 0;
  tutorialPagePending = MenuPageHistory::instance().isTutorialPending();
  const OverlayPage* image = OverlayPageManager::get().getOverlay(OverlayPageManager::kImageTutorial);
  imageTutorialState = image != nullptr ? image->getState() : 0;
  demoMode = UserPreferences::getBool("demo_mode_enabled", false);
  // These are the manager's values from before this frame's update, because gather runs first.
  // With no manager alive the three fields stay as they were.
  if (const OsdPageManager* hud = OsdPageManager::get()) {
    introPending = hud->isIntroPending();
    introTime = hud->getIntroTime();
    perkIconsDisabled = hud->arePerkIconsDisabled();
  }
  pauseDisabled = UiFlow::instance().isPauseDisabled();

  const PlayersSystem* players = PlayersSystem::get();
  const Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
  leadControlScheme = lead != nullptr ? lead->getControlScheme() : -1;
  leadControlsFlipped = lead != nullptr && lead->profile != nullptr && flipsScheme(lead->profile->gameOptions, leadControlScheme);

  EntrantsSystem* roster = EntrantsSystem::get();
  // The loop rewrites all twelve slots, so an entrant that has left the roster does not linger as
  // an old pointer.
  for (int32_t slot = 0; slot < kEntrantSlots; ++slot) {
    RaceEntrantSlot* record = roster != nullptr ? roster->getEntrant(static_cast<uint32_t>(slot)) : nullptr;
    entrants[slot] = record != nullptr ? record->asEntrant() : nullptr;
  }
  const auto* elimination = owner != nullptr ? dynamic_cast<const RaceSystemElimination*>(owner->getRaceSystemElimination()) : nullptr;
  eliminationSystem = elimination != nullptr;
  if (elimination != nullptr) {
    // Interval and racersIn are refreshed only while the elimination system exists;
    // eliminationSystem tells a reader whether they are current.
    eliminationInterval = elimination->roundLength(elimination->roundIndex);
    // Counting stops at the first null slot, so entrants are expected to fill the slots from 0
    // without gaps.
    int32_t count = 0;
    while (count < kEntrantSlots && entrants[count] != nullptr) ++count;
    const int32_t out = manager != nullptr ? static_cast<int32_t>(manager->eliminationCount) : 0;
    // With 8 entrants and 3 eliminated this gives 5. If the eliminated count reaches or passes the
    // entrants found, the result is 0, not negative.
    racersIn = count > out ? count - out : 0;
  }
  const auto* gates = owner != nullptr ? dynamic_cast<const RaceSystemPointsGate*>(owner->getRaceSystemPointsGate()) : nullptr;
  const Kart* kart = target != nullptr ? target->kart : nullptr;
  // The gate values belong to one kart, so a target without a kart counts as no gate system and
  // the values below are not refreshed.
  pointsGateSystem = gates != nullptr && kart != nullptr;
  if (pointsGateSystem) {
    // the system answers its gates' colour kinds (1 blue, 2 yellow, others red), the panel's
    // colours count blue first
    gateColour = OsdControlRaceModesBase::colourIndexOfKind(gates->getLastGateColour(kart));
    chainCount = gates->getMultiplier(kart);
    multiplierLeft = gates->getMultiplierTimeLeft(kart);
    multiplierDuration = gates->getMultiplierTime(kart);
  }

  // Stored before the early return so that a vanished device system also clears the pointer. The
  // display, page, pad and touch fields below then keep their last values.
  device = deviceSystem;
  if (deviceSystem == nullptr) return;
  const DeviceInputContext& context = deviceSystem->getContext();
  secondDisplay = context.isSecondDisplayConnected();
  menuPage = context.getCurrentPageIndex();
  padConnected = deviceSystem->getGamePad() != nullptr && deviceSystem->getGamePad()->getCurrent().connected != 0;
  if (const TouchControlsHandler* touch = deviceSystem->getTouchControls()) {
    boost = buttonOf(touch->getBoostButton());
    left = buttonOf(touch->getLeftButton());
    right = buttonOf(touch->getRightButton());
    if (const TouchAnalogueStick* stick = touch->getStick()) {
      // The stick supplies positions alone; the pressed flags of joystickBase and joystickStick
      // are not written here.
      joystickBase.x = stick->getCentre().x, joystickBase.y = stick->getCentre().y;
      joystickStick.x = stick->getKnobPosition().x, joystickStick.y = stick->getKnobPosition().y;
    }
  }
}

// A null control, or one that is not a perk control, makes the cast null, and the loop then clears
// each marker.
void OsdRaceState::takePerkMarkers(const OsdControl* perks) {
  const auto* control = dynamic_cast<const OsdControlPerkBase*>(perks);
  // Ties the length of perkMarkers to the control's marker count, so changing one without the
  // other stops the build instead of overrunning the array.
  static_assert(OsdControlPerkBase::kMarkers == sizeof(perkMarkers) / sizeof(perkMarkers[0]));
  for (int32_t i = 0; i < OsdControlPerkBase::kMarkers; ++i) {
    const OsdControlPerkNode* marker = control != nullptr ? control->getMarker(i) : nullptr;
    perkMarkers[i] = marker != nullptr && marker->state != OsdControlPerkNode::kHidden ? marker->entrant : nullptr;
  }
}
