// op_effects: star bursts and prize presentations.
#include "overlays/op_effects.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "overlays/overlay_helpers.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/tables/player_level_table.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/common/ui_player_levels.h"
#include "ui/controls/ui_control_children.h"
#include "ui/controls/ui_badge_controls.h"
#include "ui/controls/ui_star_effects.h"
#include "ui/framework/ui_control.h"
#include "ui/framework/ui_requests.h"
#include "ui/kt_ui_resolution.h"

#include <cstdio>

// Plays one effect at a time from a posted request. onTriggerEffect copies the request into
// members and turns the overlay on; activate places the root control and picks the first sub-state
// from the mode. update then advances a single clock, scaled by the request's speed: a burst runs
// once and finishes, while a prize goes from on to shown to off, each step moving to the next
// through setSubState. A tap seen in preUpdate can cut the shown step short. The set-up and step
// functions all read the same copied flags, levels and texts, so these must be in place before the
// overlay turns on.
OVERLAY_DEFINE_TYPE(OP_Effects);

namespace {
// Same order as the Control enum, whose values index m_controls throughout; a new control needs
// its name and its enum value at the same place.
const UiPageName kEffectsChildren[OP_Effects::kControls] = {
    uiPageName("screen_fade"),      uiPageName("burst_root"),       uiPageName("burst_icon_anim"),
    uiPageName("burst_icon"),       uiPageName("burst_perk"),       uiPageName("burst_level"),
    uiPageName("burst_stars"),      uiPageName("burst_stars_small"), uiPageName("burst_radial"),
    uiPageName("burst_sparkles"),   uiPageName("continue_text"),    uiPageName("award_title_anim"),
    uiPageName("award_title_text"), uiPageName("award_item_anim"),  uiPageName("award_item_text")};

constexpr uint32_t kNoIconAnim = UiEffectRequest::kNoIconAnim, kPerkAward = UiEffectRequest::kPerkAward,
                   kDriverLevel = UiEffectRequest::kDriverLevel, kBackdrop = UiEffectRequest::kBackdrop,
                   kNoTap = UiEffectRequest::kNoTapToContinue;

// a / length clamped to 0..1; a length of 0 or less is over at once.
float step(float a, float length) {
  if (length <= 0.0f) return 1.0f;
  const float s = a / length;
  return s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
}

// A dynamic_cast of null gives null, so a missing control or one of another type is passed over.
void colourPreset(UiControl* control, int32_t preset) {
  if (auto* burst = dynamic_cast<UiControlVfxStarBurst*>(control)) burst->setColourIndex(preset);
  if (auto* radial = dynamic_cast<UiControlVfxStarRadial*>(control)) radial->setColourIndex(preset);
}
} // namespace

// init hands the bus the addresses of these two delegates, so the object must stay where it is
// until shutdown has unsubscribed them.
OP_Effects::OP_Effects(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name),
      m_triggerDelegate(MessageDelegate::Callback::fromMember(this, &OP_Effects::onTriggerEffect)),
      m_cancelDelegate(MessageDelegate::Callback::fromMember(this, &OP_Effects::onCancelEffect)) {
  setChildTable(kControls, m_controls, kEffectsChildren);
}

void OP_Effects::init() {
  OverlayPage::init();
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  // Zero means success. The || stops at the first failure, so the cancel message is subscribed to
  // only after the trigger message was accepted.
  if (bus->subscribe(UiEffectRequest::kMessage, &m_triggerDelegate) != 0 ||
      bus->subscribe(kUiMessageCancelEffect, &m_cancelDelegate) != 0)
    KtLog::warning("GAME", "op_effects: cannot subscribe to its messages\n");
}

void OP_Effects::shutdown() {
  if (MessageSystem* bus = MessageSystem::get()) {
    // The delegates leave the bus before the base class shuts down, so no message can reach a page
    // that is half closed. A hash of 0 is skipped.
    if (m_cancelDelegate.hash != 0) bus->unsubscribe(m_cancelDelegate.hash, &m_cancelDelegate);
    if (m_triggerDelegate.hash != 0) bus->unsubscribe(m_triggerDelegate.hash, &m_triggerDelegate);
  }
  OverlayPage::shutdown();
}

void OP_Effects::loadTweakables() {
  m_prizeTransitionOn = GameValueDatabase::findValue("ui.op_effects.statePrizeTransitionOn");
  m_prizeDelay = GameValueDatabase::findValue("ui.op_effects.statePrizeDelay");
  // The length of the cc count comes from the op_results_level group, so changing it there also
  // changes the count on this badge.
  m_ccTransitionLength = GameValueDatabase::findValue("ui.op_results_level.ccTransitionLength");
  m_prizeTextOn = GameValueDatabase::findValue("ui.op_effects.statePrizeTextOn");
  m_prizeTransitionOff = GameValueDatabase::findValue("ui.op_effects.statePrizeTransitionOff");
}

