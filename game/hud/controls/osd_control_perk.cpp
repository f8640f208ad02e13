// The perk markers: which effect a marker shows and how it grows, wobbles and shrinks; where the
// markers sit over the karts and which four are drawn; and the equipped perks' icons.
#include "hud/controls/osd_control_perk.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/kart_icon_vfx_trigger.h"
#include "framework/message_subscriptions.h"
#include "hud/controls/osd_race_view.h"
#include "hud/osd_page_manager.h"
#include "hud/osd_viewport_layout.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_codes.h"
#include "progression/perks/perk_instants.h"
#include "progression/perks/perk_nodes.h"
#include "progression/unlocks/unlock_system.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// The place of a name here is the index of its child in m_children, so the list has to keep the
// order of the Child enum: registerChild stores by the slot that the name matches.
const char* const kOsdPerkNodeChildren[OsdControlPerkNode::kChildren] = {"anim",         "icon",      "timer_green",
                                                                         "timer_yellow", "timer_red", "timer_grey"};
// A marker's place in this list is also the index of the entrant it follows, as onPageUpdate gives
// marker i the entrant at i.
const char* const kOsdPerkChildren[OsdControlPerkBase::kMarkers] = {
    "perk_effect_01", "perk_effect_02", "perk_effect_03", "perk_effect_04",
    "perk_effect_05", "perk_effect_06", "perk_effect_07", "perk_effect_08"};
const char* const kOsdPerkIconChildren[OsdControlPerkIconsBase::kSlots] = {"perk00", "perk01", "perk02"};
// Indexed by instant kind. Kinds 6 and 9 have an empty name, for which draw sets no texture and
// the icon child keeps the one it had.
const char* const kOsdInstantImages[11] = {"powerup_steal.tga",       "receive_coins.tga",   "receive_xp.tga",
                                           "powerup_stolen.tga",      "enhanced_damage_hit.tga", "coin_loss.tga",
                                           "",                        "receive_health.tga",  "powerup_stolen.tga",
                                           "",                        "damage_warning.tga"};
// The colour tags in order Good, Bad, Coins, Other, and the timer child each shows.
const char* const kOsdPerkTags[4] = {"PerkVFXGood", "PerkVFXBad", "PerkVFXCoins", "PerkVFXOther"};
// Parallel to kOsdPerkTags: tag 1, PerkVFXBad, picks the red timer and tag 2, PerkVFXCoins, the
// yellow one.
const int32_t kOsdTagTimers[4] = {OsdControlPerkNode::kTimerGreen, OsdControlPerkNode::kTimerRed,
                                  OsdControlPerkNode::kTimerYellow, OsdControlPerkNode::kTimerGrey};
// Frame counts in the tweakables are divided by this to become animation time in seconds: a value
// of 30 gives 0.5.
constexpr float kOsdPerkFps = 60.0f;
// Index of PerkVFXOther in kOsdPerkTags; glowColour hands it on while the wreck instant is
// current.
constexpr int32_t kOsdWreckColour = 3;
// The kind whose image is receive_health.tga. checkWreck compares against it to cut the wreck
// marker short when health is what comes next.
constexpr int32_t kOsdHealthInstant = 7;

// Indexes both kOsdPerkValueNames and g_osdPerkValues. A new value needs its name at the same
// place in the name list, or the values after it read the wrong tweakable.
enum OsdPerkValue : int32_t {
  kOffsetX, kOffsetZ, kOffsetY, kOffsetYStart, kOffsetYEnd, kScale, kStartFrame, kEndFrame, kAnimSpeedIn,
  kAnimSpeedOut, kScaleTimeIn, kScaleTimeOut, kConeRadiusMax, kConeRadiusMin, kFarDepthMax, kFarDepthMin,
  kNearDepthMax, kNearDepthMin, kScaleNearLimit, kScaleFarLimit, kInstantDisplayTime, kTimerEndFrame, kTimerScale,
  kInstantEffectCooldown, kWobbleTime, kWobbleGraph, kWobbleMultiplier, kOsdPerkValues
};
const char* const kOsdPerkValueNames[kOsdPerkValues] = {
    "offsetX", "offsetZ", "offsetY", "offsetYStart", "offsetYEnd", "scale", "start_frame", "end_frame",
    "animSpeedIn", "animSpeedOut", "scaleTimeIn", "scaleTimeOut", "coneRadiusMax", "coneRadiusMin", "farDepthMax",
    "farDepthMin", "nearDepthMax", "nearDepthMin", "scaleNearLimit", "scaleFarLimit", "instantDisplayTime",
    "timerEndFrame", "timerScale", "instantEffectCooldown", "instantScaleWobbleTime", "instantScaleWobbleGraph",
    "instantScaleWobbleMultiplier"};
