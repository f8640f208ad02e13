// op_screen_wipe: the flag wipe between menu pages.
#include "overlays/op_screen_wipe.h"

#include "base/text/kt_hash.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "overlays/overlay_page_manager.h"
#include "ui/framework/ui_control.h"

// Plays each wipe on one clock, m_wipeTime: the flags animate over the whole flag time while the
// cover fades in to be opaque at its midpoint, after which isCovered reports true. update settles
// the state and the input block first, then adds dt and calls stepFlags before stepCover. With
// fade-back set, the cover fades out straight after the midpoint and the wipe ends with the flags.
// Without it, the wipe lasts until the cover's second clock, m_coverTime, has run out.
OVERLAY_DEFINE_TYPE(OP_ScreenWipe);

namespace {
// The order must match m_controls: the loops treat indices 0 to 16 as flags, and index 17 (kFlags)
// is the cover.
const UiPageName kWipeChildren[OP_ScreenWipe::kFlags + 1] = {
    uiPageName("flag_anim[0]"),  uiPageName("flag_anim[1]"),  uiPageName("flag_anim[2]"),  uiPageName("flag_anim[3]"),
    uiPageName("flag_anim[4]"),  uiPageName("flag_anim[5]"),  uiPageName("flag_anim[6]"),  uiPageName("flag_anim[7]"),
    uiPageName("flag_anim[8]"),  uiPageName("flag_anim[9]"),  uiPageName("flag_anim[10]"), uiPageName("flag_anim[11]"),
    uiPageName("flag_anim[12]"), uiPageName("flag_anim[13]"), uiPageName("flag_anim[14]"), uiPageName("flag_anim[15]"),
    uiPageName("flag_anim[16]"), uiPageName("screen_fade")};

} // namespace

OP_ScreenWipe::OP_ScreenWipe(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setTransition(0, 0);
  setChildTable(kFlags + 1, m_controls, kWipeChildren);
}

void OP_ScreenWipe::loadTweakables() {
  m_flagTime = GameValueDatabase::findValue("ui.root_transitions.screenWipeFlagTime");
  m_fadeTime = GameValueDatabase::findValue("ui.root_transitions.screenWipeFadeTime");
}

void OP_ScreenWipe::setCover(bool shown, float alpha) {
  UiControl* cover = m_controls[kFlags];
  if (cover == nullptr) return;
  cover->setShown(shown ? 1 : 0);
  cover->setAlpha(alpha);
}

void OP_ScreenWipe::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  setCover(false, 0.0f);
  for (uint32_t i = 0; i < kFlags; ++i)
    if (m_controls[i] != nullptr) m_controls[i]->setShown(1);
  m_wipeTime = m_coverTime = 0.0f;
  // m_fadeBack is left alone here, so a choice made before activation holds for this wipe;
  // deactivate clears it.
  m_covered = 0;
}

void OP_ScreenWipe::deactivate(int32_t nextPage, uint8_t parameter) {
  OverlayPage::deactivate(nextPage, parameter);
  for (UiControl* control : m_controls)
    if (control != nullptr) control->setShown(0);
  m_fadeBack = 0;
}

void OP_ScreenWipe::update(float dt) {
  OverlayPage::update(dt);
  // One block per wipe: a wipe shown again while it goes off keeps the block it holds, so the
  // menu's count never stays raised once the wipe is idle.
  if (getState() == kOff) {
    if (m_blocking != 0) MenuPageHistory::instance().setInputBlock(0);
    m_blocking = 0;
    onTransitionOffComplete();
  } else if (getState() == kOn) {
    if (m_blocking == 0) MenuPageHistory::instance().setInputBlock(1);
    m_blocking = 1;
    setState(kActive);
  }
  if (getState() == kIdle || getState() == kOff) return;
  const float flagTime = GameValueFloat::readEntryNumber(m_flagTime);
  m_wipeTime += dt;
  // stepFlags may set m_wipeTime back to 0 when the wipe ends, and stepCover then reads that new
  // value.
  stepFlags(flagTime);
  stepCover(flagTime, GameValueFloat::readEntryNumber(m_fadeTime), dt);
}

void OP_ScreenWipe::stepFlags(float flagTime) {
  if (m_wipeTime < flagTime) {
    // the flags' 100 frames at 60 a second, spread over the flag time
    const float frame = m_wipeTime / flagTime * 100.0f / 60.0f;
    for (uint32_t i = 0; i < kFlags; ++i)
      if (m_controls[i] != nullptr) m_controls[i]->setAnimationFrame(frame);
    return;
  }
  for (uint32_t i = 0; i < kFlags; ++i)
    if (m_controls[i] != nullptr) m_controls[i]->setAnimationFrame(0.0f), m_controls[i]->setShown(0);
  const UiControl* cover = m_controls[kFlags];
  // Reads what stepCover left on the previous update; a missing cover counts as hidden, so the
  // wipe can still end.
  const bool coverShown = cover != nullptr && cover->getShown() != 0;
  if (m_fadeBack != 0) {
    m_wipeTime = 0.0f;
    transitionOff(-1, 1);
  } else if (!coverShown) {
    m_wipeTime = 0.0f, m_coverTime = 0.0f;
    transitionOff(-1, 1);
  }
}

void OP_ScreenWipe::stepCover(float flagTime, float fadeTime, float dt) {
  const float half = flagTime * 0.5f;
  const float w = m_wipeTime;
  if (half - fadeTime <= w && w < half) {
    // With a flag time of 2 and a fade time of 0.25, alpha climbs from 0 at 0.75 through 0.5 at
    // 0.875 towards 1 at the midpoint. A fade time of 0 makes the range empty, so nothing divides
    // by it.
    setCover(true, 1.0f + (w - half) / fadeTime);
    return;
  }
  if (w <= half) return;
  m_covered = 1;
  if (m_fadeBack != 0) {
    if (w <= half + fadeTime) {
      setCover(true, 1.0f - (w - half) / fadeTime);
    } else {
      setCover(false, 0.0f);
    }
    return;
  }
  const OverlayPageManager* manager = getOverlayManager();
  if (MenuPageHistory::instance().getCurrentPageIndex() == MenuPageHistory::kFrontEndMainMenu && manager != nullptr) {
    const OverlayPage* background = manager->getOverlay(OverlayPageManager::kMainMenuBackground);
    const bool idle = background == nullptr || background->getState() == kIdle;
    // While the background isn't ready the cover stays opaque and m_coverTime stands still, so the
    // fade still gets its full length afterwards.
    if (idle || !manager->isMainMenuBackgroundReady()) {
      setCover(true, 1.0f);
      return;
    }
  }
  m_coverTime += dt;
  if (m_coverTime >= fadeTime) {
    setCover(false, 0.0f);
  } else {
    setCover(true, 1.0f - m_coverTime / fadeTime);
  }
}