float OP_Effects::tweakable(const GameValueEntry* entry) const { return GameValueFloat::readEntryNumber(entry); }

void OP_Effects::onTriggerEffect(MessageRecord* record) {
  // The size is checked before the cast below, since a shorter record would be read past its end.
  if (record == nullptr || record->size < sizeof(UiEffectRequest)) {
    KtLog::warning("GAME", "op_effects: effect record of %u bytes refused\n", record != nullptr ? record->size : 0u);
    return;
  }
  const auto& request = *static_cast<const UiEffectRequest*>(record);
  // Only the low byte of the layer is kept, so a request of -1 becomes 255, the value that leaves
  // the layers alone.
  m_speed = request.speed, m_drawLayer = request.drawLayer & 0xFF, m_scale = request.scale;
  for (int32_t i = 0; i < 4; ++i) m_position[i] = request.position[i];
  m_mode = request.mode, m_colourPreset = request.colourPreset, m_flags = request.flags, m_perkId = request.perkId;
  m_levelFrom = request.levelFrom, m_levelTo = request.levelTo;
  // copies: the poster's texts need not outlive its post
  (void)m_titleText.assign(request.titleText != nullptr ? request.titleText : "");
  (void)m_itemText.assign(request.itemText != nullptr ? request.itemText : "");
  (void)m_iconOverrideName.assign(request.iconOverrideName != nullptr ? request.iconOverrideName : "");
  for (int32_t i = 0; i < 3; ++i)
    (void)m_iconParameters[i].assign(request.iconParameters[i] != nullptr ? request.iconParameters[i] : "");
  // Comes last because activate works from the members filled in above.
  transitionOn(-1, 1);
}

// Unlike finish(), this does not itself clear the sub-state, time or progress.
void OP_Effects::onCancelEffect(MessageRecord*) { transitionOff(-1, 1); }

void OP_Effects::setPaused(bool paused) {
  UiControl* prompt = m_controls[kContinueText];
  // Only a change of state acts: a second pause in a row would otherwise save the already hidden
  // prompt as 0, and resuming would leave it hidden.
  if (paused && m_paused == 0) {
    m_savedContinue = prompt != nullptr ? prompt->getShown() : 0;
    ui_children::show(prompt, false);
  } else if (!paused && m_paused != 0) {
    ui_children::show(prompt, m_savedContinue != 0);
  }
  m_paused = paused ? 1 : 0;
}

// With a request layer of 254 and an offset of 3 the sum 257 wraps to layer 1.
void OP_Effects::layerAbove(int32_t control, int32_t offset) const {
  if (m_drawLayer != 255 && m_controls[control] != nullptr)
    m_controls[control]->setDrawLayer(static_cast<int32_t>((m_drawLayer + static_cast<uint32_t>(offset)) & 0xFF));
}

void OP_Effects::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  // Everything starts hidden, so nothing from an earlier effect remains; the set-up of the chosen
  // sub-state shows what it needs.
  for (UiControl* control : m_controls) ui_children::show(control, false);
  m_paused = m_savedContinue = 0;
  // Only the prize steps raise this, so a burst or a hold reports an alpha of 0.
  m_alpha = 0.0f;
  // the canvas x was authored for 16:9
  m_position[0] = (m_position[0] - 640.0f) / (KtUIResolution::getAspectRatio() / 1.7777778f) + 640.0f;
  if (UiControl* root = m_controls[kBurstRoot]) {
    KtMatrix4 target;
    target.col[3] = {m_position[0], m_position[1], m_position[2], 1.0f};
    KtMatrix4 placed;
    root->getOffsetMatrix(placed, &target);
    // Only the three axis columns are scaled; column 3 holds the position, and scaling it too
    // would move the effect.
    for (int32_t axis = 0; axis < 3; ++axis) {
      placed.col[axis].x *= m_scale, placed.col[axis].y *= m_scale, placed.col[axis].z *= m_scale;
    }
    root->setMatrix(placed);
    root->setOverrideName("Effects.Position");
    root->setShown(1);
  }
  switch (m_mode) {
  case UiEffectRequest::kBurst: setSubState(kBurst); break;
  case UiEffectRequest::kPrize: setSubState(kPrizeOn); break;
  // Hold needs no set-up and update has no step for it, so it lasts until the effect is cancelled
  // or another sub-state is set.
  case UiEffectRequest::kHold: m_subState = kHold, m_time = 0.0f, m_progress = 0.0f; break;
  default: finish(); break;
  }
}

