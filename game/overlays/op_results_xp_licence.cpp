// op_results_xp: the licence bar filling pip by pip, the pip presents, the new-licence ceremony
// with its social post, the perk card after a perk present, and taps in those steps.
#include "overlays/op_results_xp.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "overlays/op_perk_info.h"
#include "overlays/overlay_page_manager.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/tables/game_value_reads.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_progress_bar.h"
#include "ui/controls/ui_star_effects.h"
#include "ui/framework/ui_control.h"
#include "ui/system/ui_facebook_flow.h"

#include <cstring>

namespace {
// Linear from x to y over d, for example 0 to 60 over 1 second gives 15 at 0.25. A time of 0 or
// less gives the end value at once instead of dividing by zero.
float licenceOver(float x, float y, float t, float d) { return d > 0.0f && t < d ? x + (y - x) * t / d : y; }

// e of a swap: its share of the swap time, 1 when the time is missing.
float share(float t, float d) { return d > 0.0f ? t / d : 1.0f; }

// The licence number is used directly as the index of its row in the licence table.
GameValueCollection licenceRow(uint32_t licence) {
  return GameValueCollection(GameValueDatabase::instance(), "unlocks.experience.licenses", "License")
      .getInstance(static_cast<int32_t>(licence));
}

// The position of a name in kPostNames is the post kind. The match is exact, including case, and a
// null or unknown name gives kNoPost.
int32_t postKindOf(const char* displayName) {
  for (uint32_t k = 0; k < UiFacebookFlow::kPosts; ++k)
    if (displayName != nullptr && std::strcmp(UiFacebookFlow::kPostNames[k], displayName) == 0) return static_cast<int32_t>(k);
  return OP_ResultsXP::kNoPost;
}
} // namespace

// Licences 1 to 6 index the table from zero, so licence 2 gives 6. Licence 0 and anything above 6
// get colour 0.
int32_t OP_ResultsXP::licencePreset(uint32_t licence) {
  static const int32_t kPresets[6] = {4, 6, 3, 2, 5, 1};
  return licence >= 1 && licence <= 6 ? kPresets[licence - 1] : 0;
}

// For a perk the id selects the perk and its rarity selects the colour: rarity 2 gives 5, and a
// rarity outside 0 to 3 gives 3. An unknown perk or kind gives -1, which setPreset ignores.
int32_t OP_ResultsXP::rewardPreset(uint32_t kind, uint32_t id) {
  switch (kind) {
  case kGems: return 3;
  case kCoins: return 2;
  case kPerk: {
    const PerkDescription* perk = PerkDatabase::findDescription(id);
    if (perk == nullptr) return -1;
    static const int32_t kByRarity[4] = {3, 2, 5, 1};
    return perk->Rarity >= 0 && perk->Rarity <= 3 ? kByRarity[perk->Rarity] : 3;
  }
  default: return -1;
  }
}

// Both effect slots hold plain UiControl pointers, so the type code is checked before each cast.
// An empty slot or one with another type of control is skipped.
void OP_ResultsXP::setPreset(int32_t preset) {
  if (preset < 0) return;
  UiControl* burst = m_controls[kStarBurst];
  if (burst != nullptr && burst->getTypeCode() == UiControlVfxStarBurst::kTypeCode)
    static_cast<UiControlVfxStarBurst*>(burst)->setColourIndex(preset);
  UiControl* radial = m_controls[kStarRadial];
  if (radial != nullptr && radial->getTypeCode() == UiControlVfxStarRadial::kTypeCode)
    static_cast<UiControlVfxStarRadial*>(radial)->setColourIndex(preset);
}

// Besides adding the card, this answer changes the present's steps: a shorter rest, no tap prompt,
// taps ignored during the rest, and bars that stay away until the card has closed.
bool OP_ResultsXP::perkCardFollows() const { return m_record.pipRewardKind == kPerk && tweak(kSignposting) != 0.0f; }

// Ends of the current fill, read from the shown pip or licence. Within one licence, going from pip
// 2 at 0.4 to pip 3 at 0.3 fills 0.4 to 1 and then 0 to 0.3. When the licence changes, pips are
// not stepped through: the old licence fills from its fraction to 1, and the new one from 0 to the
// final fraction.
void OP_ResultsXP::fillRange(float& start, float& target) const {
  const ExperienceAwardRecord& r = m_record;
  if (r.licenceBefore == r.licenceAfter) {
    start = m_shownPip == r.pipsBefore ? r.pipFractionBefore : 0.0f;
    target = m_shownPip == r.pipsAfter ? r.pipFractionAfter : 1.0f;
  } else if (m_shownLicence == r.licenceBefore) {
    start = r.pipFractionBefore, target = 1.0f;
  } else {
    start = 0.0f;
    target = m_shownLicence == r.licenceAfter ? r.pipFractionAfter : 1.0f;
  }
}

