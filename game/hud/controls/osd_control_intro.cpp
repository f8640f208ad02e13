// The race intro: the start lights it carries, the equipped perks on the grid and "go".
#include "hud/controls/osd_control_intro.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/race_entrant_slot.h"
#include "hud/controls/osd_control_start_lights.h"
#include "hud/osd_race_state.h"
#include "progression/entrants/entrant.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/controls/ui_control_children.h"
#include "ui/system/ui_tutorial_flags.h"

#include <algorithm>

namespace {
// Sequences the HUD's race intro: start lights, equipped perks and the "go" banner. Entering the
// race arms the perks and idles the banner, and the race start sets the banner going; the page
// update then steps both small state machines, but only while the visibility cycle is visible and
// no tutorial holds it. The start lights are a child that gets its race-flow calls and updates
// passed on from here. Children are found by name and indexed by the Child enum, so this table
// must keep the enum's order.
constexpr const char* kIntroChildNames[OsdControlIntroBase::kChildren] = {
    "starting_lights", "go_anim", "go",     "perks_title", "perk00_anim",  "perk01_anim", "perk02_anim",
    "perk00",          "perk01",  "perk02", "segment_anim", "segment",     "segment_text"};
// Waits before each perk starts to come in. The first starts at once and the last after 0.4, so
// all are in about 0.4 + 0.67 = 1.07 after the perks begin.
constexpr float kPerkDelays[OsdControlIntroBase::kSlots] = {0.0f, 0.2f, 0.4f};
} // namespace

void OsdControlIntroBase::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kIntroChildNames, kChildren, nameHash);
  if (slot < 0) return;
  ui_children::bind(*this, m_children[slot], child);
  // The type code is checked before the cast; a child of another type stays bound as a plain
  // control but leaves m_lights null, which the forwarding methods test for.
  if (slot == kStartingLights)
    m_lights = child != nullptr && child->getTypeCode() == OsdControlStartLightBase::kTypeCode
                   ? static_cast<OsdControlStartLightBase*>(child)
                   : nullptr;
}

void OsdControlIntroBase::setShown(uint8_t shown) {
  OsdControl::setShown(shown);
  if (shown != 0) return;
  // Starts at kGoAnim because kStartingLights is the first enum value and is to be left alone.
  // Showing does not reach the children: updateGo and showPerks decide which of them appear.
  for (int32_t i = kGoAnim; i < kChildren; ++i) ui_children::show(m_children[i], false);
}

void OsdControlIntroBase::loadTweakables() {
  m_totalLength = GameValueDatabase::findValue("osd.intro.totalLength");
  m_goDelay = GameValueDatabase::findValue("osd.intro.goDelay");
}

// The banner and perk states are not touched here; onRaceFlowEnter arms them for the next race.
void OsdControlIntroBase::onPageReset() {
  m_cycle.state = OsdVisibilityCycle::kHidden;
  if (m_lights != nullptr) m_lights->onPageReset();
}

void OsdControlIntroBase::onRaceFlowInitialise() {
  if (m_lights != nullptr) m_lights->onRaceFlowInitialise();
}

void OsdControlIntroBase::onRaceFlowUninitialise() {
  if (m_lights != nullptr) m_lights->onRaceFlowUninitialise();
}

void OsdControlIntroBase::onRaceFlowBegin() {
  if (m_lights != nullptr) m_lights->onRaceFlowBegin();
}

void OsdControlIntroBase::onRaceFlowRestart() {
  if (m_lights != nullptr) m_lights->onRaceFlowRestart();
}

