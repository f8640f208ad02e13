// The power-up button: its slide and icon animation, the roulette, what it shows and where.
#include "hud/controls/osd_control_powerup.h"

#include "camera_audio/audio/audio_event_player.h"
#include "framework/database/driver_database_entries.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/input/device_game_system.h"
#include "framework/input/device_input_context.h"
#include "framework/input/touch_buttons.h"
#include "framework/input/touch_controls_handler.h"
#include "framework/race_data_system.h"
#include "framework/race_settings.h"
#include "hud/controls/osd_race_view.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "progression/powerups/powerup_kind.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"
#include "ui/kt_ui_element_base.h"
#include "weapons/powerups/powerup_manager.h"

#include <algorithm>
#include <cstdio>

namespace {
// Each update steps the button's slide, then the icon's animation, then the choice of kind, and
// draws from the result. The order matters: the icon reads the slide state just stepped, and a new
// item flagged while choosing the kind is picked up by the icon on a later update. A queued
// power-up goes before the tutorial's stage, which goes before the racer's own display state.
// Drawing places the control over the touch fire button, and layer depths are applied even while
// the button is hidden.
const char* const kOsdPowerupChildren[OsdControlPowerupBase::kChildren] = {
    "anim",           "nto_background", "base",        "base_overlay",   "base_border", "gloss",     "icon_anim",
    "icon",           "text",           "forward_blue", "forward_yellow", "forward_red", "forward_purple",
    "back_blue",      "back_yellow",    "back_red",    "back_purple",    "left_node",   "right_node"};
// The depth each child takes while the tutorial points at the button; 0 keeps its own.
const uint8_t kOsdPowerupFocusDepths[OsdControlPowerupBase::kChildren] = {
    0, 118, 117, 116, 115, 114, 0, 115, 113, 113, 113, 113, 113, 113, 113, 113, 113, 0, 0};
// Rolled kinds run from 0 to 18, so the roulette can never land on kNoKind, which is 19.
constexpr int32_t kOsdRouletteKinds = 19;
// Fills the event arguments that osdPowerupSound has no sound for.
constexpr int32_t kOsdNoSound = 409;

struct OsdPowerupValues {
  const GameValueEntry* pulse = nullptr;
  const GameValueEntry* disabledAlpha = nullptr;
  const GameValueEntry* disabledTextAlpha = nullptr;
  const GameValueEntry* maximumCycleTime = nullptr;
} g_osdPowerupValues;

float osdPowerupValue(const GameValueEntry* entry) { return GameValueFloat::readEntryNumber(entry); }

// Gives null as soon as one link of the chain is missing, so callers have to cope without a
// button.
const TouchWeaponButton* osdFireButton() {
  const GameModule* game = GameModule::getInstance();
  const DeviceGameSystem* devices = game != nullptr ? game->getDeviceGameSystem() : nullptr;
  const TouchControlsHandler* touch = devices != nullptr ? devices->getTouchControls() : nullptr;
  return touch != nullptr ? touch->getWeaponButton() : nullptr;
}

void osdPowerupSound(int32_t first, int32_t second) {
  if (AudioEventPlayer* audio = AudioEventPlayer::get())
    (void)audio->postEvent(first, second, kOsdNoSound, kOsdNoSound, 5, 1, 2, nullptr, nullptr, 0, nullptr, 1);
}
}  // namespace

void OsdControlPowerupBase::loadClassTweakables() {
  // Only the entries are kept here; their numbers are read at each use through osdPowerupValue.
  g_osdPowerupValues.pulse = GameValueDatabase::findValue("osd.powerup.pulse");
  g_osdPowerupValues.disabledAlpha = GameValueDatabase::findValue("osd.powerup.disabledAlpha");
  g_osdPowerupValues.disabledTextAlpha = GameValueDatabase::findValue("osd.powerup.disabledTextAlpha");
  g_osdPowerupValues.maximumCycleTime = GameValueDatabase::findValue("pickups.powerup.maximumCycleTime");
}

void OsdControlPowerupBase::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kOsdPowerupChildren, kChildren, nameHash);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

void OsdControlPowerupBase::setShown(uint8_t shown) {
  OsdControl::setShown(shown);
  for (UiControl* child : m_children) ui_children::show(child, shown != 0);
}

void OsdControlPowerupBase::onPageReset() {
  // State 0 is enough to restart both animations, since stepSlide and stepIcon set their own start
  // frames when they leave it. The tutorial focus and the captured depths are not touched.
  m_state = m_iconState = 0;
  m_cycleTimer = m_stageTimer = 0.0f;
  m_stage = kNormal;
  m_kind = m_count = 0;
  m_horn = m_queued = m_stopHandled = m_newItem = m_disabled = false;
}