// Sets the resting frames and alpha outright, so the result does not depend on how far a swap had
// run. It does not show the total or the two bars themselves; callers must have done that if a
// swap hid them.
void OP_ResultsXP::restoreBars() {
  frame(kTotalAnim, 150.0f), alpha(kTotalAnim, 1.0f);
  frame(kLicenceBarAnim, 50.0f), alpha(kLicenceBarAnim, 1.0f);
  show(kLicenceBarIcon, true);
  frame(kLicenceBarIconAnim, 0.0f);
  show(kLicenceXpFlash, false), show(kLicenceXpFlare, false), show(kLicenceXpFlare1, false);
  frame(kDriverBarAnim, 50.0f), alpha(kDriverBarAnim, 1.0f);
}

// Called once the shown pip or licence has moved on, since both the test and the range below read
// them.
void OP_ResultsXP::nextFillStep() {
  // With the final licence on the bar and no fraction left to show, the licence part ends here
  // instead of running a fill from 0 to 0.
  if (m_shownLicence == m_record.licenceAfter && !(m_record.pipFractionAfter > 0.0f)) {
    toHold();
    return;
  }
  if (UiProgressBar* licenceBar = bar(kLicenceBarMain)) licenceBar->setGlowHeld(true);
  float start = 0.0f, target = 0.0f;
  fillRange(start, target);
  if (UiAudioCues* cues = UiAudioCues::get()) cues->startBarFill(target - start);
  setSubState(kFill);
}

// Two stages in one sub-state: the total flies to the bar for X, then the bar's icon and flash
// pieces react for R.
void OP_ResultsXP::stepTotalToBar() {
  const float t = m_stateTime, X = tweak(kToBarTime), p = tweak(kToBarFade), R = tweak(kReactTime);
  if (t < X) {
    frame(kXpToBarAnim, licenceOver(0.0f, 10.0f, t, X));
    // The fade takes the last share p of the flight. With X = 0.5 and p = 0.4 it starts at 0.3 and
    // reaches 0 at 0.5. With p = 0 the text stays opaque until it is hidden.
    const float fadeFrom = X * (1.0f - p);
    alpha(kXpToBarAnim, t < fadeFrom || p <= 0.0f ? 1.0f : 1.0f - (t - fadeFrom) / (X * p));
  } else {
    show(kXpToBarAnim, false), alpha(kXpToBarAnim, 1.0f), frame(kXpToBarAnim, 0.0f);
    for (int32_t child : {kLicenceBarIconAnim, kLicenceXpFlash, kLicenceXpFlare, kLicenceXpFlare1}) {
      show(child, true);
      // The reaction's clock starts when the flight ends, hence t - X.
      frame(child, licenceOver(0.0f, 60.0f, t - X, R));
    }
  }
  if (t < X + R) return;
  show(kXpToBarAnim, false);
  frame(kLicenceBarIconAnim, 0.0f);
  for (int32_t child : {kLicenceXpFlash, kLicenceXpFlare, kLicenceXpFlare1}) show(child, false), frame(child, 0.0f);
  if (UiProgressBar* licenceBar = bar(kLicenceBarMain)) licenceBar->setGlowHeld(true);
  // The first fill starts from where the race began. fillRange depends on both values being in
  // place before kFill is entered.
  m_shownLicence = m_record.licenceBefore, m_shownPip = m_record.pipsBefore;
  if (UiAudioCues* cues = UiAudioCues::get()) cues->startBarFill(1.0f - m_record.pipFractionBefore);
  setSubState(kFill);
}

// The range is worked out anew each step; the shown pip and licence do not change during a fill,
// so it stays the same throughout.
void OP_ResultsXP::stepFill() {
  float start = 0.0f, target = 0.0f;
  fillRange(start, target);
  const float G = tweak(kFillTime);
  // The comparison also catches a fill time of 0 before the division, and makes the last step land
  // exactly on the target.
  const float value = m_stateTime >= G ? target : start + (target - start) * m_stateTime / G;
  if (UiAudioCues* cues = UiAudioCues::get()) cues->setProgressParameter(value);
  UiProgressBar* licenceBar = bar(kLicenceBarMain);
  if (licenceBar != nullptr) licenceBar->setProgress(value);
  if (m_stateTime < G) return;
  if (licenceBar != nullptr) licenceBar->setGlowHeld(false);
  endFill();
}