void OsdControlIntroBase::onRaceFlowEnter() {
  const OsdPage* page = getOsdPage();
  const OsdRaceState* race = page != nullptr ? page->getRaceState() : nullptr;
  m_imagePending = false, m_imageLeavingSeen = false;
  // the race mode's first-time image is shown as the race is entered
  if (race != nullptr && !race->firstEventTutorialActive) m_imagePending = race->tutorialPagePending || race->imageTutorialState != 0;
  m_goState = kGoIdle, m_goTimer = 0.0f, m_goHold = 0.0f;
  if (race == nullptr || !race->demoMode) {
    const Entrant* target = page != nullptr ? page->getTargetEntrant() : nullptr;
    const Player* player = target != nullptr ? target->player : nullptr;
    const UiTutorialFlags* flags = UiTutorialFlags::instance();
    // Missing tutorial flags count as a tutorial not yet done, so a local player then gets no
    // perks. A missing or non-local player is not held back.
    const bool newLocalPlayer = player != nullptr && player->isLocal() && !(flags != nullptr && flags->isDone(0));
    if (!newLocalPlayer) {
      m_perksState = kPerksIn;
      for (int32_t i = 0; i < kSlots; ++i) m_delay[i] = kPerkDelays[i], m_timer[i] = 0.0f, m_fraction[i] = 0.0f;
    } else {
      // a player still in the first tutorial has no perks to show
      m_perksState = kPerksIdle;
      // The title is left out of this loop; showPerks hides it with the rest once the update finds
      // the perks idle.
      for (int32_t i = kPerksTitle + 1; i <= kPerk02; ++i) ui_children::show(m_children[i], false);
    }
  }
  if (m_lights != nullptr) m_lights->notify(OsdNotification::kEnter);
}

void OsdControlIntroBase::onRaceFlowStart() {
  if (m_lights != nullptr) m_lights->onRaceFlowStart();
  m_goState = kGoIn, m_goTimer = 0.0f, m_goHold = 0.0f;
}

// An active first-event tutorial decides alone, holding at stages 0 and 1. Otherwise a pending
// image holds until its state has been 3 and then returned to 0, so a 0 read before the image has
// come up does not release the intro: for 0, 1, 3, 0 it is the last value that clears the flag.
bool OsdControlIntroBase::holdForTutorial() {
  const OsdPage* page = getOsdPage();
  const OsdRaceState* race = page != nullptr ? page->getRaceState() : nullptr;
  if (race == nullptr) return false;
  if (race->firstEventTutorialActive) return race->firstEventTutorialStage < 2;
  if (!m_imagePending) return false;
  if (race->imageTutorialState == 3) m_imageLeavingSeen = true;
  if (m_imageLeavingSeen && race->imageTutorialState == 0 && page->getTargetEntrant() != nullptr) m_imagePending = false;
  return true;  // this frame still waits: the intro resumes on the next one
}

void OsdControlIntroBase::onPageUpdate(float dt) {
  // Returning here freezes everything below, including the cycle, the start lights' update and the
  // banner and perk timers.
  if (holdForTutorial()) return;
  const OsdPage* page = getOsdPage();
  const OsdRaceState* race = page != nullptr ? page->getRaceState() : nullptr;
  const int32_t flow = race != nullptr ? race->raceFlowState : 0;
  const bool onGrid = flow == 2 || flow == 3 || flow == 4;
  // Remembered before the step so that the cue plays once, on the change from hidden to appearing,
  // and not on each visible frame.
  const int32_t before = m_cycle.state;
  m_cycle.step(onGrid, !onGrid);
  if (before == OsdVisibilityCycle::kHidden && m_cycle.state == OsdVisibilityCycle::kAppearing)
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue262();
  if (m_lights != nullptr) m_lights->onPageUpdate(dt);
  // Comes before the two updates because hiding also hides their children, while they may show
  // them again in the same frame.
  setShown(m_cycle.visible() ? 1 : 0);
  if (m_cycle.visible()) {
    updateGo(dt);
    updatePerks(dt);
  }
  for (int32_t i = kSegmentAnim; i <= kSegmentText; ++i) ui_children::show(m_children[i], false);
}

// m_goTimer doubles as the animation frame: it runs from 0 to 0.33, rests there for the goDelay
// value, jumps to 1.67 and runs on to 2.0. If either child is missing the state does not advance.
void OsdControlIntroBase::updateGo(float dt) {
  UiControl* anim = m_children[kGoAnim];
  UiControl* text = m_children[kGo];
  if (anim == nullptr || text == nullptr) return;
  switch (m_goState) {
    case kGoIn:
      m_goTimer += dt;
      // Clamped so that the hold rests exactly on the last frame of the way in, however long the
      // update was.
      if (m_goTimer >= kGoInEnd) m_goTimer = kGoInEnd, m_goState = kGoHold;
      anim->setShown(1), anim->setAnimationFrame(m_goTimer);
      text->setShown(1), text->setText("lng_hud_msg_start", true);
      break;
    case kGoHold:
      m_goHold += dt;
      if (m_goHold >= GameValueFloat::readEntryNumber(m_goDelay)) m_goState = kGoOut, m_goTimer = kGoOutStart;
      break;
    case kGoOut:
      m_goTimer += dt;
      if (m_goTimer >= kGoOutEnd) m_goTimer = kGoOutEnd, m_goState = kGoIdle;
      anim->setAnimationFrame(m_goTimer);
      break;
    default:
      anim->setShown(0), text->setShown(0);
      break;
  }
}