// Filled by loadClassTweakables and shared by all markers. Entries stay null until then, and for
// that reason the wobble graph is tested before use.
const GameValueEntry* g_osdPerkValues[kOsdPerkValues] = {};

float osdPerk(OsdPerkValue v) { return GameValueFloat::readEntryNumber(g_osdPerkValues[v]); }
float osdPerkFrame(OsdPerkValue v) { return osdPerk(v) / kOsdPerkFps; }
float osdClamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The colour tag index (0-3) of an effect's first tag that is one, 4 for none.
int32_t osdFirstTag(const PerkEffect& effect) {
  // Bounded by the array size as well as the stored count, so a count above kMaxContexts cannot
  // read past the contexts. The outer loop runs over the effect's own tags, so its order decides,
  // not the order of kOsdPerkTags.
  for (uint32_t c = 0; c < effect.contextCount && c < PerkEffect::kMaxContexts; ++c)
    for (int32_t t = 0; t < 4; ++t)
      if (static_cast<uint32_t>(effect.contexts[c]) == perkNameHash(kOsdPerkTags[t])) return t;
  return OsdControlPerkNode::kNoColour;
}

// Compares hashes of tag names, as the contexts hold hashes and not text.
bool osdHasTag(const PerkEffect& effect, const char* tag) {
  const uint32_t hash = perkNameHash(tag);
  for (uint32_t c = 0; c < effect.contextCount && c < PerkEffect::kMaxContexts; ++c)
    if (static_cast<uint32_t>(effect.contexts[c]) == hash) return true;
  return false;
}

// The racer's running timed effect with an icon, and its age.
const PerkEffect* osdRunningEffect(const Entrant* entrant, float& age) {
  age = 0.0f;
  if (entrant == nullptr) return nullptr;
  const PerkEffect* effect = entrant->perkMachine.getIcon(age);
  // An effect without an icon name counts as no effect at all, so it neither opens a marker nor
  // keeps one open. The age may still have been written, so use it only with a non-null result.
  return effect != nullptr && effect->Icon != nullptr && effect->Icon[0] != '\0' ? effect : nullptr;
}
}  // namespace

const char* OsdControlPerkNode::instantImage(int32_t kind) {
  // Kinds outside 0 to 10, the wreck or none included if they lie there, give an empty name rather
  // than reading past the table.
  return kind >= 0 && kind < 11 ? kOsdInstantImages[kind] : "";
}

void OsdControlPerkNode::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kOsdPerkNodeChildren, kChildren, nameHash);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

// The timer children are left out because draw picks which one of them shows.
void OsdControlPerkNode::setShown(uint8_t shown) {
  OsdControl::setShown(shown);
  ui_children::show(m_children[kAnim], shown != 0);
  ui_children::show(m_children[kIcon], shown != 0);
}

