// The kart input's frame: the computer driver's outputs or the player's actions through the
// control scheme, the steering curve and mirror mode, the idle time, and the use button.
#include "kart/kart_input.h"

#include "ai/ai_manager_system.h"
#include "framework/game_stand_in_systems.h"
#include "input/device_game_system.h"
#include "input/game_pad_input_handler.h"
#include "input/tilt_input_handler.h"
#include "input/touch_analogue_stick.h"
#include "input/touch_buttons.h"
#include "input/touch_controls_handler.h"
#include "kart/kart.h"
#include "kart/kart_handling_math.h"
#include "kart/kart_system.h"
#include "logic/input/kt_input_component.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "race_mode_state.h"
#include "world/kt_game_object_instances.h"

#include <cmath>

namespace {
// Each update fills one scratch Frame, either from the computer driver's outputs or from the
// action map overlaid with the control scheme's readings, and both routes meet in finish, which
// writes the kart's handling inputs, fire mode and use button. The player's route settles the
// throttle, then puts left and right steering through the curve, and only then applies the sign
// flips. noteActivity runs before finish, so idle time is judged on the frame as read, before a
// held power-up changes its use flag. Without a driver, an action map or readings, update returns
// early and the old inputs stand.
constexpr float kFireThreshold = 0.9f;
// Steering of this size or less, to either side, does not count as steering.
constexpr float kSteerActive = 0.01f;

constexpr int32_t kNoScheme = -1;  // no player's controls: the actions alone
bool schemeIsPad(int32_t scheme) { return scheme == 4 || scheme == 5; }
bool schemeIsTouch(int32_t scheme) { return scheme >= 0 && scheme <= 3; }
// The touch stick at its default place (0) steers as the floating one (2): they differ only in
// where the stick sits, and a player on the default options would otherwise never steer.
bool schemeIsStick(int32_t scheme) { return scheme == 0 || scheme == 2; }
} // namespace

// Lives for one update call and starts neutral, so a source that says nothing means no input. Left
// and right stay apart until update has put each through the curve.
struct KartInput::Frame {
  float steer = 0.0f, throttle = 0.0f, brake = 0.0f, left = 0.0f, right = 0.0f;
  bool forwardFire = false, backwardFire = false, altFire = false, changeCamera = false;
  bool use = false, useHeld = false, drop = false, steeringActive = false;
  int32_t scheme = kNoScheme;
  float autoThrottle = 1.0f;
};

const KtInternedName* KartInput::actionNames() {
  // The order must follow Action, because value indexes this table with the enum. The names are
  // interned once, on the first call.
  static const KtInternedName names[kActions] = {
      KtInternedName::intern("Accelerate"), KtInternedName::intern("Brake"),         KtInternedName::intern("Steer Left"),
      KtInternedName::intern("Steer Right"), KtInternedName::intern("Use"),          KtInternedName::intern("Drop"),
      KtInternedName::intern("Change Camera"), KtInternedName::intern("Forward Fire"), KtInternedName::intern("Backward Fire"),
      KtInternedName::intern("Alt Fire")};
  return names;
}

KartInput::KartInput() { (void)actionNames(); }

void KartInput::initialise(Kart* owner) {
  kart = owner;
  reserved = false;
  actionMap = nullptr;
  // actionMap was cleared first, so a null kart, or one without a game object or input component,
  // ends with no map and every action reads 0.
  if (owner != nullptr && owner->gameObject != nullptr)
    actionMap = static_cast<KtInputComponent*>(
        KtGameObjectInstance::findComponent(owner->gameObject, &KtInputComponent::s_typeInfo));
}

float KartInput::value(uint32_t action) const {
  // The bound on action also keeps the index inside the name table.
  return actionMap != nullptr && action < kActions ? actionMap->getActionValue(actionNames()[action]) : 0.0f;
}

float KartInput::getActionValue(uint32_t index) const {
  if (kart == nullptr || index >= kIndexedActions) return 0.0f;
  const KartSystem* system = KartSystem::get();
  const AIManagerSystem* ai = system != nullptr ? system->aiManager : nullptr;
  if (ai != nullptr && ai->isDriverActive(kart->getIndex())) return 0.0f;
  return value(index);
}