void OsdControlIntroBase::updatePerks(float dt) {
  const OsdRaceState* race = getOsdPage() != nullptr ? getOsdPage()->getRaceState() : nullptr;
  switch (m_perksState) {
    case kPerksIn: {
      bool allIn = true;
      for (int32_t i = 0; i < kSlots; ++i) {
        // The update that uses up a delay does not start the perk yet: with a dt of 0.1, the 0.2
        // delay takes two updates and the timer first moves on the third.
        if (m_delay[i] > 0.0f) {
          m_delay[i] = std::max(0.0f, m_delay[i] - dt);
          allIn = false;
          continue;
        }
        m_timer[i] = std::min(m_timer[i] + dt, kPerkIn);
        m_fraction[i] = m_timer[i] / kPerkIn;
        allIn = allIn && m_timer[i] >= kPerkIn;
      }
      if (allIn) m_perksState = kPerksHold;
      break;
    }
    case kPerksHold: {
      for (float& fraction : m_fraction) fraction = 1.0f;
      // With a total length of 5 and an intro time of 4.2, 0.8 is left and the perks stay; at 4.4,
      // 0.6 is left and they go. When no intro wait is pending they leave straight away.
      const bool pending = race != nullptr && race->introPending;
      const float left = GameValueFloat::readEntryNumber(m_totalLength) - (race != nullptr ? race->introTime : 0.0f);
      // the perks leave two thirds of a second before the intro wait ends
      if (pending && left > kPerkLeaveBefore) break;
      if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue263();
      // Jumps to the leaving part of the same animation; showPerks passes these timers on as
      // frames.
      for (float& timer : m_timer) timer = kPerkOutStart;
      m_perksState = kPerksOut;
      break;
    }
    case kPerksOut: {
      bool allOut = true;
      for (int32_t i = 0; i < kSlots; ++i) {
        m_timer[i] = std::min(m_timer[i] + dt, kPerkOutEnd);
        // Fades from 1 to 0 over the leaving part: a timer of 2.0 is 0.33 past the start, which
        // gives about 0.5.
        m_fraction[i] = 1.0f - (m_timer[i] - kPerkOutStart) / kPerkLeaveBefore;
        allOut = allOut && m_timer[i] >= kPerkOutEnd;
      }
      if (allOut) m_perksState = kPerksIdle;
      break;
    }
    default:
      for (float& fraction : m_fraction) fraction = 0.0f;
      break;
  }
  // Applied after the switch and before showPerks, so the icons are hidden in this same update
  // whatever state was reached.
  if (race != nullptr && race->perkIconsDisabled) m_perksState = kPerksIdle;
  showPerks();
}

void OsdControlIntroBase::showPerks() {
  if (m_perksState == kPerksIdle) {
    for (int32_t i = kPerksTitle; i <= kPerk02; ++i) ui_children::show(m_children[i], false);
    return;
  }
  if (UiControl* title = m_children[kPerksTitle]) {
    // The title has no timer of its own and borrows the first perk's fraction, the one that starts
    // without a delay.
    title->setShown(1), title->setAlpha(m_fraction[0]), title->setText("lng_perks", true);
  }
  for (int32_t i = 0; i < kSlots; ++i) {
    // Adding i relies on the three animation values and the three perk values each being
    // consecutive in Child. A slot lacking either control is skipped as a whole.
    UiControl* anim = m_children[kPerk00Anim + i];
    UiControl* perk = m_children[kPerk00 + i];
    if (anim == nullptr || perk == nullptr) continue;
    if (m_delay[i] > 0.0f) {
      anim->setShown(0), perk->setShown(0);
      continue;
    }
    anim->setShown(1), anim->setAnimationFrame(m_timer[i]);
    perk->setShown(1), perk->setAlpha(m_fraction[i]);
  }
}
