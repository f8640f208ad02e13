// The developer pages: the race launcher, the system list and the empty test page.
#include "frontend/mp_debug.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "framework/database/database.h"
#include "framework/database/event_database_entries.h"
#include "framework/database/race_mode_table.h"
#include "framework/menu_page_history.h"
#include "framework/message_system.h"
#include "overlays/overlay_page_manager.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_requests.h"
#include "ui/system/ui_debug_options.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_system.h"
#include "ui/kt_ui_system.h"
#include "world/ui/kt_ui_component_type.h"
#include "world/ui/kt_ui_module.h"

#include <cstdio>
#include <cstring>

// Runs three developer menu pages and the stepping value row used by the race launcher. The
// launcher makes its rows in init, gives them texts and start positions in activate, and on launch
// turns the row positions back into flow manager fields before starting the event. Rows point into
// the page's text vectors, so deactivate unhooks them before it clears those vectors. In preUpdate
// a back press ends the frame's work; otherwise touches reach the rows first, then the list, whose
// pressed row steps or launches. The system page puts plain buttons in a list and relabels three
// of them from the current switches.
MENU_PAGE_DEFINE_TYPE(MP_Debug);
MENU_PAGE_DEFINE_TYPE(MP_System);
MENU_PAGE_DEFINE_TYPE(MP_Test);
KT_DEFINE_TYPE(UiDebugToggle, "UiDebugToggle", &UiButtonToggle::s_typeInfo);

namespace {
#define MP_DEBUG_NAME(text) KtHash::djb2(text)
// Same order as the Part enum: registerChild uses the position of the matching hash as the part's
// index.
const uint32_t kDebugToggleParts[UiControlDebugToggle::kParts] = {
    MP_DEBUG_NAME("button_title"), MP_DEBUG_NAME("button_title_hitbox"), MP_DEBUG_NAME("button_title_left_hitbox"),
    MP_DEBUG_NAME("button_title_right_hitbox"), MP_DEBUG_NAME("button_data")};
#undef MP_DEBUG_NAME

// A level row's index plus kLevelLow is the level, so 41 values run from index 0 (-10) to index 40
// (30).
constexpr int32_t kLevelLow = -10, kLevelCount = 41, kLapCount = 8;
constexpr int32_t kDebugLoadingPage = 3;
constexpr int32_t kDebugHelpBack[1] = {1};  // the back button

// "-10" to "30" and "1" to "8", made once; the rows keep pointers into them.
struct DebugNumberTexts {
  // Twelve characters hold the longest 32-bit number, "-2147483648", with its terminator.
  char levels[kLevelCount][12] = {};
  char laps[kLapCount][12] = {};
  DebugNumberTexts() {
    for (int32_t i = 0; i < kLevelCount; ++i) std::snprintf(levels[i], sizeof(levels[i]), "%d", kLevelLow + i);
    for (int32_t i = 0; i < kLapCount; ++i) std::snprintf(laps[i], sizeof(laps[i]), "%d", i + 1);
  }
};
// Built at the first call and kept until the program ends, so the pointers handed to the rows stay
// valid across page changes.
const DebugNumberTexts& debugNumbers() {
  static const DebugNumberTexts texts;
  return texts;
}

void debugAppend(KtVector<const char*>& list, const char* text) {
  if (list.append(text) != 0) KtLog::outputArgs("GAME", "mp_debug: no memory for a row value\n");
}

// Back comes from the help bar's button, whose id 1 is the one in kDebugHelpBack, or from the back
// action. A page without input can still be left by the help button.
bool debugBack(UiInput* input) {
  if (OverlayPageManager::get().getPressedHelpButton() == 1) return true;
  return input != nullptr && input->isActionTriggered(UiInput::kBack, -1);
}

void debugShowCommon(const char* title) {
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.showTitle(title);
  overlays.showHelpButtons(kDebugHelpBack, 1);
  overlays.hideOverlay(OverlayPageManager::kCurrency);
}
} // namespace

// ----- the row control -----