void OP_Effects::deactivate(int32_t nextPage, uint8_t parameter) {
  for (UiControl* control : m_controls) ui_children::show(control, false);
  OverlayPage::deactivate(nextPage, parameter);
}

// Pollers then read sub-state kNone with progress 0; the alpha keeps its last value.
void OP_Effects::finish() {
  transitionOff(-1, 1);
  m_subState = kNone, m_time = 0.0f, m_progress = 0.0f;
}

void OP_Effects::setSubState(int32_t n) {
  switch (n) {
  case kNone: transitionOff(-1, 1); break;
  case kBurst:
    // Alpha and frame are reset because an earlier prize may have left these stars faded out and
    // part way through their animation.
    ui_children::show(stars(), true), ui_children::alpha(stars(), 1.0f), ui_children::frame(stars(), 0.0f);
    colourPreset(stars(), m_colourPreset);
    // The same choice as stars(), repeated because layerAbove takes an index and not a control.
    layerAbove(m_flags & (1u << 2) ? kBurstStarsSmall : kBurstStars, 0);
    ui_children::show(m_controls[kBurstSparkles], true);
    if (auto* sparkles = dynamic_cast<UiControlVfxRaysSparkles*>(m_controls[kBurstSparkles])) sparkles->setRaysShown(false);
    ui_children::alpha(m_controls[kBurstSparkles], 1.0f);
    layerAbove(kBurstSparkles, 0);
    break;
  case kPrizeOn: setUpPrizeOn(); break;
  case kPrizeShown: setUpPrizeShown(); break;
  case kPrizeOff:
    ui_children::show(m_controls[kContinueText], false);
    // A tap or a short delay can end the shown step before the cc count is done, so the final
    // figures are written here.
    if ((m_flags & kDriverLevel) != 0) setLevelTexts(m_levelTo + 1, m_levelTo, m_levelTo);
    break;
  default: break;
  }
  // Each sub-state counts from its own zero; time by which the previous one overran is dropped.
  m_subState = n, m_time = 0.0f, m_progress = 0.0f;
}

// The three levels are separate because the badge can show the new level and gloss while its cc
// figure still starts from the old one. Levels count from 0 and callers add 1 for the shown
// number: going from 4 to 5, the badge reads 5 first and 6 once the prize is shown.
void OP_Effects::setLevelTexts(int32_t levelShown, int32_t ccLevel, int32_t frameLevel) {
  std::snprintf(m_levelText, sizeof(m_levelText), "%s %d", UiCommon::localised("lng_driver_level"), static_cast<int>(levelShown));
  std::snprintf(m_ccText, sizeof(m_ccText), "%d %s", static_cast<int>(UiPlayerLevels::displayCc(ccLevel)),
                UiCommon::localised("lng_cc"));
  if (auto* badge = dynamic_cast<UiControlPlayerLevel*>(m_controls[kBurstLevel])) {
    badge->setLevelText(m_levelText);
    badge->setCcText(m_ccText);
    // A negative level is raised to 0 first, as the cast to unsigned would turn -1 into a huge
    // index.
    badge->setGlossFrame(PlayerLevelTable::getLevelBlend(static_cast<uint32_t>(frameLevel < 0 ? 0 : frameLevel)));
  }
}