// Clears the state machine and the placement but keeps the entrant and the bound children.
// projectMarkers calls it on each pass for a marker without an entrant, so it has to stay cheap
// and repeatable.
void OsdControlPerkNode::onPageReset() {
  state = kHidden;
  timed = nullptr;
  pendingKind = currentKind = lastInstantKind = kNoInstant;
  pendingColour = currentColour = kNoColour;
  pendingFlag = currentFlag = 1;
  instantTimer = 0.0f;
  timerChild = kNoTimer;
  frame = osdPerkFrame(kStartFrame);
  scaleTimer = cooldown = wobbleTimer = 0.0f;
  wobbleScale = 1.0f;
  quickFinish = false;
  screenPoint = KtVector4{10.0f, 10.0f, 0.0f, 0.0f};
  distance = centreDistance = markerScale = opacity = weight = targetWeight = heightOffset = 0.0f;
}

// Compares the effect by address: if another effect has taken over as the racer's icon, the old
// one counts as ended and the marker shrinks before the new one is taken.
bool OsdControlPerkNode::timedStillRunning() const {
  float age = 0.0f;
  return timed != nullptr && osdRunningEffect(entrant, age) == timed;
}

// An instant hides the timed effect, so its colour wins even when a timed effect is still held
// underneath.
int32_t OsdControlPerkNode::glowColour() const {
  if (currentKind != kNoInstant) return currentColour;
  return timed != nullptr ? osdFirstTag(*timed) : kNoColour;
}

// Reads the colour from the current effect, so it must run before that effect is cleared; finish
// keeps to this order. Without a message system or an entrant nothing is posted.
void OsdControlPerkNode::postIcon(bool arrived) const {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr || entrant == nullptr) return;
  KartIconVfxTrigger trigger;
  trigger.kart = entrant->kart;
  trigger.on = arrived ? 1u : 0u;
  trigger.icon = static_cast<uint32_t>(glowColour());
  bus->post(&trigger.header, "KARTICONVFXTRIGGER", sizeof(trigger));
}

void OsdControlPerkNode::takeTimedEffect() {
  float age = 0.0f;
  const PerkEffect* running = osdRunningEffect(entrant, age);
  // A new effect is taken only while hidden, so icon and timer never change on a marker that is on
  // screen.
  if (state != kHidden || running == nullptr) return;
  // The cooldown left by an instant holds back the return of the same timed effect, but a
  // different one may grow at once.
  if (running != timed) cooldown = 0.0f;
  timed = running;
  const int32_t tag = osdFirstTag(*running);
  timerChild = tag < 4 ? kOsdTagTimers[tag] : kNoTimer;
}

void OsdControlPerkNode::checkWreck() {
  const OsdPage* page = getOsdPage();
  // Only the racer that the page follows gets a wreck marker; on other karts this step does
  // nothing.
  if (entrant == nullptr || entrant->kart == nullptr || page == nullptr || page->getTargetEntrant() != entrant) return;
  const KartDamage& damage = entrant->kart->getDamage();
  // The threshold sits just under 1 so that a ratio of 0.9995 counts as full damage. A kart under
  // repair no longer counts as wrecked, which lets its marker go.
  const bool wrecked = damage.getDamageRatio() >= 0.999f && !damage.isRepairing();
  if (wrecked && currentKind != kWreckInstant) {
    // Overwrites any instant already waiting. From hidden, takePendingInstant makes the wreck
    // current in this same update; otherwise it waits until the marker has shrunk.
    pendingKind = kWreckInstant, pendingColour = kOsdWreckColour, pendingFlag = 0;
    if (state != kHidden) state = kShrinking;
  } else if (!wrecked && currentKind == kWreckInstant) {
    instantTimer = 0.0f, state = kShrinking, scaleTimer = 0.0f, cooldown = 0.0f;
    // With a health instant waiting, the wreck marker skips its shrink: stepState puts the frame
    // at the start and finishes in this update, so the health icon can be taken on the next one.
    if (pendingKind == kOsdHealthInstant) quickFinish = true;
  }
}