// Three outcomes: a fill that stops short of 1 ends the licence part, a full pip goes on to its
// present, and a full licence to its ceremony.
void OP_ResultsXP::endFill() {
  float start = 0.0f, target = 0.0f;
  fillRange(start, target);
  UiAudioCues* cues = UiAudioCues::get();
  if (target < 1.0f) {
    if (cues != nullptr) cues->playCue234();
    toHold();
    return;
  }
  const bool pip = m_record.licenceBefore == m_record.licenceAfter;
  const int32_t n = pipRewardCount(m_record.licenceBefore);
  // Star slots run against the pips: with 4 presents, pip 1 lights star 3 and pip 4 lights star 0.
  // A completed licence uses star 0. When there is no next licence the count is -1, so k is
  // negative and the range test below skips the stars.
  const int32_t k = pip ? n - static_cast<int32_t>(m_shownPip) : 0;
  if (k >= 0 && k < kStars) {
    // The star and its flash get the same frame, chosen by the licence the race started with.
    const float lit = 60.0f * UiCommon::getLicenceStarFrame(static_cast<int32_t>(m_record.licenceBefore));
    frame(kStar + k, lit);
    show(kStarFlashMaterial + k, true), frame(kStarFlashMaterial + k, lit);
    show(kStarFlashScale + k, true), frame(kStarFlashScale + k, 0.0f), alpha(kStarFlashScale + k, pip ? 0.0f : 1.0f);
  }
  if (UiProgressBar* licenceBar = bar(kLicenceBarMain)) licenceBar->startPulse();
  if (cues != nullptr) cues->playCue402();
  setSubState(pip ? kPipPulse : kLicencePulse);
}

// Passes the step to the handler of its group of sub-states. The default case takes the present
// steps, from kPipPulse to kPresentRest.
void OP_ResultsXP::stepLicence() {
  switch (m_subState) {
  case kTotalToBar: stepTotalToBar(); break;
  case kFill: stepFill(); break;
  case kLicencePulse:
  case kLicencePause:
  case kToCeremony:
  case kCeremonyReveal:
  case kCeremonyRest:
  case kPost: stepCeremony(); break;
  case kFromCeremony:
  case kFromPresent:
  case kFromPerkCard: stepSwapsBack(); break;
  case kPerkCard: {
    const OverlayPageManager* manager = getOverlayManager();
    const OverlayPage* card = manager != nullptr ? manager->getOverlay(OverlayPageManager::kPerkInfo) : nullptr;
    // The card is another overlay page, so its state is polled until it is idle or off. A missing
    // page counts as closed, which keeps the sequence from waiting forever.
    if (card == nullptr || card->getState() == kIdle || card->getState() == kOff) setSubState(kFromPerkCard);
    break;
  }
  default: stepPresent(); break;
  }
}

void OP_ResultsXP::swapOut(float e) {
  frame(kTotalAnim, 100.0f + 30.0f * e), alpha(kTotalAnim, 1.0f - e);
  for (int32_t child : {kLicenceBarAnim, kDriverBarAnim}) frame(child, 50.0f + 30.0f * e), alpha(child, 1.0f - e);
}

// The same frames as swapOut run backwards. It changes frame and alpha only, so pieces that were
// hidden must be shown before the swap back starts.
void OP_ResultsXP::swapIn(float e) {
  frame(kTotalAnim, 130.0f - 30.0f * e), alpha(kTotalAnim, e);
  for (int32_t child : {kLicenceBarAnim, kDriverBarAnim}) frame(child, 80.0f - 30.0f * e), alpha(child, e);
}

void OP_ResultsXP::effectsAlpha(float a) {
  for (int32_t child : {kStarBurst, kStarRadial, kRaysSparkles}) alpha(child, a);
}

// Alpha goes back to 1 because the swap back fades the effects to 0, and the next ceremony or
// present shows them without setting it.
void OP_ResultsXP::hideEffects() {
  for (int32_t child : {kStarBurst, kStarRadial, kRaysSparkles}) show(child, false), frame(child, 0.0f), alpha(child, 1.0f);
}


// Runs the entrance of restAnims backwards, from frame 15 to 0, then hides the texts. It uses the
// name time, not the swap time: with N = 0.4 and t = 0.1 the frame is 11.25 and alpha 0.75.
void OP_ResultsXP::textAnimsOut(float t) {
  const float N = tweak(kNameTime);
  for (int32_t child : {kNewLicenceTextAnim, kNewLicenceNameAnim}) {
    if (N > 0.0f && t < N) {
      frame(child, 15.0f * (1.0f - t / N)), alpha(child, 1.0f - t / N);
    } else {
      frame(child, 0.0f), show(child, false);
    }
  }
}

// Three animations with their own lengths: the radial spans the whole rest, the burst plays for B
// and is then hidden, and the texts come in over N. The radial starts at frame 3, where the reveal
// before it stopped.
void OP_ResultsXP::restAnims(float duration) {
  const float t = m_stateTime, B = tweak(kBurstTime), N = tweak(kNameTime);
  frame(kStarRadial, licenceOver(3.0f, 106.0f, t, duration));
  if (B > 0.0f && t < B) {
    frame(kStarBurst, licenceOver(0.0f, 70.0f, t, B));
  } else {
    frame(kStarBurst, 0.0f), show(kStarBurst, false);
  }
  for (int32_t child : {kNewLicenceTextAnim, kNewLicenceNameAnim}) {
    frame(child, licenceOver(0.0f, 15.0f, t, N));
    alpha(child, licenceOver(0.0f, 1.0f, t, N));
  }
}