void UiControlDebugToggle::registerChild(uint32_t nameHash, UiControl* child) {
  // A null child empties its slot, and a hash that is not in the table is ignored. Slots stay null
  // until their child arrives, which is why the other methods test them.
  for (int32_t i = 0; i < kParts; ++i) {
    if (kDebugToggleParts[i] != nameHash) continue;
    m_parts[i] = child;
    if (child != nullptr) child->setOwnerPage(getOwnerPage());
  }
}

void UiControlDebugToggle::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  for (UiControl* part : m_parts)
    if (part != nullptr) part->setShown(shown);
}

void UiControlDebugToggle::setAnimationFrame(float frame) {
  for (UiControl* part : m_parts)
    if (part != nullptr) part->setAnimationFrame(frame);
}

// The base call records the selection first; the frame worked out for that state then goes to the
// parts through setAnimationFrame.
void UiControlDebugToggle::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  setAnimationFrame(uiStandardButtonFrame(*this, selected));
}

void UiControlDebugToggle::setText(const char* key, bool localise) {
  if (m_parts[kTitle] != nullptr) m_parts[kTitle]->setText(key, localise);
}

void UiControlDebugToggle::setOptionText(const char* key, bool localised) {
  if (m_parts[kData] != nullptr) m_parts[kData]->setText(key, localised);
}

// ----- the value row -----

UiDebugToggle::UiDebugToggle(UiPage* ownerPage, uint8_t id, const char* title, KtIAllocPool*, bool localise)
    : UiButtonToggle(ownerPage, id, title, nullptr, 0, false, localise), m_localise(localise) {}

// Hands over a pointer into the vector's storage, not a copy of the list. The vector must not grow
// or be cleared while the row still has these options; an empty vector gives the row none.
void UiDebugToggle::setValues(const KtVector<const char*>& values) {
  setOptions(values.count() > 0 ? values.begin() : nullptr, static_cast<int32_t>(values.count()), m_localise);
}

void UiDebugToggle::handleInput(const UiInput& input) {
  const auto* control = dynamic_cast<const UiControlDebugToggle*>(getControl());
  if (control == nullptr) return;
  static const int32_t kPhases[] = {UiInput::kTap, UiInput::kDoubleTap, UiInput::kHeld, UiInput::kPanning};
  UiTouch touch;
  // With no matching touch the step timer and the last position start over, so the next touch
  // inherits nothing from the one before.
  if (!input.findTouchOfPhases(kPhases, 4, touch, false)) {
    m_lastStep = 0.0f, m_lastX = m_lastY = -1.0f;
    return;
  }
  const float x = touch.position.x, y = touch.position.y;
  // The previous position is kept aside before it is overwritten, because the panning test below
  // needs it.
  const float lastX = m_lastX, lastY = m_lastY;
  m_lastX = x, m_lastY = y;
  // the left end is tested first
  for (const int32_t part : {UiControlDebugToggle::kLeftHitbox, UiControlDebugToggle::kRightHitbox}) {
    const UiControl* hitbox = control->getPart(part);
    if (hitbox == nullptr || !hitbox->hitTest(x, y)) continue;
    bool step = touch.phase == UiInput::kTap || touch.phase == UiInput::kDoubleTap;
    // With the last step at 0.30, a held touch is due again from 0.55. A tap ignores this timer
    // and steps at once.
    const bool repeatDue = touch.time - m_lastStep >= kRepeat;
    if (touch.phase == UiInput::kHeld) step = repeatDue;
    // A dragged touch must have been on the same end in the previous frame too, so sliding onto an
    // end does not step on arrival.
    if (touch.phase == UiInput::kPanning) step = repeatDue && hitbox->hitTest(lastX, lastY);
    // Returns without touching m_lastStep, so the wait for the next repeat keeps running.
    if (!step) return;
    part == UiControlDebugToggle::kLeftHitbox ? stepBack() : stepForward();
    m_lastStep = touch.time;
    return;
  }
  // The touch is on neither end, so the repeat timer is cleared as if no step had been made.
  m_lastStep = 0.0f;
}

// ----- the race launcher -----