// Moves the queued instant into the current one. The queue holds a single kind, which stays
// pending until the marker is hidden, unless a later one replaces it.
void OsdControlPerkNode::takePendingInstant() {
  if (pendingKind == kNoInstant) return;
  if (pendingKind == currentKind) {
    // The same kind again extends the display instead of restarting it: the full time is restored,
    // a shrinking marker turns back to growing, and the icon wobbles once. A wobble still running
    // is not restarted.
    instantTimer = osdPerk(kInstantDisplayTime);
    if (state != kShowing) state = kGrowing;
    if (wobbleTimer <= 0.0f) wobbleTimer = osdPerk(kWobbleTime);
    pendingKind = kNoInstant;
    return;
  }
  if (state != kHidden || currentKind == kWreckInstant) {
    // the marker makes way first; the new kind waits for it
    if (state != kShrinking) scaleTimer = 0.0f;
    state = kShrinking;
    return;
  }
  currentKind = pendingKind, currentColour = pendingColour, currentFlag = pendingFlag;
  instantTimer = osdPerk(kInstantDisplayTime);
  pendingKind = kNoInstant;
  // The cooldown separates repeats of one kind. A kind other than the last one finished does not
  // wait for it.
  if (currentKind != lastInstantKind) cooldown = 0.0f;
}

void OsdControlPerkNode::stepInstant(float dt) {
  if (currentKind == kNoInstant) return;
  // Counts down while growing too, cooldown included, so the display time runs from when the kind
  // was taken. If it runs out early, the marker still grows fully and shrinks once it is showing.
  instantTimer -= dt;
  // The wreck is exempt from the time limit; checkWreck ends it when the kart is no longer
  // wrecked.
  if (instantTimer < 0.0f && currentKind != kWreckInstant && state == kShowing)
    instantTimer = 0.0f, state = kShrinking, scaleTimer = 0.0f;
}

void OsdControlPerkNode::stepWobble(float dt) {
  // The wobble timer stands still while the marker grows or shrinks, so a wobble queued then plays
  // once the marker is showing.
  if (wobbleTimer > 0.0f && state == kShowing) {
    const float length = osdPerk(kWobbleTime);
    // Progress from 0 to 1 as the timer runs down: with a length of 0.5 and 0.2 left, f is 1 - 0.4
    // = 0.6. A length of zero gives 1, the end of the curve.
    const float f = 1.0f - osdClamp01(length > 0.0f ? wobbleTimer / length : 0.0f);
    const GameValueEntry* graph = g_osdPerkValues[kWobbleGraph];
    const GameValueControlCurve* curve = graph != nullptr ? GameValueCurve::getControlPoints(graph->value) : nullptr;
    // without a wobble curve the icon keeps its size rather than vanishing for the wobble
    wobbleScale = curve != nullptr ? 2.0f * osdPerk(kWobbleMultiplier) * GameValueCurve::sample(*curve, f) : 1.0f;
    wobbleTimer -= dt;
    if (wobbleTimer <= 0.0f) wobbleTimer = 0.0f, wobbleScale = 1.0f;
  } else {
    wobbleScale = 1.0f;
  }
}

// Runs at the end of a shrink and clears only what was on show. After an instant, a timed effect
// underneath stays held and can grow again once the cooldown is over; after a timed effect, timed
// is dropped so that the next update looks afresh.
void OsdControlPerkNode::finish() {
  frame = osdPerkFrame(kStartFrame);
  // Posted before currentKind and timed are cleared, as glowColour needs them to name the colour
  // that goes out.
  postIcon(false);
  if (currentKind != kNoInstant) {
    cooldown = osdPerk(kInstantEffectCooldown);
    lastInstantKind = currentKind;
  } else {
    timed = nullptr;
  }
  state = kHidden;
  scaleTimer = 0.0f;
  quickFinish = false;
  currentKind = kNoInstant, currentColour = kNoColour;
}