// Steps a new licence from the pulse of the full bar to the end of its social post. The swap back
// that follows is in stepSwapsBack.
void OP_ResultsXP::stepCeremony() {
  const float t = m_stateTime, U = tweak(kPulseTime), Q = tweak(kPulsePause), W = tweak(kCeremonySwapTime);
  const float V = tweak(kRevealTime), e = share(t, W);
  UiAudioCues* cues = UiAudioCues::get();
  switch (m_subState) {
  case kLicencePulse:
    // A completed licence lights star 0, so its flash is the first slot with no offset.
    frame(kStarFlashScale, licenceOver(0.0f, 20.0f, t, U));
    if (t < U) return;
    if (UiProgressBar* licenceBar = bar(kLicenceBarMain)) licenceBar->stopPulse();
    if (cues != nullptr) cues->playCue234();
    setSubState(kLicencePause);
    return;
  case kLicencePause:
    alpha(kStarFlashScale, Q > 0.0f ? 1.0f - t / Q : 0.0f);
    if (t < Q) return;
    show(kStarFlashScale, false), alpha(kStarFlashScale, 1.0f);
    show(kLicenceBarIcon, false);
    show(kLicenceTransitionAnim, true), frame(kLicenceTransitionAnim, 0.0f);
    setLicenceIcon(kLicenceTransitionIcon, m_record.licenceBefore);
    // The colour is chosen before the radial and the burst are shown.
    setPreset(licencePreset(m_record.licenceAfter));
    if (cues != nullptr) cues->playCue234();
    setSubState(kToCeremony);
    return;
  case kToCeremony:
    frame(kLicenceTransitionAnim, 20.0f * (e < 1.0f ? e : 1.0f));
    // Until the swap is complete, the step ends with the moving values. After that the exact end
    // values are set, since e can overshoot 1, and the pieces are hidden as well.
    if (e < 1.0f) return swapOut(e);
    frame(kTotalAnim, 130.0f), alpha(kTotalAnim, 0.0f), show(kTotalAnim, false);
    for (int32_t child : {kLicenceBarAnim, kDriverBarAnim}) frame(child, 80.0f), alpha(child, 0.0f), show(child, false);
    frame(kLicenceTransitionAnim, 20.0f), show(kLicenceTransitionAnim, false);
    show(kNewLicenceRevealAnim, true), frame(kNewLicenceRevealAnim, 0.0f);
    show(kStarRadial, true), frame(kStarRadial, 0.0f);
    show(kRaysSparkles, true);
    setLicenceIcon(kNewLicenceIcon, m_record.licenceAfter);
    if (cues != nullptr) cues->playNewLicence(static_cast<int32_t>(m_record.licenceAfter));
    setSubState(kCeremonyReveal);
    return;
  case kCeremonyReveal:
    frame(kNewLicenceRevealAnim, licenceOver(0.0f, 20.0f, t, V)), frame(kStarRadial, licenceOver(0.0f, 3.0f, t, V));
    if (t < V) return;
    ceremonyRestSetup();
    setSubState(kCeremonyRest);
    return;
  case kCeremonyRest:
    restAnims(tweak(kRestTime));
    if (t >= tweak(kRestTime)) endCeremonyRest();
    return;
  default: {  // the post
    const UiFacebookFlow* social = UiFacebookFlow::instance();
    // The sequence waits here while the social flow is busy and carries on at once if there is
    // none.
    if (social != nullptr && social->isBusy()) return;
    // startSocialPost hid the texts and the transition icon, and the bars were still hidden from
    // the swap out. The swap back animates all of them, so they have to be visible first. The star
    // effects stay hidden.
    for (int32_t child : {kNewLicenceTextAnim, kNewLicenceNameAnim, kLicenceTransitionAnim, kDriverBarAnim, kLicenceBarAnim,
                          kTotalAnim})
      show(child, true);
    setSubState(kFromCeremony);
    return;
  }
  }
}

// Also used when a tap jumps straight to the rest, so it does not count on the reveal having been
// played.
void OP_ResultsXP::ceremonyRestSetup() {
  show(kNewLicenceRevealAnim, false), frame(kNewLicenceRevealAnim, 0.0f);
  show(kLicenceTransitionAnim, true), frame(kLicenceTransitionAnim, 20.0f);
  show(kStarBurst, true);
  for (int32_t child : {kNewLicenceNameAnim, kNewLicenceTextAnim}) show(child, true), alpha(child, 0.0f);
  show(kNewLicenceText, true), text(kNewLicenceText, "lng_new_licence", true);
  // The transition control now carries the new licence and stands at frame 20. The swap back runs
  // it from there to frame 0, bringing the new icon to the bar.
  setLicenceIcon(kLicenceTransitionIcon, m_record.licenceAfter);
  show(kNewLicenceName, true), text(kNewLicenceName, game_value_reads::rowText(licenceRow(m_record.licenceAfter), "loctag"), true);
  show(kTapToContinue, true);
}