MP_Debug::MP_Debug(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name), m_levels(allocator), m_tracks(allocator), m_raceModes(allocator),
      m_laps(allocator), m_list(allocator) {
  for (KtVector<const char*>* list : {&m_levels, &m_tracks, &m_raceModes, &m_laps}) list->removeMaximum();
  offDuration = 0.5f;
}

// Inside a destructor this call binds to this class's own shutdown. After an earlier shutdown the
// row pointers are null, so nothing is deleted twice.
MP_Debug::~MP_Debug() { shutdown(); }

void MP_Debug::init() {
  MenuPage::init();
  // Titles follow the Row enum, because the loop below uses one index for the title, the slot and
  // the button id.
  static const char* const kTitles[kRace] = {"No. Laps", "Track", "Race Mode", "Event Level", "Player Level"};
  KtIAllocPool* pool = getAllocator();
  // Existing rows are kept, so a second init does not leak them. The race mode row alone localises
  // its values, since those are text keys; the others are shown as they stand.
  for (int32_t row = 0; row < kRace; ++row)
    if (m_toggles[row] == nullptr)
      m_toggles[row] = ktPoolNew<UiDebugToggle>(pool, this, uint8_t(row), kTitles[row], pool, row == kRaceMode);
  if (m_race == nullptr) m_race = ktPoolNew<UiButton>(pool, this, uint8_t(kRace), "Race", false);
}

void MP_Debug::shutdown() {
  // The list lets go of each row before the row is deleted, and the rows go before the texts they
  // point to.
  m_list.reset();
  for (UiDebugToggle*& row : m_toggles) {
    if (row != nullptr) m_list.detachItem(row), ktPoolDelete(getAllocator(), row);
    row = nullptr;
  }
  if (m_race != nullptr) m_list.detachItem(m_race), ktPoolDelete(getAllocator(), m_race);
  m_race = nullptr;
  for (KtVector<const char*>* list : {&m_levels, &m_tracks, &m_raceModes, &m_laps}) list->clear();
  MenuPage::shutdown();
}

void MP_Debug::loadTweakables() {
  // The list is cleared in shutdown and not in deactivate, so it survives leaving the page and is
  // built again after a shutdown.
  if (m_tracks.count() > 0) return;  // built once
  // "Default" takes index 0, so database entry 0 sits at index 1. launch reads index 0 as "keep
  // the requested track", and the row has this value even without a database.
  debugAppend(m_tracks, "Default");
  const Database* database = Database::instance();
  const DatabaseTypeTable* table = database != nullptr ? database->findTable(&TrackDatabaseEntry::s_typeInfo) : nullptr;
  for (uint32_t i = 0; table != nullptr && i < table->entries.count(); ++i) debugAppend(m_tracks, table->entries[i]->getName());
}

KtErrorCode MP_Debug::registerDebugTogglePool(uint32_t capacity) {
  KtUIModule* module = getUiModule();
  KtUISystem* ui = module != nullptr ? module->getUISystem() : nullptr;
  // Without a UI system or its node factories nothing is registered and 0 is returned, which
  // onUiInit treats as success.
  if (ui == nullptr || ui->getNodeFactories() == nullptr) return 0;
  return module->registerComponentType<UiControlDebugToggle>(capacity);
}

void MP_Debug::onUiInit() {
  MenuPage::onUiInit();
  if (const KtErrorCode code = registerDebugTogglePool(0); code != 0)
    KtLog::outputArgs("GAME", "mp_debug: control class CBDT not registered (%d)\n", static_cast<int>(code));
}

// A missing row counts as index 0, which launch turns into one lap, the requested track or level
// -10.
int32_t MP_Debug::indexOf(int32_t row) const {
  const UiDebugToggle* toggle = getRow(row);
  return toggle != nullptr ? toggle->getIndex() : 0;
}