void OsdControlPerkNode::stepState(float dt) {
  const float start = osdPerkFrame(kStartFrame);
  const float end = osdPerkFrame(kEndFrame);
  switch (state) {
    case kGrowing: {
      // Waits in the growing state at the start frame until the cooldown has run out; onPageUpdate
      // counts it down.
      if (cooldown > 0.0f) break;
      // A repeat that turned a shrinking marker round jumps to the end frame, so its grow
      // animation is not played a second time.
      if (wobbleTimer > 0.0f) frame = end;
      frame += osdPerk(kAnimSpeedIn) * dt;
      scaleTimer += dt;
      const float in = osdPerk(kScaleTimeIn);
      // A scale time of zero or less counts as done at once, which also avoids the division.
      const float s = in > 0.0f ? osdClamp01(scaleTimer / in) : 1.0f;
      // Blends from the start height to the rest height: with 1 and 2 and s at 0.25 the marker
      // stands at 1.25.
      heightOffset = osdPerk(kOffsetYStart) + (osdPerk(kOffsetY) - osdPerk(kOffsetYStart)) * s;
      // Growing ends when both the animation and the height blend are complete, whichever takes
      // longer. The shrink below ends as soon as either one is.
      if (frame >= end && s >= 1.0f) frame = end, state = kShowing, scaleTimer = 0.0f, postIcon(true);
      break;
    }
    case kShowing:
      frame = end;
      // Leaving the running race closes the marker whatever it shows. A timed effect also closes
      // it by ending, but not while an instant covers it.
      if (osd_race::flowState() != osd_race::kRunning || (currentKind == kNoInstant && !timedStillRunning()))
        state = kShrinking, scaleTimer = 0.0f;
      break;
    case kShrinking: {
      frame -= osdPerk(kAnimSpeedOut) * dt;
      scaleTimer += dt;
      const float out = osdPerk(kScaleTimeOut);
      const float s = out > 0.0f ? osdClamp01(scaleTimer / out) : 1.0f;
      heightOffset = osdPerk(kOffsetY) + (osdPerk(kOffsetYEnd) - osdPerk(kOffsetY)) * s;
      if (quickFinish) frame = start, heightOffset = osdPerk(kOffsetY);
      if (frame <= start || s >= 1.0f) finish();
      break;
    }
    default:
      // Only starts the growth; the first step of it comes with the next update.
      if (osd_race::flowState() == osd_race::kRunning && (timed != nullptr || currentKind != kNoInstant))
        state = kGrowing, frame = start, scaleTimer = 0.0f;
      break;
  }
}

// The order matters: the wreck is queued before pending instants are taken, and both before
// stepState, so a hidden marker can start growing in the same update. Drawing comes last and uses
// the height, frame and wobble settled here.
void OsdControlPerkNode::onPageUpdate(float dt) {
  takeTimedEffect();
  checkWreck();
  takePendingInstant();
  stepInstant(dt);
  // The rest height is the default for hidden and showing; growing and shrinking write their blend
  // over it in stepState.
  heightOffset = osdPerk(kOffsetY);
  if (cooldown > 0.0f) cooldown -= dt;
  stepWobble(dt);
  stepState(dt);
  const bool shown = state != kHidden && (timed != nullptr || currentKind != kNoInstant);
  setShown(shown ? 1 : 0);
  if (shown) draw();
}