// Called while the bar is still hidden, so the jump from full to its new state and colour is not
// seen.
void OP_ResultsXP::prepareBarForNewLicence() {
  const uint32_t l1 = m_record.licenceAfter;
  if (UiProgressBar* licenceBar = bar(kLicenceBarMain)) {
    // At or above the cap there is nothing more to fill, so the bar is shown full rather than
    // empty.
    licenceBar->setProgress(belowCap(l1) ? 0.0f : 1.0f);
    licenceBar->setColourForTier(static_cast<int32_t>(l1));
  }
  // All star pieces are cleared first, because the new licence can have fewer of them. They come
  // back unlit only below the cap and without a super licence.
  for (int32_t i = 0; i < kStars; ++i) show(kLip + i, false), show(kStar + i, false), show(kStarBase + i, false);
  if (m_superLicence == 0 && belowCap(l1)) showStars(l1, 0);
}

// Reached when the rest time runs out or by a tap. The bar is prepared before startSocialPost,
// which can show it again immediately.
void OP_ResultsXP::endCeremonyRest() {
  show(kTapToContinue, false);
  prepareBarForNewLicence();
  startSocialPost();
}

void OP_ResultsXP::startSocialPost() {
  const char* post = game_value_reads::rowText(licenceRow(m_record.licenceAfter), "facebookPost");
  int32_t kind = kNoPost;
  // An empty cell means the licence has no post. A filled one has to pass two lookups, the row in
  // the posts table and then its display name among the known posts; failing either leaves
  // kNoPost.
  if (post != nullptr && post[0] != '\0') {
    uint8_t found = 0;
    GameValueCollection posts(GameValueDatabase::instance(), "tutorials.Facebook Posts", "FacebookPost");
    GameValueCollection row = posts.findInstanceByName(post, &found);
    if (found != 0) kind = postKindOf(row.getDisplayName());
  }
  UiFacebookFlow* social = UiFacebookFlow::instance();
  if (kind == kNoPost || NetworkMessaging::get().isSessionActive() || social == nullptr) {
    // Without a post the ceremony stays on screen, and only the bars and the total have to be
    // shown for the swap back.
    for (int32_t child : {kDriverBarAnim, kLicenceBarAnim, kTotalAnim}) show(child, true);
    setSubState(kFromCeremony);
    return;
  }
  // The ceremony is cleared away while the post is up; the bars are still hidden from the swap
  // out.
  for (int32_t child : {kNewLicenceTextAnim, kNewLicenceNameAnim, kLicenceTransitionAnim, kStarBurst, kStarRadial, kRaysSparkles})
    show(child, false);
  KtLog::outputArgs("GAME", "op_results_xp: social post %d\n", kind);
  social->requestPost(kind, nullptr, 0);
  setSubState(kPost);
}

// Shared by the finished swap and by a tap that cuts it short.
void OP_ResultsXP::endFromCeremony() {
  hideEffects();
  restoreBars();
  // The bar's own icon changes to the new licence in the same call that hides the transition icon,
  // so one takes over from the other without a gap.
  setLicenceIcon(kLicenceBarIcon, m_record.licenceAfter);
  show(kLicenceTransitionAnim, false), frame(kLicenceTransitionAnim, 0.0f);
}

// Brings the bars back after a ceremony, a present or a perk card, then moves the shown pip or
// licence on and asks for the next fill.
void OP_ResultsXP::stepSwapsBack() {
  const float t = m_stateTime, e = share(t, tweak(kCeremonySwapTime));
  // The share can go past 1 on the last step, and the frames and alphas below would then leave
  // their range.
  const float ec = e < 1.0f ? e : 1.0f;
  if (m_subState == kFromPerkCard) {
    if (e < 1.0f) return swapIn(e);
    restoreBars();
    ++m_shownPip;
    nextFillStep();
    return;
  }
  effectsAlpha(1.0f - ec);
  textAnimsOut(t);
  if (m_subState == kFromCeremony) {
    frame(kLicenceTransitionAnim, 20.0f * (1.0f - ec));
    swapIn(ec);
    if (e < 1.0f) return;
    endFromCeremony();
    // A licence has been completed, so the next fill belongs to the following one and starts at
    // pip 0.
    ++m_shownLicence;
    m_shownPip = 0;
    nextFillStep();
    return;
  }
  const bool card = perkCardFollows();
  // When a perk card follows, the bars stay at alpha 0 and the present is not faded. The bars swap
  // in after the card closes, in kFromPerkCard.
  if (!card) swapIn(ec), frame(kPresentAnim, 10.0f * (1.0f - ec)), alpha(kPresentAnim, 1.0f - ec);
  if (e < 1.0f) return;
  endFromPresent(card);
}