void MP_Debug::activate(int32_t previousPage, int32_t forward) {
  MenuPage::activate(previousPage, forward);
  debugShowCommon("Debug");
  // every entry rebuilds these lists from empty
  m_levels.clear(), m_raceModes.clear(), m_laps.clear();
  const DebugNumberTexts& numbers = debugNumbers();
  for (const char* level : numbers.levels) debugAppend(m_levels, level);
  for (int32_t mode = 0; mode < RaceModeTable::getCount(); ++mode) debugAppend(m_raceModes, RaceModeTable::getLocTag(mode));
  for (const char* lap : numbers.laps) debugAppend(m_laps, lap);
  // In Row order. The two level rows share one vector but keep separate indices.
  const KtVector<const char*>* values[kRace] = {&m_laps, &m_tracks, &m_raceModes, &m_levels, &m_levels};
  const UiFlowManager* flow = UiFlowManager::instance();
  // Turns flow manager values into indices: 3 laps start at index 2 and difficulty 5 at index 15.
  // Without a flow manager the level rows start at index 10, which reads "0". The track row goes
  // back to "Default" on each entry.
  const int32_t start[kRace] = {flow != nullptr ? flow->lapCount - 1 : 0, 0, flow != nullptr ? flow->raceMode : 0,
                                flow != nullptr ? flow->eventDifficulty - kLevelLow : -kLevelLow,
                                flow != nullptr ? flow->playerLevel - kLevelLow : -kLevelLow};
  for (int32_t row = 0; row < kRace; ++row) {
    if (m_toggles[row] == nullptr) continue;
    // Texts go in before the index, since the index refers to them.
    m_toggles[row]->setValues(*values[row]);
    m_toggles[row]->setIndex(start[row]);
    m_list.bindItemToRow(m_toggles[row], row);
  }
  if (m_race != nullptr) m_list.bindItemToRow(m_race, kRace);
  m_list.activate(1, nullptr);
}

void MP_Debug::deactivate(int32_t nextPage, uint8_t forward) {
  m_list.reset();
  // The rows drop their option pointers here, because the vectors they point into are cleared just
  // below. The track texts stay.
  for (UiDebugToggle* row : m_toggles)
    if (row != nullptr) m_list.detachItem(row), row->setOptions(nullptr, 0, row->areOptionsLocalised());
  if (m_race != nullptr) m_list.detachItem(m_race);
  m_levels.clear(), m_raceModes.clear(), m_laps.clear();
  OverlayPageManager::get().hideTitle();
  MenuPage::deactivate(nextPage, forward);
}

void MP_Debug::launch() {
  UiFlowManager* flow = UiFlowManager::instance();
  if (flow != nullptr) {
    flow->eventKind = UiFlowManager::kQuickRace;
    // Reverses the offset used in activate: index 15 gives 15 + -10 = 5.
    flow->eventDifficulty = indexOf(kEventLevel) + kLevelLow;
    flow->playerLevel = indexOf(kPlayerLevel) + kLevelLow;
    const int32_t track = indexOf(kTrack);
    // Index 0, or one past the list, falls back to the track already requested.
    const char* name = track > 0 && uint32_t(track) < m_tracks.count() ? m_tracks[uint32_t(track)] : flow->requestedTrack;
    // The name may point into requestedTrack itself, and snprintf must not read from the buffer it
    // writes. The copy breaks that overlap and cuts a long name to the size of trackName.
    char chosen[sizeof(flow->trackName)];
    std::snprintf(chosen, sizeof(chosen), "%s", name);
    std::snprintf(flow->trackName, sizeof(flow->trackName), "%s", chosen);
    std::snprintf(flow->requestedTrack, sizeof(flow->requestedTrack), "%s", chosen);
    flow->raceMode = indexOf(kRaceMode);
    flow->lapCount = indexOf(kLaps) + 1;
    // Comes after the fields above are filled in, so the event starts from the chosen values.
    flow->launchEvent();
  }
  (void)MenuPageHistory::instance().pushPage(kDebugLoadingPage, 1);
  // The same half second as the fade request below, so the page's leaving time matches the fade.
  offDuration = 0.5f;
  if (MessageSystem* bus = MessageSystem::get()) {
    UiFadeRequest fade(0.5f, 1, 255, -1, 0, 0.0f);  // to white
    uiPostRequest(*bus, fade);
  }
}