// Uses the point, scale and opacity that projectMarkers left for this frame, so the base has to
// project before it updates the markers.
void OsdControlPerkNode::draw() {
  setOverrideName("PerkEffect.Position");
  const OsdPage* page = getOsdPage();
  const OsdViewportLayout* layout = page != nullptr ? page->getViewportLayout() : nullptr;
  if (layout != nullptr)
    layout->buildPlacementMatrix(getDisplayElement(0), screenPoint, 0.0f, wobbleScale * markerScale, m_matrix, 1);
  ui_children::alpha(m_children[kAnim], opacity);
  ui_children::alpha(m_children[kIcon], opacity);
  ui_children::frame(m_children[kAnim], frame);
  // All timers go off first, as the colour may have changed since the last draw and the old one
  // would stay visible.
  for (int32_t t = kTimerGreen; t <= kTimerGrey; ++t) ui_children::show(m_children[t], false);
  // The range stops at red: with the grey timer or none, timer is null and no countdown shows.
  UiControl* timer = timerChild >= kTimerGreen && timerChild <= kTimerRed ? m_children[timerChild] : nullptr;
  if (timer != nullptr) {
    timer->setOverrideName("PerkEffect.PositionTimer");
    timer->setAnimationFrame(frame);
    // Only the three diagonal terms are written, so the timer is scaled evenly about its own
    // origin.
    KtMatrix4 scaled;
    const float s = osdPerk(kTimerScale);
    scaled.col[0].x = scaled.col[1].y = scaled.col[2].z = s;
    timer->setMatrix(scaled);
  }
  // An instant's image covers the icon of a timed effect that is still running below it.
  const char* image = currentKind == kNoInstant ? (timed != nullptr ? timed->Icon : "") : instantImage(currentKind);
  if (UiControl* icon = m_children[kIcon]) {
    icon->setOverrideName(UiCommon::getDefaultDummyName());
    if (image != nullptr && image[0] != '\0')
      icon->setTextureParams(UiCommon::getSilhouetteName(8), UiCommon::getImageFolder(8), image);
  }
  float age = 0.0f;
  // A countdown needs a positive lifetime, which also guards the division below, and an effect
  // still running, since the age belongs to it. Instants and effects tagged "daze" show none.
  const bool countdown = timed != nullptr && timed->Lifetime > 0.0f && osdRunningEffect(entrant, age) == timed &&
                         !osdHasTag(*timed, "daze") && currentKind == kNoInstant;
  if (timer == nullptr) return;
  timer->setShown(countdown ? 1 : 0);
  // Runs backwards from the end frame as time passes: at age 4 of a lifetime of 10 the timer
  // stands at 0.6 of its length.
  if (countdown) timer->setAnimationFrame((timed->Lifetime - age) / timed->Lifetime * osdPerkFrame(kTimerEndFrame));
}

OsdControlPerkBase::OsdControlPerkBase(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {
  m_instant.callback = MessageDelegate::Callback::fromMember(this, &OsdControlPerkBase::onInstantEffect);
}

// Looks the entries up once and keeps the pointers, while the numbers are read through them at
// each use.
void OsdControlPerkBase::loadClassTweakables() {
  char name[96];
  for (int32_t i = 0; i < kOsdPerkValues; ++i) {
    std::snprintf(name, sizeof(name), "osd.perkeffect.%s", kOsdPerkValueNames[i]);
    g_osdPerkValues[i] = GameValueDatabase::findValue(name);
  }
}

void OsdControlPerkBase::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kOsdPerkChildren, kMarkers, nameHash);
  if (slot < 0) return;
  // a marker of another class cannot follow a kart: left unbound
  auto* marker = dynamic_cast<OsdControlPerkNode*>(child);
  // Also stores null, so registering a child of another class, or none, empties the slot. The
  // loops over m_markers test for that.
  m_markers[slot] = marker;
  if (marker != nullptr) marker->setOwnerPage(getOwnerPage());
}

void OsdControlPerkBase::onPageReset() {
  m_cycle.state = OsdVisibilityCycle::kHidden;
  for (OsdControlPerkNode* marker : m_markers)
    if (marker != nullptr) marker->onPageReset();
}

void OsdControlPerkBase::onRaceFlowInitialise() {
  const MessageSubscription instant{"MessagePerkInstantEffectTriggered", &m_instant};
  subscribeMessages(&instant, 1, true, getClassName());
}

void OsdControlPerkBase::onRaceFlowUninitialise() {
  // Names the same message and delegate as the subscription made at initialise, so that the two
  // calls pair up.
  const MessageSubscription instant{"MessagePerkInstantEffectTriggered", &m_instant};
  subscribeMessages(&instant, 1, false, getClassName());
}

