// The cup-select page: two tiles refreshed from the profile every frame it is up, Back and the
// tiles polled while it is active, and the way off waiting for the screen wipe to cover it.
#include "frontend/mp_cup_select.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "framework/player.h"
#include "frontend/menu_page_manager.h"
#include "overlays/overlay_page_manager.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_control_children.h"
#include "ui/controls/ui_cup_select_cup.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_tutorial_flags.h"

// Fills two cup tiles from the lead profile's levels and turns a press on one into a fantasy
// switch plus a pushed event-select page. The buttons made in init have no control until activate
// binds them to their tiles; from then on update rewrites the tiles each frame until the state is
// idle. Input is read in preUpdate and only in the active state, which update enters from kOn.
// Going back and choosing a tile both start a screen wipe and change the page history, and update
// ends the off transition once the wipe is done.
MENU_PAGE_DEFINE_TYPE(MP_CupSelect);

namespace {
constexpr int32_t kBackHelpButton = 1;
constexpr int32_t kFantasyIntroTutorial = 33;
constexpr uint8_t kTileLayer = 5;


struct Levels {
  int32_t classic = 0, fantasy = 0;
};

// Without a lead profile both levels come back as 0, so callers need no null check.
Levels leadLevels() {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr) return {};
  return {static_cast<int32_t>(profile->driver.level.level), static_cast<int32_t>(profile->driver.fantasyLevel.level)};
}

} // namespace

// Must keep the order of Child: the table is paired with m_controls, which is indexed by those
// values.
const UiPageName MP_CupSelect::kChildNames[kChildren] = {uiPageName("title"), uiPageName("cup_classic"),
                                                         uiPageName("cup_fantasy")};

MP_CupSelect::MP_CupSelect(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name) {
  setChildTable(kChildren, m_controls, kChildNames);
  setTransition(0, 0);
}

MP_CupSelect::~MP_CupSelect() { MP_CupSelect::shutdown(); }

// The null check lets a repeated init keep the buttons it already has.
void MP_CupSelect::init() {
  UiPage::init();
  static const char* const kLabels[kButtons] = {"lng_classic", "lng_fantasy"};
  for (int32_t id = 0; id < kButtons; ++id)
    if (m_buttons[id] == nullptr)
      m_buttons[id] = ktPoolNew<UiButton>(getAllocator(), this, static_cast<uint8_t>(id), kLabels[id], true);
}

void MP_CupSelect::shutdown() {
  UiPage::shutdown();
  // The loop takes each slot by reference so that the member itself is nulled, which keeps a
  // second shutdown from deleting a button twice.
  for (UiButton*& button : m_buttons) {
    if (button != nullptr) ktPoolDelete(getAllocator(), button);
    button = nullptr;
  }
}

void MP_CupSelect::onUiInit() {
  UiPage::onUiInit();
  KtUIModule* module = getUiModule();
  if (module == nullptr) return;
  if (const KtErrorCode code = UiControlCupSelectCup::registerPool(*module, 0); code != 0)
    KtLog::outputArgs("GAME", "mp_cup_select: control class CCSC not registered (%d)\n", static_cast<int>(code));
}

// Takes a Child value, not a ButtonId. The title and out-of-range values give null before the
// array is read, and so does a control of another class.
UiControlCupSelectCup* MP_CupSelect::getTile(int32_t child) const {
  return child == kCupClassic || child == kCupFantasy ? dynamic_cast<UiControlCupSelectCup*>(m_controls[child]) : nullptr;
}