// With a card the shown pip is not raised here; kFromPerkCard does that once the bars are back.
void OP_ResultsXP::endFromPresent(bool card) {
  hideEffects();
  if (!card) restoreBars();
  frame(kPresentAnim, 0.0f), alpha(kPresentAnim, 0.0f), show(kPresentAnim, false);
  if (card) {
    OverlayPageManager* manager = getOverlayManager();
    OverlayPage* page = manager != nullptr ? manager->getOverlay(OverlayPageManager::kPerkInfo) : nullptr;
    // For a perk present the amount field holds the perk's id. If the page is missing, kPerkCard
    // is still entered and moves on at its next step.
    if (page != nullptr) static_cast<OP_PerkInfo*>(page)->showPerk(m_record.pipRewardAmount, nullptr, kPerkCardLayer);
    setSubState(kPerkCard);
    return;
  }
  ++m_shownPip;
  nextFillStep();
}

// Turns the wrapped present into its content. Gems and coins only change the image name of the
// handle, while a perk hides the handle and uses its own control. An unknown kind leaves the
// wrapped present as it was.
void OP_ResultsXP::presentReward() {
  setPreset(rewardPreset(m_record.pipRewardKind, m_record.pipRewardAmount));
  UiControl* handle = m_controls[kPresentHandle];
  switch (m_record.pipRewardKind) {
  case kGems:
    if (handle != nullptr) handle->setOverrideName("XpPresents.Gems");
    break;
  case kCoins:
    if (handle != nullptr) handle->setOverrideName("XpPresents.Coins");
    break;
  case kPerk:
    show(kPresentHandle, false);
    show(kPresentPerk, true);
    if (UiControl* perk = m_controls[kPresentPerk]) perk->setPerkById(m_record.pipRewardAmount, false);
    break;
  default: break;
  }
}

// Both texts start at alpha 0 and are brought in by restAnims. The name line is used for perks
// only.
void OP_ResultsXP::presentText() {
  show(kStarBurst, true);
  show(kNewLicenceTextAnim, true), frame(kNewLicenceTextAnim, 0.0f), alpha(kNewLicenceTextAnim, 0.0f);
  show(kNewLicenceText, true);
  const uint32_t kind = m_record.pipRewardKind;
  if (kind == kGems || kind == kCoins) {
    (void)KtString::format(m_rewardText, sizeof(m_rewardText), "%u", m_record.pipRewardAmount);
    UiCommon::substituteBrackets(UiCommon::localised(kind == kGems ? "lng_gems_awarded" : "lng_coins_awarded"), m_rewardText,
                                 m_presentText, static_cast<int32_t>(sizeof(m_presentText)));
    // The amount, for example "25", has already been put into the localised sentence, so this text
    // must not be localised again.
    text(kNewLicenceText, m_presentText, false);
  } else if (kind == kPerk) {
    text(kNewLicenceText, "lng_perk_awarded", true);
    show(kNewLicenceNameAnim, true), frame(kNewLicenceNameAnim, 0.0f), alpha(kNewLicenceNameAnim, 0.0f);
    const PerkDescription* perk = PerkDatabase::findDescription(m_record.pipRewardAmount);
    const PerkClass* perkClass = perk != nullptr ? perk->getPerkClass() : nullptr;
    // A perk that is not found, or has no class, gets an empty name instead of a null access.
    show(kNewLicenceName, true), text(kNewLicenceName, perkClass != nullptr ? perkClass->LocName : "", true);
  }
}