void MP_Debug::preUpdate() {
  MenuPage::preUpdate();
  if (getState() != kActive) return;
  // Returning here keeps a back press from also stepping a row or launching a race in the same
  // frame.
  if (debugBack(getInput())) {
    (void)MenuPageHistory::instance().popPage(-1, 1);
    return;
  }
  if (const UiInput* input = getInput())
    for (UiDebugToggle* row : m_toggles)
      if (row != nullptr) row->handleInput(*input);
  const int32_t pressed = m_list.update();
  // A press on a value row counts as one step forward. A negative result matches neither branch
  // and does nothing.
  if (pressed >= kLaps && pressed < kRace && m_toggles[pressed] != nullptr) m_toggles[pressed]->stepForward();
  else if (pressed == kRace) launch();
}

// ----- the system list -----

MP_System::MP_System(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name), m_list(allocator) {}

MP_System::~MP_System() { shutdown(); }

void MP_System::init() {
  MenuPage::init();
  // First labels only: update rewrites rows 1, 4 and 5 from the live switches.
  static const char* const kLabels[kRows] = {"Reset Save", "Tutorial (Off)", "Give Gems", "Give Stars", "Events Locked",
                                             "Cup Blocked"};
  for (int32_t row = 0; row < kRows; ++row)
    if (m_rows[row] == nullptr) m_rows[row] = ktPoolNew<UiButton>(getAllocator(), this, uint8_t(row), kLabels[row], false);
}

void MP_System::shutdown() {
  m_list.reset();
  // The list was given the m_rows array, so it is told to forget it before the buttons are
  // deleted.
  m_list.setExtraControls(0, nullptr);
  for (UiButton*& row : m_rows) {
    if (row != nullptr) m_list.detachItem(row), ktPoolDelete(getAllocator(), row);
    row = nullptr;
  }
  MenuPage::shutdown();
}

void MP_System::activate(int32_t previousPage, int32_t forward) {
  MenuPage::activate(previousPage, forward);
  debugShowCommon("lng_controls_title");
  m_list.setExtraControls(kRows, m_rows);
  m_list.activate(1, "perk_list");
}

void MP_System::deactivate(int32_t nextPage, uint8_t forward) {
  m_list.reset();
  m_list.setExtraControls(0, nullptr);
  OverlayPageManager::get().hideTitle();
  MenuPage::deactivate(nextPage, forward);
}

void MP_System::preUpdate() {
  MenuPage::preUpdate();
  if (getState() != kActive) return;
  if (debugBack(getInput())) {
    (void)MenuPageHistory::instance().popPage(-1, 1);
    return;
  }
  (void)m_list.update();  // the rows have no action
}

void MP_System::update(float dt) {
  MenuPage::update(dt);
  // Labels are also refreshed while the page is moving in or out, so a changed switch shows
  // without entering the page again.
  if (getState() == kIdle) return;
  const UiFlowManager* flow = UiFlowManager::instance();
  const bool tutorialsOff = flow != nullptr && flow->tutorialsSkipped != 0;
  const UiSystem* system = UiSystem::instance();
  // The cast is there to call the non-const getter; the options are only read. With no UI system
  // the labels read "Events Locked" and "Cups Blocked".
  const UiDebugOptions* options = system != nullptr ? &const_cast<UiSystem*>(system)->getDebugOptions() : nullptr;
  if (m_rows[1] != nullptr) m_rows[1]->setText(tutorialsOff ? "Tutorials (Off)" : "Tutorials (On)", false);
  if (m_rows[4] != nullptr)
    m_rows[4]->setText(options != nullptr && options->eventsUnlocked != 0 ? "Events Unlocked" : "Events Locked", false);
  if (m_rows[5] != nullptr) m_rows[5]->setText(options != nullptr && options->cupsOpen != 0 ? "Cups Open" : "Cups Blocked", false);
}

// Takes down help buttons and the currency display that an earlier page may have left up, so the
// page stays bare.
void MP_Test::activate(int32_t previousPage, int32_t forward) {
  MenuPage::activate(previousPage, forward);
  OverlayPageManager::get().hideHelpButtons();
  OverlayPageManager::get().hideOverlay(OverlayPageManager::kCurrency);
}