void OsdControlPowerupBase::stepSlide(bool racing, bool finished, float dt) {
  switch (m_state) {
    case 0:
      // A racer who has already finished does not bring the button in, even while the race flow is
      // still running.
      if (racing && !finished) m_state = 1, m_slide = kSlideHidden;
      break;
    case 1:
      // The slide plays frames 0.833 to 1.167, so it takes about a third of a second if dt is in
      // seconds; state 3 plays the same range backwards.
      m_slide += dt;
      if (m_slide >= kSlideIn) m_slide = kSlideIn, m_state = 2;
      break;
    case 2:
      // Leaving starts from the fully-in frame, and only from state 2: a slide that has begun is
      // completed before it can turn round.
      if (finished || !racing) m_slide = kSlideIn, m_state = 3;
      break;
    default:
      m_slide -= dt;
      if (m_slide <= kSlideHidden) m_slide = kSlideHidden, m_state = 0;
      break;
  }
}

void OsdControlPowerupBase::stepIcon(const Entrant& entrant, const Kart* kart, float dt) {
  const bool queued = kart != nullptr && kart->getPowerupModule().queuedKind != kNoKind;
  const int32_t held = entrant.powerupDisplay.state;
  switch (m_iconState) {
    case 0:
      // Whether this is the horn is decided only here, so switching between horn and power-up
      // needs a pass through state 3 and back to 0. A running roulette has a display state other
      // than 0 and so counts as a power-up.
      if (m_state != 0) m_horn = !queued && held == 0, m_iconState = 1, m_iconFrame = 0.0f;
      break;
    case 1:
      m_iconFrame += dt;
      if (m_iconFrame >= kIconRest) m_iconFrame = kIconRest, m_iconState = 2;
      break;
    case 2: {
      // The icon leaves when the button is gone or when the latched horn choice no longer matches
      // what the kart holds or has queued.
      if (m_state == 0 || (m_horn && (queued || held != 0)) || (!m_horn && !queued && held == 0)) m_iconState = 3;
      // Tested after the leave condition so that a new item wins; the leave condition is tested
      // again once the animation has returned to state 2.
      if (m_newItem) m_iconState = 4;
      const TouchWeaponButton* fire = osdFireButton();
      // The horn also looks pressed while its cooldown runs, so it reacts even when the touch
      // button was not what sounded it.
      const bool pressed = (fire != nullptr && fire->isPressed()) || (m_horn && kart != nullptr && kart->getHornCooldown() > 0.0f);
      m_iconFrame = pressed ? kIconPressed : kIconRest;
      break;
    }
    case 3:
      m_iconFrame -= dt;
      if (m_iconFrame <= kSlideHidden) m_iconFrame = kSlideHidden, m_iconState = 0;
      break;
    default:
      m_iconFrame += dt;
      // The flag is cleared only when the animation ends, because clearing it earlier would lose
      // the request and leaving it set would replay the animation for ever.
      if (m_iconFrame >= kSlideIn) m_newItem = false, m_iconState = 2, m_iconFrame = kIconRest;
      break;
  }
}

void OsdControlPowerupBase::rollRoulette(const Entrant& entrant, float dt) {
  // Several updates can pass between rolls; the kind and count stay as they are until the timer
  // runs out.
  m_cycleTimer -= dt;
  if (m_cycleTimer > 0.0f) return;
  const RaceSettingsStore* store = RaceSettingsStore::get();
  const PowerupManager* manager = PowerupManager::get();
  int32_t candidates[kOsdRouletteKinds];
  uint32_t n = 0;
  for (int32_t kind = 0; kind < kOsdRouletteKinds; ++kind) {
    // Leaving out the shown kind makes the picture change on every successful roll. Without the
    // settings store no kind qualifies.
    if (kind == m_kind || store == nullptr || store->rules.enabledPowerups[kind] == 0) continue;
    // Kinds without a weight for this entrant are left out, so the roulette does not show them;
    // without a manager this test is skipped.
    if (manager != nullptr && !manager->weightingTable.hasWeight(&entrant, kind)) continue;
    candidates[n++] = kind;
  }
  UiCommon* common = UiCommon::instance();
  // With no candidates the shown kind stays. The test is also needed because n - 1 is unsigned and
  // would wrap round at zero.
  if (n > 0) {
    // without the UI's generator the roulette still turns, in table order
    const uint32_t pick = common != nullptr ? common->random.rangeUInt(0, n - 1) : 0;
    m_kind = candidates[pick < n ? pick : 0];
    m_count = 1;
    // Clearing m_stopHandled arms the stop sound and new-item animation for the end of this spin.
    m_queued = m_stopHandled = m_newItem = false;
  }
  // Adding to the timer keeps the overshoot: with a pulse of 0.1 and a timer at -0.02, the next
  // roll comes after 0.08.
  m_cycleTimer += osdPowerupValue(g_osdPowerupValues.pulse);
}