// Steps a pip's present from the pulse of its star to the end of the rest. The shown pip stays the
// same throughout, so k finds the same star that endFill lit.
void OP_ResultsXP::stepPresent() {
  const float t = m_stateTime, U = tweak(kPulseTime), Q = tweak(kPulsePause), W = tweak(kCeremonySwapTime);
  const float V = tweak(kRevealTime), e = share(t, W);
  const int32_t k = pipRewardCount(m_record.licenceBefore) - static_cast<int32_t>(m_shownPip);
  // A star number out of range falls back to slot 0, which keeps the child index inside the flash
  // family.
  const int32_t flash = kStarFlashScale + (k >= 0 && k < kStars ? k : 0);
  UiAudioCues* cues = UiAudioCues::get();
  switch (m_subState) {
  case kPipPulse:
    frame(flash, licenceOver(0.0f, 20.0f, t, U));
    if (t < U) return;
    if (UiProgressBar* licenceBar = bar(kLicenceBarMain)) licenceBar->stopPulse();
    if (cues != nullptr) cues->playCue234();
    setSubState(kPipPause);
    return;
  case kPipPause:
    alpha(flash, Q > 0.0f ? 1.0f - t / Q : 0.0f);
    if (t < Q) return;
    show(flash, false), alpha(flash, 1.0f);
    if (m_record.pipRewardKind == kPerk && m_record.pipRewardAmount == 0) {
      // a perk present without a perk: the star lit, nothing to hand out
      restoreBars();
      // Counts the pip as done, just as the end of a present would, so that the next fill starts
      // from the right place.
      ++m_shownPip;
      nextFillStep();
      return;
    }
    show(kPresentAnim, true), frame(kPresentAnim, 0.0f), alpha(kPresentAnim, 0.0f);
    show(kPresentHandle, true);
    // The wrapped image has to be set again for every present, because an earlier one may have
    // left the gems or coins image on the handle.
    if (UiControl* handle = m_controls[kPresentHandle]) handle->setOverrideName("XpPresents.Present");
    show(kPresentPerk, false);
    setPreset(rewardPreset(m_record.pipRewardKind, m_record.pipRewardAmount));
    setSubState(kToPresent);
    return;
  case kToPresent:
    frame(kPresentAnim, 10.0f * (e < 1.0f ? e : 1.0f)), alpha(kPresentAnim, e < 1.0f ? e : 1.0f);
    if (e < 1.0f) return swapOut(e);
    frame(kTotalAnim, 130.0f), alpha(kTotalAnim, 0.0f), show(kTotalAnim, false);
    for (int32_t child : {kLicenceBarAnim, kDriverBarAnim}) frame(child, 80.0f), alpha(child, 0.0f), show(child, false);
    show(kStarRadial, true), frame(kStarRadial, 0.0f);
    show(kRaysSparkles, true);
    frame(kPresentAnim, 10.0f);
    presentReward();
    setSubState(kPresentReveal);
    return;
  case kPresentReveal:
    // The present uses separate stretches of its animation: frames 0 to 10 for the swap and 20 to
    // 30 for the reveal.
    frame(kPresentAnim, licenceOver(20.0f, 30.0f, t, V)), frame(kStarRadial, licenceOver(0.0f, 3.0f, t, V));
    if (t < V) return;
    presentText();
    // No prompt when a perk card follows, because skipBars ignores taps during that rest.
    if (!perkCardFollows()) show(kTapToContinue, true);
    setSubState(kPresentRest);
    return;
  default: {  // the rest
    // The card is the main display for a perk, so the rest before it is a fixed 1 second.
    const float rest = perkCardFollows() ? 1.0f : tweak(kRestTime);
    restAnims(rest);
    if (t >= rest) endPresentRest();
    return;
  }
  }
}

void OP_ResultsXP::endPresentRest() {
  // The next pip starts empty. The bar is reset while still at alpha 0, so the drop from full is
  // not seen.
  if (UiProgressBar* licenceBar = bar(kLicenceBarMain)) licenceBar->setProgress(0.0f);
  for (int32_t child : {kDriverBarAnim, kLicenceBarAnim, kTotalAnim}) show(child, true);
  show(kTapToContinue, false);
  setSubState(kFromPresent);
}

void OP_ResultsXP::setBarToFinal() {
  const uint32_t l1 = shownLicenceOf(m_record.licenceAfter);
  if (UiProgressBar* licenceBar = bar(kLicenceBarMain)) licenceBar->setProgress(belowCap(l1) ? m_record.pipFractionAfter : 1.0f);
}

// Puts in place what the pulse, the pause, the swap and the reveal would have left, then enters
// the rest. Cues and the new-licence sound still play, so a tap shortens the ceremony without
// dropping it.
void OP_ResultsXP::skipToCeremonyRest() {
  if (UiProgressBar* licenceBar = bar(kLicenceBarMain)) licenceBar->stopPulse();
  show(kLicenceBarIcon, false);
  setPreset(licencePreset(m_record.licenceAfter));
  UiAudioCues* cues = UiAudioCues::get();
  if (cues != nullptr) cues->playCue234();
  frame(kTotalAnim, 130.0f), alpha(kTotalAnim, 0.0f), show(kTotalAnim, false);
  for (int32_t child : {kLicenceBarAnim, kDriverBarAnim}) frame(child, 80.0f), alpha(child, 0.0f), show(child, false);
  show(kStarRadial, true), frame(kStarRadial, 0.0f);
  show(kRaysSparkles, true);
  if (cues != nullptr) cues->playNewLicence(static_cast<int32_t>(m_record.licenceAfter));
  // The rest shows the new licence on the transition control, so the reveal control is hidden and
  // rewound here.
  show(kNewLicenceRevealAnim, false), frame(kNewLicenceRevealAnim, 0.0f);
  setLicenceIcon(kNewLicenceIcon, m_record.licenceAfter);
  ceremonyRestSetup();
  setSubState(kCeremonyRest);
}

void OP_ResultsXP::skipToPresentRest() {
  if (UiProgressBar* licenceBar = bar(kLicenceBarMain)) licenceBar->stopPulse();
  // The tap can come while a flash is pulsing or fading, so all five are hidden without working
  // out which one is on.
  for (int32_t i = 0; i < kStars; ++i) show(kStarFlashScale + i, false);
  show(kPresentAnim, true), alpha(kPresentAnim, 0.0f);
  show(kPresentHandle, true);
  // The wrapped image comes before presentReward, which replaces it with the content.
  if (UiControl* handle = m_controls[kPresentHandle]) handle->setOverrideName("XpPresents.Present");
  presentReward();
  presentText();
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue234();
  frame(kTotalAnim, 130.0f), alpha(kTotalAnim, 0.0f), show(kTotalAnim, false);
  for (int32_t child : {kLicenceBarAnim, kDriverBarAnim}) frame(child, 80.0f), alpha(child, 0.0f), show(child, false);
  show(kStarRadial, true), frame(kStarRadial, 0.0f);
  show(kRaysSparkles, true);
  frame(kPresentAnim, 10.0f);
  show(kStarBurst, true);
  show(kNewLicenceTextAnim, true), alpha(kNewLicenceTextAnim, 0.0f);
  show(kTapToContinue, true);
  setSubState(kPresentRest);
}