void OsdControlPerkBase::onInstantEffect(MessageRecord* record) {
  struct Payload {
    MessageRecord header;
    MessagePerkInstantEffectTriggered effect;
  };
  // The size is checked before the cast, so a record too short to hold the effect is dropped
  // unread.
  if (record == nullptr || record->size < sizeof(Payload)) return;
  const auto* payload = reinterpret_cast<const Payload*>(record);
  // The entrant is tested for null first, so an effect without a target does not match markers
  // that have no racer.
  for (OsdControlPerkNode* marker : m_markers)
    if (marker != nullptr && marker->entrant != nullptr && marker->entrant == payload->effect.target)
      marker->queueInstant(payload->effect.code, payload->effect.feedback);
}

// Works in three passes: place each marker and find its fade, rank the visible ones by distance,
// then move the weights and apply them to the opacity. The last pass needs the target weights of
// the other two.
void OsdControlPerkBase::projectMarkers(float dt) {
  const OsdPage* page = getOsdPage();
  const OsdViewportLayout* layout = page != nullptr ? page->getViewportLayout() : nullptr;
  const Entrant* target = page != nullptr ? page->getTargetEntrant() : nullptr;
  const OsdMarkerLimits limits{osdPerk(kConeRadiusMax), osdPerk(kConeRadiusMin), osdPerk(kFarDepthMax),
                               osdPerk(kFarDepthMin),   osdPerk(kNearDepthMax), osdPerk(kNearDepthMin),
                               osdPerk(kScaleNearLimit), osdPerk(kScaleFarLimit)};
  OsdControlPerkNode* visible[kMarkers] = {};
  int32_t count = 0;
  for (OsdControlPerkNode* marker : m_markers) {
    if (marker == nullptr) continue;
    if (marker->entrant == nullptr) {
      marker->onPageReset();
      continue;
    }
    const Kart* kart = marker->entrant->kart;
    float distance = 0.0f;
    const bool seen = kart != nullptr && layout != nullptr &&
                      layout->getVisibleDistance(*kart->getWorldTransform(), distance, 0.0f, osdPerk(kFarDepthMax));
    if (!seen) {
      // Weight goes to zero at once, not gradually, so a kart coming back into view fades in from
      // nothing.
      marker->screenPoint = KtVector4{10.0f, 10.0f, 0.0f, 0.0f};
      marker->distance = marker->centreDistance = marker->opacity = 0.0f;
      marker->weight = marker->targetWeight = marker->heightOffset = 0.0f;
      continue;
    }
    marker->distance = distance;
    const KtMatrix4& world = *kart->getWorldTransform();
    KtMatrix4 anchor = world;
    for (int32_t lane = 0; lane < 3; ++lane) {
      // The offsets follow the kart's own axes, so the marker leans with the kart. The height is
      // the one stepState set in the previous update, as markers are updated after this.
      const float along[3] = {osdPerk(kOffsetX), marker->heightOffset, osdPerk(kOffsetZ)};
      anchor.col[3].x += world.col[lane].x * along[lane];
      anchor.col[3].y += world.col[lane].y * along[lane];
      anchor.col[3].z += world.col[lane].z * along[lane];
    }
    float angle = 0.0f;
    (void)layout->projectPoint(anchor, 1, marker->screenPoint, angle);
    // Returns the fade and also writes the marker's scale and centre distance.
    marker->opacity = OsdViewportLayout::computeMarkerFade(marker->screenPoint, distance, limits, marker->markerScale,
                                                           marker->centreDistance);
    // The viewed racer's own marker ignores the distance fade and scaling, but it still takes part
    // in the ranking and is subject to its weight.
    if (marker->entrant == target) marker->opacity = 1.0f, marker->markerScale = osdPerk(kScale);
    if (marker->opacity > 0.0f) visible[count++] = marker;
    else marker->targetWeight = 0.0f;
  }
  // only the nearest few are drawn: the others fade out through their weight
  // eight at most: an insertion sort, stable and without the heap a library sort may take
  for (int32_t i = 1; i < count; ++i)
    for (int32_t j = i; j > 0 && visible[j]->distance < visible[j - 1]->distance; --j) std::swap(visible[j], visible[j - 1]);
  for (int32_t i = 0; i < count; ++i) visible[i]->targetWeight = i < kNearest ? 1.0f : 0.0f;
  for (OsdControlPerkNode* marker : m_markers) {
    if (marker == nullptr || marker->entrant == nullptr) continue;
    // A full fade takes half a second: with dt at 0.1 the weight moves by 0.2. The min and max
    // stop it at its target instead of overshooting.
    const float step = 2.0f * dt;
    if (marker->weight < marker->targetWeight) marker->weight = std::min(marker->targetWeight, marker->weight + step);
    else marker->weight = std::max(marker->targetWeight, marker->weight - step);
    // Multiplying in place works because opacity is computed anew above on each pass.
    marker->opacity *= marker->weight;
  }
}