void OsdControlPowerupBase::takeHeld(const Entrant& entrant) {
  m_cycleTimer = 0.0f;
  m_kind = entrant.powerupDisplay.kind;
  m_count = entrant.powerupDisplay.count;
  m_queued = false;
  // A change from any count but 1 replays the new-item animation: 3 to 2 and 2 to 1 do, 1 to 0
  // does not. The roulette leaves the count at 1, so its end is announced through m_stopHandled
  // instead.
  if (m_count != m_previousCount && m_previousCount != 1) m_newItem = true;
  m_previousCount = m_count;
}

void OsdControlPowerupBase::chooseKind(Entrant& entrant, const Kart* kart, float dt) {
  // A queued power-up returns early, so the tutorial's stage timer stands still while one is
  // waiting.
  if (kart != nullptr && kart->getPowerupModule().queuedKind != kNoKind) {
    m_kind = kart->getPowerupModule().queuedKind;
    // Setting both counts together keeps the queued amount from looking like a change to takeHeld
    // later.
    m_count = m_previousCount = kart->getPowerupModule().queuedCount;
    m_queued = true;
    return;
  }
  if (m_stage == kStopped) {
    // m_stopHandled limits this to once per stop, although this branch runs on every update while
    // the stage lasts.
    if (!m_stopHandled) osdPowerupSound(16, kOsdNoSound), m_stopHandled = m_newItem = true;
    return takeHeld(entrant);
  }
  if (m_stage == kSpinning) {
    // The exact comparison works because setTutorialStage stores 0 and the next line adds dt, so
    // later updates no longer match once time has moved on.
    if (m_stageTimer == 0.0f) osdPowerupSound(15, 16);
    m_stageTimer += dt;
    // When the time is up only the stage changes; the stop branch above takes the held item on the
    // next update.
    if (m_stageTimer < osdPowerupValue(g_osdPowerupValues.maximumCycleTime)) rollRoulette(entrant, dt);
    else m_stage = kStopped;
  } else if (entrant.powerupDisplay.state == 2) {
    if (!m_stopHandled) m_stopHandled = m_newItem = true;
    return takeHeld(entrant);
  } else if (entrant.powerupDisplay.state == 1) {
    rollRoulette(entrant, dt);
  } else {
    // A zero timer makes the next roulette roll on its first update with a positive dt. The kind
    // is left as it was, which is why draw tests m_horn before using it.
    m_cycleTimer = 0.0f;
    m_queued = false;
  }
  m_previousCount = m_count;
}

void OsdControlPowerupBase::onPageUpdate(float dt) {
  Entrant* entrant = getOsdPage() != nullptr ? getOsdPage()->getTargetEntrant() : nullptr;
  const Kart* kart = entrant != nullptr ? entrant->kart : nullptr;
  if (entrant != nullptr) {
    const int32_t flow = osd_race::flowState();
    stepSlide(flow == osd_race::kStarting || flow == osd_race::kRunning, entrant->score.finished != 0, dt);
    stepIcon(*entrant, kart, dt);
    chooseKind(*entrant, kart, dt);
    // The button greys while an effect is active, the kart is ghosted or the entrant is locked;
    // without a kart it is not greyed.
    m_disabled = kart != nullptr && (kart->isPowerupEffectActive() || kart->getGhostFlags().isGhostedOnly() ||
                                     entrant->powerupStatus.locked != 0);
    // the fire button answers to the button the racer sees
    if (entrant->inputContext != nullptr) entrant->inputContext->setPowerupControlShown(isReady());
  }
  // Has to come before draw, because it shows every child and draw then hides the ones that do not
  // apply.
  setShown(m_state != 0 ? 1 : 0);
  if (m_state != 0 && entrant != nullptr) draw(*entrant);
  applyDepths();
}

void OsdControlPowerupBase::place() {
  const TouchWeaponButton* fire = osdFireButton();
  setOverrideName("Powerup.Matrix");
  KtMatrix4 placed;
  // Turns the button's screen fraction into 1280 by 720 canvas units and flips y: a position of
  // (0.9, 0.8) becomes about (1152, 144).
  if (fire != nullptr) placed.col[3] = KtVector4{1280.0f * fire->getPosition().x, 720.0f - 720.0f * fire->getPosition().y, 0.0f, 1.0f};
  setMatrix(placed);
  // Drops an override matrix set from outside, so getOverrideMatrix returns null and the placement
  // above is what remains.
  clearOverrideMatrix();
}