void MP_CupSelect::activate(int32_t cameFrom, int32_t cameBack) {
  UiPage::activate(cameFrom, cameBack);
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideOverlay(OverlayPageManager::kCurrency);
  const int32_t backOnly[1] = {kBackHelpButton};
  overlays.showHelpButtons(backOnly, 1);
  // Everything is hidden first, so only the title and the tiles that getTile finds come back.
  for (UiControl* control : m_controls) ui_children::show(control, false);
  ui_children::show(m_controls[kTitle], true);
  ui_children::text(m_controls[kTitle], "lng_select_championship", true);
  const Levels levels = leadLevels();
  if (UiControlCupSelectCup* classic = getTile(kCupClassic)) {
    // The draw layer is set only here; refreshTiles does not repeat it.
    classic->setShown(1), classic->setDrawLayer(kTileLayer);
    classic->setFantasy(0), classic->setLocked(0, 0), classic->setNew(0), classic->setLevel(1, 0, levels.classic);
  }
  // a placeholder lock until the first update reads the real requirement
  if (UiControlCupSelectCup* fantasy = getTile(kCupFantasy)) {
    fantasy->setShown(1), fantasy->setDrawLayer(kTileLayer);
    fantasy->setFantasy(1), fantasy->setLocked(1, 10), fantasy->setNew(1), fantasy->setLevel(0, 0, levels.fantasy);
  }
  for (int32_t id = 0; id < kButtons; ++id) {
    UiButton* button = m_buttons[id];
    // Button ids start at 0 while the tiles start at child 1, so an id cannot be used as a child
    // index.
    UiControlCupSelectCup* tile = getTile(id == kClassicButton ? kCupClassic : kCupFantasy);
    if (button == nullptr) continue;
    button->setControl(tile);
    button->setShown(true);
    button->setHitControl(tile != nullptr ? tile->getChild(UiControlCupSelectCup::kHitbox) : nullptr);
  }
}

void MP_CupSelect::deactivate(int32_t nextPage, uint8_t forward) {
  for (UiButton* button : m_buttons)
    if (button != nullptr) button->setShown(false);
  for (UiControl* control : m_controls) ui_children::show(control, false);
  UiPage::deactivate(nextPage, forward);
}

void MP_CupSelect::refreshTiles() {
  const Levels levels = leadLevels();
  if (UiControlCupSelectCup* classic = getTile(kCupClassic)) {
    classic->setShown(1);
    classic->setFantasy(0), classic->setLocked(0, 0), classic->setNew(0), classic->setLevel(1, 0, levels.classic);
  }
  // One value drives the whole tile. Locked (1) gives setLocked(1, requirement), setNew(1) and a
  // first level argument of 0; open (0) gives 0, 0 and 1.
  const int32_t locked = UiCommon::isFantasyLevelPending() ? 1 : 0;
  if (UiControlCupSelectCup* fantasy = getTile(kCupFantasy)) {
    fantasy->setShown(1);
    fantasy->setFantasy(1), fantasy->setLocked(locked, UiCommon::getFantasyLevelRequirement()), fantasy->setNew(locked);
    fantasy->setLevel(1 - locked, 1, levels.fantasy);
  }
}

void MP_CupSelect::update(float dt) {
  UiPage::update(dt);
  if (getState() == kOn) setState(kActive);
  if (getState() == kOff && OverlayPageManager::get().isScreenWipeDone()) onTransitionOffComplete();
  // The state is read again because the two lines above may have changed it.
  if (getState() != kIdle) refreshTiles();
}

void MP_CupSelect::chooseCups(int32_t fantasy) {
  // The switch is written before the push, so the page being opened can already read the new
  // choice.
  if (UiFlowManager* flow = UiFlowManager::instance()) flow->fantasyCups = fantasy;
  MenuPageHistory::instance().pushPage(MenuPageHistory::kEventSelect, 1);
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue401();
  OverlayPageManager::get().showScreenWipe(true);
}

void MP_CupSelect::preUpdate() {
  // Presses made while the page is still coming on or going off are ignored.
  if (getState() != kActive) return;
  if (OverlayPageManager::get().getPressedHelpButton() == kBackHelpButton) {
    OverlayPageManager::get().showScreenWipe(false);
    MenuPageHistory::instance().popPage(-1, 1);
    return;
  }
  for (int32_t id = 0; id < kButtons; ++id) {
    // A negative result means this button was not pressed.
    if (m_buttons[id] == nullptr || m_buttons[id]->update() < 0) continue;
    if (id == kClassicButton) return chooseCups(0);
    // the locked fantasy tile takes the press and does nothing
    if (UiCommon::isFantasyLevelPending()) return;
    // Only an open fantasy tile gets this far, so a press on the locked one leaves the tutorial
    // flag alone.
    UiTutorials::markDone(kFantasyIntroTutorial);
    return chooseCups(1);
  }
}