void KartInput::readDevices(const DeviceGameSystem& devices, KartInputGlue& out) {
  // Clearing first makes an absent device read as neutral instead of keeping the last frame's
  // values.
  out = KartInputGlue();
  if (const TouchControlsHandler* touch = devices.getTouchControls()) {
    if (const TouchAnalogueStick* stick = touch->getStick()) out.touchWheel = stick->getSteering();
    out.leftButton = touch->getLeftButton() != nullptr && touch->getLeftButton()->isPressed();
    out.rightButton = touch->getRightButton() != nullptr && touch->getRightButton()->isPressed();
  }
  if (const TiltInputHandler* tilt = devices.getTiltInput()) out.tilt = tilt->getSteering();
  const GamePadInputHandler* pad = devices.getGamePad();
  if (pad == nullptr || pad->getCurrent().connected == 0) return;
  out.padHeld = pad->getCurrent().buttons;
  // Bits that were down last frame and are up now: previous 0x41 with current 0x40 gives 0x01.
  out.padReleased = pad->getPrevious().buttons & ~pad->getCurrent().buttons;
  out.stickX = pad->getCurrent().x, out.stickY = pad->getCurrent().y;
}

// A kart's own readings, else the device readings for a player on this device: another
// device's player is steered by its peer's states, never by this device's controls.
const KartInputGlue* KartInput::readingsOf(const Player* player) const {
  // The glue returned here may be null: a kart without its own readings gets none when its player
  // is missing, remote or without a controller.
  if (glue != nullptr || player == nullptr || !player->isLocal() || player->controller == 0) return glue;
  const KartSystem* system = KartSystem::get();
  return system != nullptr ? system->deviceReadings() : nullptr;
}

// The control scheme's own readings (pad or touch glue) over the actions' values.
void KartInput::readScheme(Frame& f, const KartInputGlue* readings) const {
  static const KartInputGlue kNone;
  const KartInputGlue& g = readings != nullptr ? *readings : kNone;
  if (schemeIsPad(f.scheme)) {
    // Scheme 5 adds the analogue stick, its deflection passed through the entrant's turn
    // parameters; scheme 4 skips this and steers by the bits below.
    if (f.scheme == 5) {
      if (g.stickX > 0.0f) {
        f.right = kart->getParameters().getAnaloguePadTurn(kart->getEntrant(), g.stickX);
      } else {
        f.left = kart->getParameters().getAnaloguePadTurn(kart->getEntrant(), -g.stickX);
      }
      f.steeringActive = std::fabs(g.stickX) > kSteerActive;
    }
    if (g.padHeld & 0x40) {
      f.left = 1.0f, f.steeringActive = true;
    } else if (g.padHeld & 0x80) {
      f.right = 1.0f, f.steeringActive = true;
    }
    // The use comes on release, not on press: while bit 0x1 is down only useHeld is set. On the
    // releasing frame the actions' aim is discarded and bits 0x20 or 0x10, or the stick, choose it
    // afresh; a stickY of -0.3 aims backward, 0.05 sets neither direction.
    if (g.padHeld & 0x1) {
      f.use = false, f.useHeld = true;
    } else if (g.padReleased & 0x1) {
      f.use = true, f.forwardFire = f.backwardFire = f.altFire = f.useHeld = false;
      if ((g.padHeld & 0x20) || g.stickY < -0.1f) {
        f.backwardFire = true;
      } else if ((g.padHeld & 0x10) || g.stickY > 0.1f) {
        f.forwardFire = true;
      }
    }
    f.drop = ((g.padHeld & 0x2) && !(g.padReleased & 0x2)) || ((g.padHeld & 0x4) && !(g.padReleased & 0x4));
    return;
  }
  if (f.scheme == 1 || schemeIsStick(f.scheme)) {
    const float v = f.scheme == 1 ? g.tilt : g.touchWheel;
    // Only the side the reading points to is replaced: -0.3 sets left to 0.3 and leaves right as
    // the action gave it. A reading of 0 changes nothing.
    if (v > 0.0f) f.right = v, f.steeringActive = v > kSteerActive;
    if (v < 0.0f) f.left = -v, f.steeringActive = v < -kSteerActive;
  } else if (f.left == 0.0f && f.right == 0.0f) {
    // The buttons count only when the actions gave no steering, and left wins when both are
    // pressed.
    if (g.leftButton) {
      f.left = 1.0f;
    } else if (g.rightButton) {
      f.right = 1.0f;
    }
  }
  // A release triggers the use, and backward wins when both aim flags are set. With fireDown set
  // the button counts as still held, even if a release was reported too.
  if (g.fireReleased && !g.fireDown) {
    f.use = true, f.altFire = false, f.useHeld = false;
    f.backwardFire = g.fireBackward;
    f.forwardFire = !g.fireBackward && g.fireForward;
  } else if (g.fireDown) {
    f.use = false, f.useHeld = true;
  }
  if (g.dropReleased && !g.dropDown) f.drop = true;
}