void OsdControlPerkBase::onPageUpdate(float dt) {
  const int32_t flow = osd_race::flowState();
  m_cycle.step(flow == osd_race::kRunning, flow != osd_race::kRunning);
  setShown(m_cycle.visible() ? 1 : 0);
  // Projects with the entrants assigned in the previous update, so a marker given a new racer is
  // placed from the next one on.
  if (m_cycle.visible()) projectMarkers(dt);
  const uint32_t count = osd_race::entrantCount();
  for (int32_t i = 0; i < kMarkers; ++i) {
    if (m_markers[i] == nullptr) continue;
    // Markers beyond the entrant count get null, which makes the next projection reset them.
    m_markers[i]->entrant = static_cast<uint32_t>(i) < count ? osd_race::entrantAt(static_cast<uint32_t>(i)) : nullptr;
    // Runs even when the base is hidden, so that markers can finish shrinking after the race
    // stops.
    m_markers[i]->onPageUpdate(dt);
  }
}

void OsdControlPerkIconsBase::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kOsdPerkIconChildren, kSlots, nameHash);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

void OsdControlPerkIconsBase::setShown(uint8_t shown) {
  OsdControl::setShown(shown);
  for (UiControl* child : m_children) ui_children::show(child, shown != 0);
}

void OsdControlPerkIconsBase::onPageUpdate(float) {
  const OsdPage* page = getOsdPage();
  const OsdPageManager* manager = page != nullptr ? page->getManager() : nullptr;
  if (manager != nullptr && manager->arePerkIconsDisabled()) {
    // Sets the cycle to hidden directly, so the icons vanish at once and start from hidden when
    // they are enabled again.
    m_cycle.state = OsdVisibilityCycle::kHidden;
    setShown(0);
    return;
  }
  const int32_t flow = osd_race::flowState();
  // The icons are up from the loaded race through the start and the race itself; any other flow
  // state sends the cycle towards hidden.
  const bool onGrid = flow == osd_race::kLoaded || flow == osd_race::kStarting || flow == osd_race::kRunning;
  m_cycle.step(onGrid, !onGrid);
  const bool shown = m_cycle.visible() && osd_race::secondDisplay();
  setShown(shown ? 1 : 0);
  const Entrant* target = page != nullptr ? page->getTargetEntrant() : nullptr;
  const UnlockSystem* unlocks = UnlockSystem::instance();
  // Hidden icons are not refreshed; the perks are read again on each update once they show.
  if (!shown || target == nullptr) return;
  for (uint32_t slot = 0; slot < static_cast<uint32_t>(kSlots); ++slot) {
    UiControl* child = m_children[slot];
    if (child == nullptr) continue;
    const int32_t driver = static_cast<int32_t>(target->driverRow);
    // Without an unlock system each slot counts as locked, so the perk lookup below is not reached
    // with a null pointer.
    const bool open = unlocks != nullptr && unlocks->perkSlots.isSlotUnlocked(target->player, driver, slot);
    child->setDrawLayer(2);
    // A locked slot gets the icon switched on and perk id 0; an open one gets the icon off and the
    // perk equipped for this player and driver.
    child->setIconShown(!open);
    child->setPerkById(open ? unlocks->perkSlots.getEquippedPerk(target->player, driver, slot) : 0u, true);
  }
}