void OP_Effects::setUpPrizeOn() {
  if ((m_flags & kNoIconAnim) == 0) ui_children::show(m_controls[kBurstIconAnim], true);
  ui_children::frame(m_controls[kBurstIconAnim], 0.0f), ui_children::alpha(m_controls[kBurstIconAnim], 1.0f);
  ui_children::show(m_controls[kBurstRadial], true), ui_children::frame(m_controls[kBurstRadial], 0.0f), ui_children::alpha(m_controls[kBurstRadial], 1.0f);
  // The stars are made opaque here but are shown only when kPrizeShown begins.
  ui_children::alpha(stars(), 1.0f);
  ui_children::show(m_controls[kBurstSparkles], true), ui_children::alpha(m_controls[kBurstSparkles], 1.0f);
  // Without the backdrop flag the fade stays hidden, though the later steps still set its alpha.
  if ((m_flags & kBackdrop) != 0) ui_children::show(m_controls[kScreenFade], true), ui_children::alpha(m_controls[kScreenFade], 0.0f);
  // The level flag wins over the perk flag if both are set; with neither, the request's own texts
  // and icon are used.
  if ((m_flags & kDriverLevel) != 0) {
    ui_children::show(m_controls[kBurstLevel], true);
    setLevelTexts(m_levelFrom + 1, m_levelFrom, m_levelFrom);
    ui_children::text(m_controls[kAwardTitleText], m_titleText.c_str(), false);
    ui_children::text(m_controls[kAwardItemText], m_itemText.c_str(), false);
  } else if ((m_flags & kPerkAward) != 0) {
    // An unknown perk is tolerated: its item text is empty and its rarity counts as -1.
    const PerkDescription* perk = PerkDatabase::findDescription(static_cast<uint32_t>(m_perkId));
    const PerkClass* perkClass = perk != nullptr ? perk->getPerkClass() : nullptr;
    ui_children::text(m_controls[kAwardTitleText], "lng_perk_awarded", true);
    ui_children::text(m_controls[kAwardItemText], perkClass != nullptr ? perkClass->LocName : "", true);
    if (UiControl* card = m_controls[kBurstPerk]) {
      card->setShown(1);
      card->setPerkById(static_cast<uint32_t>(m_perkId), false);
      card->setIconShown(false);
    }
    const int32_t rarity = perk != nullptr ? perk->Rarity : -1;
    // Replaces the preset from the request: rarity 1 gives 2, 2 gives 5, 3 gives 1, and the rest,
    // an unknown perk included, gives 3. It must come before the colourPreset calls below.
    m_colourPreset = rarity == 1 ? 2 : rarity == 2 ? 5 : rarity == 3 ? 1 : 3;
  } else {
    ui_children::text(m_controls[kAwardTitleText], m_titleText.c_str(), false);
    ui_children::text(m_controls[kAwardItemText], m_itemText.c_str(), false);
    if (UiControl* icon = m_controls[kBurstIcon]) {
      icon->setShown(1);
      icon->setOverrideName(m_iconOverrideName.c_str());
      icon->setTextureParams(m_iconParameters[0].c_str(), m_iconParameters[1].c_str(), m_iconParameters[2].c_str());
    }
  }
  colourPreset(m_controls[kBurstRadial], m_colourPreset);
  colourPreset(stars(), m_colourPreset);
  const int32_t starsControl = (m_flags & (1u << 2)) != 0 ? kBurstStarsSmall : kBurstStars;
  // With a request layer of 10, the fade and sparkles go to 11, the radial to 12, the stars, icon,
  // card and badge to 13, and the prompt and texts to 15.
  const struct {
    int32_t control, offset;
  } layers[] = {{kScreenFade, 1}, {kBurstRadial, 2}, {starsControl, 3},    {kBurstSparkles, 1},  {kBurstIcon, 3},
                {kBurstPerk, 3},  {kBurstLevel, 3},  {kContinueText, 5}, {kAwardTitleText, 5}, {kAwardItemText, 5}};
  for (const auto& layer : layers) layerAbove(layer.control, layer.offset);
}

void OP_Effects::setUpPrizeShown() {
  ui_children::show(stars(), true), ui_children::frame(stars(), 0.0f);
  // The titles start at alpha 0 so that they do not flash up before the first step fades them in.
  for (int32_t anim : {kAwardTitleAnim, kAwardItemAnim}) ui_children::show(m_controls[anim], true), ui_children::alpha(m_controls[anim], 0.0f), ui_children::frame(m_controls[anim], 0.0f);
  ui_children::show(m_controls[kAwardTitleText], true);
  ui_children::show(m_controls[kAwardItemText], true);
  UiControl* prompt = m_controls[kContinueText];
  ui_children::text(prompt, overlay_helpers::continueKey(getInput()), true);
  ui_children::alpha(prompt, overlay_helpers::continueAlpha());
  // the prompt shows exactly while a tap can end the presentation
  ui_children::show(prompt, (m_flags & kNoTap) == 0);
  if ((m_flags & kDriverLevel) != 0) {
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue405();
    // Level and gloss jump to the new level, but the cc figure starts at the old one and is
    // counted up by stepPrizeShown.
    setLevelTexts(m_levelTo + 1, m_levelFrom, m_levelTo);
  }
}

void OP_Effects::preUpdate() {
  OverlayPage::preUpdate();
  // Taps made while the prize is still turning on, or already fading out, are ignored and not
  // remembered.
  if (getState() != kActive || m_paused != 0 || (m_flags & kNoTap) != 0 || m_subState != kPrizeShown) return;
  if (overlay_helpers::isTapped(getInput())) setSubState(kPrizeOff);
}