void OsdControlPowerupBase::draw(const Entrant& entrant) {
  place();
  if (UiControl* nto = m_children[kNtoBackground]) {
    const bool second = osd_race::secondDisplay();
    nto->setShown(second ? 1 : 0);
    // Bit 1 is the device screen, so this background appears only there, and only while a second
    // display is in use.
    if (second) nto->setDisplayMask(1);
  }
  ui_children::frame(m_children[kAnim], m_slide);
  ui_children::frame(m_children[kIconAnim], m_iconFrame);
  if (m_horn) {
    std::snprintf(m_iconName, sizeof(m_iconName), "PowerUpIcons.%s", "Horn");
    ui_children::overrideName(m_children[kIcon], m_iconName);
    ui_children::alpha(m_children[kIcon], 1.0f);
  } else {
    const PowerupDatabaseEntry* row = RaceDataSystem::getPowerupEntry(m_kind);
    // Without a database row the icon keeps its last name.
    if (row != nullptr) {
      const GameValueEntry* name = m_queued ? row->OverrideIdHeld : row->OverrideId;
      std::snprintf(m_iconName, sizeof(m_iconName), "%s", name != nullptr ? GameValueString::readEntry(name) : "");
      ui_children::overrideName(m_children[kIcon], m_iconName);
    }
    // The tuning value is on a scale of 0 to 255: 128 gives an opacity of about 0.5, and the clamp
    // catches values outside the scale.
    const float a = m_disabled ? osdPowerupValue(g_osdPowerupValues.disabledAlpha) : 255.0f;
    ui_children::alpha(m_children[kIcon], std::clamp(a / 255.0f, 0.0f, 1.0f));
  }
  if (m_horn || m_count < 2) {
    ui_children::show(m_children[kText], false);
    ui_children::alpha(m_children[kText], 1.0f);
  } else {
    // The cap keeps the number to three digits, which with the terminator fills the four bytes of
    // m_countText.
    std::snprintf(m_countText, sizeof(m_countText), "%d", std::min(m_count, 999));
    ui_children::text(m_children[kText], m_countText, false);
    ui_children::show(m_children[kText], true);
    ui_children::alpha(m_children[kText],
                       m_disabled ? osdPowerupValue(g_osdPowerupValues.disabledTextAlpha) / 255.0f : 1.0f);
  }
  const bool bubble = m_kind == kBubbleTrap || m_kind == kTripleBubbleTrap;
  const bool ricochet = m_kind == kRicochetProjectile || m_kind == kTripleRicochetProjectile;
  const bool homing = m_kind == kHomingProjectile || m_kind == kTripleHomingProjectile;
  // An arrow needs both a matching kind and the entrant's perk flag. The horn test is needed
  // because m_kind can still hold the last power-up.
  ui_children::show(m_children[kForwardBlue], !m_horn && bubble && entrant.writablePerkFlag(15));
  ui_children::show(m_children[kBackYellow], !m_horn && ricochet && entrant.writablePerkFlag(13));
  ui_children::show(m_children[kBackRed], !m_horn && homing && entrant.writablePerkFlag(14));
  for (int32_t hidden : {kBackBlue, kForwardYellow, kForwardRed, kBackPurple, kForwardPurple})
    ui_children::show(m_children[hidden], false);
}

void OsdControlPowerupBase::applyDepths() {
  for (int32_t i = 0; i < kChildren; ++i) {
    // Entries of 0 are the two animation controls and the two pointer nodes, whose layers are left
    // alone.
    if (kOsdPowerupFocusDepths[i] == 0 || m_children[i] == nullptr) continue;
    KtUIElementBase* element = m_children[i]->getDisplayElement(0);
    if (element == nullptr) continue;
    // the depth is the layer key's upper seven bits: 127 - layer
    if (m_depths[i] == kUncaptured) m_depths[i] = static_cast<uint8_t>(element->getPassLayer() >> 1);
    const uint8_t depth = m_focus ? kOsdPowerupFocusDepths[i] : m_depths[i];
    // The layer counts the opposite way to the depth: a focus depth of 118 becomes layer 9, and
    // 113 becomes layer 14.
    element->setLayer(127 - depth, false);
  }
}

const KtVector4* OsdControlPowerupBase::getNodeScreenPosition(int32_t display, bool) {
  const TouchWeaponButton* fire = osdFireButton();
  // A button in the right half of the screen uses the left node, so the pointer does not run off
  // the edge; without a button the right node is used.
  UiControl* node = m_children[fire != nullptr && fire->getPosition().x > 0.5f ? kLeftNode : kRightNode];
  const KtMatrix4* world = node != nullptr ? node->getNodeWorldMatrix(display) : nullptr;
  if (world == nullptr) return nullptr;
  // Each display has its own slot, so a returned pointer stays valid with the control, but the
  // next call for the same display overwrites its value.
  KtVector4& out = m_nodePositions[display == 1 ? 1 : 0];
  // Reverses the mapping in place(): canvas point (320, 540) becomes (0.25, 0.25).
  out = KtVector4{world->col[3].x / 1280.0f, 1.0f - world->col[3].y / 720.0f, 0.0f, 0.0f};
  return &out;
}
