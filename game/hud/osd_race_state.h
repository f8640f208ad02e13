// What the HUD controls read of the race besides their entrant: the race-flow state, the race
// mode's role, the second display, the touch layout and the pause inputs. The HUD manager gathers
// it once a frame before the pages update, so controls stay free of system look-ups and tests
// set it directly.
#pragma once

#include <cstdint>

class DeviceGameSystem;
class Entrant;
class GameModule;
class OsdControl;
class UiInput;

// One on-screen touch button: normalised position (y from the bottom) and its pressed flag.
struct OsdTouchButton {
  float x = 0.0f;
  float y = 0.0f;
  uint8_t pressed = 0;
};

struct OsdRaceState {
  enum FlowState : int32_t { kRaceLoaded = 2, kRaceStarting = 3, kRaceRunning = 4 };
  int32_t raceFlowState = 0;
  // The current race mode's role.
  bool fuelMode = false;
  bool pointsGateMode = false;
  bool eliminationMode = false;
  bool challengeMode = false;
  bool timeTrialMode = false;
  // The start lights: hidden by the race manager, the classic elimination's countdown (its
  // phase 1) and the grid sequence's light stage (1-6; 0 without a grid sequence).
  bool hideStartLights = false;
  bool eliminationClassicCountdown = false;
  uint32_t gridLightStage = 1;
  // The race intro: the first event's tutorial (running, its stage), the first-time tutorial
  // image (the in-game tutorial page pending, or the image overlay's state 0-3), demo mode, and
  // the HUD manager's intro wait (pending, its seconds so far) and perk-icon switch.
  bool firstEventTutorialActive = false;
  uint32_t firstEventTutorialStage = 0;
  bool tutorialPagePending = false;
  int32_t imageTutorialState = 0;
  bool demoMode = false;
  bool introPending = false;
  float introTime = 0.0f;
  bool perkIconsDisabled = false;
  bool secondDisplay = false;
  bool watermark = false;      // "Hud.DisplayWatermark"
  bool padConnected = false;   // a game pad is connected
  bool pauseDisabled = false;  // "UI.DisablePause"
  bool racePaused = false;     // the HUD manager's pause
  int32_t menuPage = 4;
  // The lead player's control scheme (-1 none) and whether its options flip that scheme's
  // touch controls ("ControlTouchStaticFlip", "ControlTouchFlip", "ControlDigitalFlip").
  int32_t leadControlScheme = -1;
  bool leadControlsFlipped = false;        // the menu page shown ("mp_game" is 4)
  float raceTime = 0.0f;       // seconds of the running race
  float dailyTarget = 0.0f;    // the daily challenge's target time, seconds
  OsdTouchButton boost, joystickBase, joystickStick, left, right;
  // Elimination: seconds to the next elimination (negative while none runs), the round's
  // interval and the racers still in; elimination: the mode's race system is present.
  bool eliminationSystem = false;
  float eliminationCountdown = -1.0f;
  float eliminationInterval = 0.0f;
  int32_t racersIn = 0;
  // Points gates, for the target entrant's kart: the system is present, last gate colour index
  // (0 blue, 1 red, 2 yellow), chain count, multiplier seconds left and its duration.
  bool pointsGateSystem = false;
  int32_t gateColour = 1;
  int32_t chainCount = 0;
  float multiplierLeft = 0.0f;
  float multiplierDuration = 0.0f;
  // The touch slots and menu actions (null: no touch input).
  UiInput* input = nullptr;
  // The race's entrant slots (null past the roster), and the entrants the perk control's eight
  // markers follow while shown (null: marker hidden).
  static constexpr int32_t kEntrantSlots = 12;
  const Entrant* entrants[kEntrantSlots] = {};
  const Entrant* perkMarkers[8] = {};
  // Where the boost gauge's readiness goes (the touch boost button's answer); null: nowhere.
  DeviceGameSystem* device = nullptr;

  // This frame's race from the game's systems (none without an owner), for target's kart.
  void gather(GameModule* owner, const Entrant* target);
  // Whom the perk control's markers follow, marker by marker, while not hidden; every slot null
  // without the control.
  void takePerkMarkers(const OsdControl* perks);
};