// A tap moves to the next stop instead of to the end: from the bars to the ceremony or present,
// from its reveal to its rest, from the rest to the swap back, and from there to the driver reveal
// or the hold.
void OP_ResultsXP::skipBars() {
  const uint32_t s = m_subState;
  // Taps do nothing while the post or the perk card is up, during the swap after the card, or in
  // the short rest before it. The return comes before m_skipped is set, so these taps are not
  // counted.
  if (s == kPost || s == kPerkCard || s == kFromPerkCard || (s == kPresentRest && perkCardFollows())) return;
  m_skipped = 1;
  if (s == kBarsIn || s == kTotalToBar || s == kFill) {
    if (s == kFill)
      if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue234();
    if (s == kBarsIn) {
      for (int32_t i = 0; i < 2; ++i) show(kIconSetAnim + i, false), show(kTitleSetAnim + i, false);
      frame(kTotalAnim, 80.0f);
    }
    // During a fill the shown pip and licence are already right and may have moved on. In the two
    // earlier sub-states they have not been set yet, and the comparisons below need them.
    if (s != kFill) m_shownLicence = m_record.licenceBefore, m_shownPip = m_record.pipsBefore;
    if (s != kFill) m_shownDriverLevel = m_record.driverLevelBefore;
    frame(kLicenceBarAnim, 30.0f), frame(kDriverBarAnim, 30.0f);
    if (!licencePartShows()) {
      toHold();
      return;
    }
    show(kXpToBarAnim, false), alpha(kXpToBarAnim, 1.0f), frame(kXpToBarAnim, 0.0f);
    frame(kLicenceBarIconAnim, 0.0f);
    for (int32_t child : {kLicenceXpFlash, kLicenceXpFlare, kLicenceXpFlare1}) show(child, false), frame(child, 0.0f);
    if (UiProgressBar* licenceBar = bar(kLicenceBarMain)) licenceBar->setGlowHeld(false);
    if (m_shownLicence != m_record.licenceAfter) {
      // One below the final licence, because the swap back raises it by one. A race that went from
      // licence 2 to 4 therefore shows the ceremony of 4 only, and the count ends at 4.
      m_shownLicence = m_record.licenceAfter - 1;
      skipToCeremonyRest();
    } else if (m_shownPip != m_record.pipsAfter) {
      skipToPresentRest();
    } else {
      // No ceremony or present is left, so the bar jumps to its final fill.
      setBarToFinal();
      toHold();
    }
    return;
  }
  switch (s) {
  case kLicencePulse:
  case kLicencePause:
  case kToCeremony:
  case kCeremonyReveal: skipToCeremonyRest(); break;
  // The same path as when the rest time runs out, so a tap here does not lose the social post.
  case kCeremonyRest: endCeremonyRest(); break;
  // Finishes the swap at once and sets the bar to its final value, leaving out the fill that would
  // have followed.
  case kFromCeremony:
    endFromCeremony();
    setBarToFinal();
    frame(kLicenceBarAnim, 30.0f), frame(kDriverBarAnim, 30.0f);
    toHold();
    break;
  case kPipPulse:
  case kPipPause:
  case kToPresent:
  case kPresentReveal: skipToPresentRest(); break;
  case kPresentRest:
    if (UiProgressBar* licenceBar = bar(kLicenceBarMain)) licenceBar->setProgress(0.0f);
    for (int32_t child : {kDriverBarAnim, kLicenceBarAnim, kTotalAnim}) show(child, true);
    show(kTapToContinue, false);
    // The texts may still be coming in. They are put at the end of their entrance, frame 15 and
    // alpha 1, which is where textAnimsOut begins.
    for (int32_t child : {kNewLicenceTextAnim, kNewLicenceNameAnim}) frame(child, 15.0f), alpha(child, 1.0f);
    setSubState(kFromPresent);
    break;
  // Does the clean-up of endFromPresent itself and goes on to the end of the licence part, so a
  // tap during this swap also leaves out a perk card that was due.
  case kFromPresent:
    hideEffects();
    restoreBars();
    frame(kPresentAnim, 0.0f), alpha(kPresentAnim, 0.0f), show(kPresentAnim, false);
    // textAnimsOut gets no further steps after this, so the texts are hidden here.
    for (int32_t child : {kNewLicenceTextAnim, kNewLicenceNameAnim}) frame(child, 0.0f), show(child, false);
    ++m_shownPip;
    setBarToFinal();
    toHold();
    break;
  default: break;
  }
}