void KartInput::update(float dt) {
  useStarted = false;
  if (kart == nullptr) return;
  Frame f;
  const KartSystem* system = KartSystem::get();
  const AIManagerSystem* ai = system != nullptr ? system->aiManager : nullptr;
  if (kart->aiActive && ai != nullptr) {
    // A computer driver: its outputs, never the action map.
    AIManagerSystem::Outputs out;
    ai->getDriverInputs(kart, kart->getIndex(), out);
    f.steer = out.steer, f.throttle = out.throttle, f.brake = out.brake;
    f.forwardFire = out.forwardFire, f.backwardFire = out.backwardFire, f.use = out.use, f.drop = out.drop;
    f.steeringActive = std::fabs(f.steer) > kSteerActive;
    kart->dropRequest = f.drop;
    kart->rawSteer = f.steer;
    noteActivity(f.use || f.brake != 0.0f || f.throttle != 0.0f || f.steeringActive || f.forwardFire || f.backwardFire, dt);
    // The driver's steering goes straight to finish, past the curve and both sign flips of the
    // player's route.
    finish(f);
    return;
  }
  // Without any source of controls the kart is driven from elsewhere (a replica's smoothing, a
  // fixture): its handling inputs stay as they were set.
  const Player* player = kart->getEntrant() != nullptr ? kart->getEntrant()->player : nullptr;
  const KartInputGlue* readings = readingsOf(player);
  // Returning before finish is what leaves the inputs alone; useStarted was already cleared, so no
  // use is reported either.
  if (actionMap == nullptr && readings == nullptr) return;
  f.throttle = value(kAccelerate);
  f.brake = value(kBrake);
  if (actionMap != nullptr) {
    f.use = actionMap->isActionReleased(actionNames()[kUse]);
    f.useHeld = actionMap->isActionDown(actionNames()[kUse]);
  }
  f.forwardFire = value(kForwardFire) >= kFireThreshold;
  f.backwardFire = value(kBackwardFire) >= kFireThreshold;
  f.altFire = value(kAltFire) >= kFireThreshold;
  f.changeCamera = value(kChangeCamera) >= kFireThreshold;
  f.left = value(kSteerLeft);
  f.right = value(kSteerRight);
  if (player != nullptr && player->controller != 0) f.scheme = player->getControlScheme();
  if (f.scheme != kNoScheme) readScheme(f, readings);
  const bool automatic = schemeIsPad(f.scheme) || (schemeIsTouch(f.scheme) && player != nullptr);
  if (automatic) {
    // The automatic schemes overwrite what the accelerate and brake actions gave: throttle is 1
    // with autoAccelerate and 0 without, and the brake is 0.
    f.throttle = autoAccelerate ? f.autoThrottle : 0.0f;
    f.brake = 0.0f;
  }
  // An absent steering curve passes the value through: a curve reading 0 would never steer.
  const bool curve = KartClassParameters::getValue(KartParam::input_KG_inputJoypadSteeringRemap, 0) != nullptr;
  const float right = curve ? HandlingMath::sampleCurve(kart->getParameters(), KartParam::input_KG_inputJoypadSteeringRemap, f.right) : f.right;
  const float left = curve ? HandlingMath::sampleCurve(kart->getParameters(), KartParam::input_KG_inputJoypadSteeringRemap, f.left) : f.left;
  // Right is positive. Each side was remapped by itself, so equal left and right cancel to 0.
  f.steer = right - left;
  if (f.scheme == kNoScheme) f.steeringActive = std::fabs(f.steer) > kSteerActive;
  if (value(kDrop) > 0.5f) f.drop = true;
  if (currentRaceMirrored()) f.steer = -f.steer;
  // The two flips are independent and cancel each other: 0.6 becomes -0.6 in a mirrored race and
  // 0.6 again when the punch-drunk state is set too.
  if (kart->getPunchDrunkHuman() != 0) f.steer = -f.steer;
  kart->changeCameraHeld = value(kChangeCamera) >= kFireThreshold;
  if (schemeIsPad(f.scheme) && (left > 0.0f || right > 0.0f)) f.steeringActive = true;
  if (std::fabs(f.steer) > kSteerActive) kart->getHandling().steeringAssist.noteSteering();
  // Automatic throttle is no sign of a player: with autoAccelerate both the throttle and neutral
  // are 1, so only other input ends the idle time.
  const float neutral = automatic && autoAccelerate ? f.autoThrottle : 0.0f;
  noteActivity(f.use || f.altFire || f.brake != 0.0f || f.throttle != neutral || f.steeringActive || f.forwardFire ||
                   f.backwardFire,
               dt);
  finish(f);
}