void OP_Effects::update(float dt) {
  OverlayPage::update(dt);
  if (getState() == kIdle || m_paused != 0) return;
  // A speed of 2 halves the length of every sub-state; a speed of 0 stops them where they are.
  m_time += dt * m_speed;
  switch (m_subState) {
  case kBurst: {
    const float d = step(m_time, UiControlVfxStarBurst::getDuration());
    // The animation spans 70/60 whatever the duration: half way through, d = 0.5 gives frame
    // 0.583.
    ui_children::frame(stars(), d * 70.0f / 60.0f);
    if (d >= 1.0f) finish();
    break;
  }
  case kPrizeOn: {
    const float d = step(m_time, tweakable(m_prizeTransitionOn));
    m_progress = m_alpha = d;
    ui_children::alpha(m_controls[kScreenFade], d);
    ui_children::frame(m_controls[kBurstIconAnim], d * 0.25f);
    ui_children::frame(m_controls[kBurstRadial], d * 3.0f / 60.0f);
    // setSubState clears the progress within this same update, so a poller sees the new sub-state
    // at 0 and not the old one at 1.
    if (d >= 1.0f) setSubState(kPrizeShown);
    break;
  }
  case kPrizeShown: stepPrizeShown(); break;
  case kPrizeOff: stepPrizeOff(); break;
  default: break;
  }
}

void OP_Effects::stepPrizeShown() {
  m_alpha = 1.0f;
  ui_children::alpha(m_controls[kScreenFade], 1.0f);
  const float duration = UiControlVfxStarBurst::getDuration();
  // Not clamped through step(), because stars past their end must be hidden and not held on the
  // last frame. A duration of 0 or less hides them at once.
  const float c = duration > 0.0f ? m_time / duration : 1.0f;
  if (c < 0.0f) {
    ui_children::frame(stars(), 0.0f);
  } else if (c >= 1.0f) {
    ui_children::show(stars(), false);
  } else {
    ui_children::frame(stars(), c * 70.0f / 60.0f);
  }
  const float m = step(m_time, tweakable(m_prizeTextOn));
  for (int32_t anim : {kAwardTitleAnim, kAwardItemAnim}) ui_children::frame(m_controls[anim], m * 0.25f), ui_children::alpha(m_controls[anim], m);
  if ((m_flags & kDriverLevel) != 0) {
    const float e = step(m_time, tweakable(m_ccTransitionLength));
    const float from = static_cast<float>(UiPlayerLevels::displayCc(m_levelFrom));
    const float to = static_cast<float>(UiPlayerLevels::displayCc(m_levelTo));
    // The displayed cc values are blended, not the levels, and the cast drops the fraction: from
    // 100 to 150 at e = 0.33 gives 116.5, shown as 116. At e = 1 it is exactly the target.
    std::snprintf(m_ccText, sizeof(m_ccText), "%d %s", static_cast<int>(from * (1.0f - e) + to * e), UiCommon::localised("lng_cc"));
    if (auto* badge = dynamic_cast<UiControlPlayerLevel*>(m_controls[kBurstLevel])) badge->setCcText(m_ccText);
  }
  const float delay = step(m_time, tweakable(m_prizeDelay));
  m_progress = delay;
  // Starts from 3/60, where kPrizeOn left the radial, so the glow does not jump, and ends at
  // 106/60; half way it is at 0.908.
  ui_children::frame(m_controls[kBurstRadial], delay * 106.0f / 60.0f + (1.0f - delay) * 3.0f / 60.0f);
  // This delay ends the presentation without a tap, and is the way out of this step when the
  // no-tap flag is set.
  if (delay >= 1.0f) setSubState(kPrizeOff);
}

void OP_Effects::stepPrizeOff() {
  const float d = step(m_time, tweakable(m_prizeTransitionOff));
  m_progress = d;
  m_alpha = 1.0f - d;
  for (UiControl* control : {m_controls[kBurstIconAnim], m_controls[kBurstRadial], stars(), m_controls[kBurstSparkles],
                             m_controls[kScreenFade]})
    ui_children::alpha(control, 1.0f - d);
  // The titles leave on their own stretch of the animation, 0.5 to 0.75, apart from the 0 to 0.25
  // they arrive on; d = 0.5 gives 0.625.
  for (int32_t anim : {kAwardTitleAnim, kAwardItemAnim})
    ui_children::frame(m_controls[anim], 0.75f * d + 0.5f * (1.0f - d)), ui_children::alpha(m_controls[anim], 1.0f - d);
  if (d >= 1.0f) finish();
}