// Idle time grows from the second idle frame on and drops to 0 on any activity.
void KartInput::noteActivity(bool active, float dt) {
  // This needs the previous frame's state, so it must run before wasActive is updated. With a dt
  // of 0.1, one active frame and three idle ones give 0, 0, 0.1 and 0.2.
  if (!wasActive && !active) idleTime += dt;
  wasActive = active;
  if (active) idleTime = 0.0f;
}

// Steering, pedals, fire mode and the use button, common to drivers and players.
void KartInput::finish(Frame& f) {
  // Until driveState is armed the steering is held at 0, while the pedals below pass through.
  kart->setAdjustedSteering(kart->getHandling().driveState.armed ? f.steer : 0.0f);
  kart->getHandling().throttleInput = f.throttle;
  kart->getHandling().brakeInput = f.brake;
  kart->getHandling().pedalSum = f.throttle + f.brake;
  kart->dropRequest = f.drop;
  // Forward beats alt, and alt beats backward; a camera change selects the same mode 3 as backward
  // fire.
  kart->fireMode = f.forwardFire ? 2 : f.altFire ? 1 : (f.backwardFire || f.changeCamera) ? 3 : 0;
  Entrant* e = kart->getEntrant();
  // With perk flag 19 or 11, an unfinished player's use waits for the button to come up. The first
  // held frame records whether alt fire was on; the first frame without useHeld forces the use,
  // even if the source reported no release.
  if (e != nullptr && e->player != nullptr && !kart->hasFinished() &&
      (e->writablePerkFlag(19) || e->writablePerkFlag(11))) {
    if (f.useHeld) {
      f.use = false;
      if (!kart->powerupHold) {
        kart->powerupHold = true;
        useHeldForBubble = f.altFire;
      }
    } else if (kart->powerupHold) {
      f.use = true;
    }
  }
  kart->useHeld = f.useHeld;
  if (!f.use) return;
  // The choice made when the hold began wins: a hold started with alt fire is used in mode 1,
  // whatever the aim at release. fireMode and useStarted are both settled before onUse runs.
  if (kart->powerupHold) {
    kart->powerupHold = false;
    if (useHeldForBubble) kart->fireMode = 1;
  }
  useStarted = true;
  kart->onUse();
}
