// The HUD page manager: pages, race-flow and pause handling, the show decision and the intro wait.
#include "hud/osd_page_manager.h"

#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "framework/database/race_mode_table.h"
#include "framework/entrants_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/input/device_game_system.h"
#include "framework/message_subscriptions.h"
#include "framework/multiplayer_manager_system.h"
#include "framework/online/vyrnet_system.h"
#include "hud/op_hud.h"
#include "hud/op_hud_main.h"
#include "overlays/overlay_page_manager.h"
#include "progression/entrants/entrant.h"
#include "framework/race_settings.h"
#include "race/modes/race_mode_support.h"
#include "world/ui/kt_ui_component_type.h"
#include "world/camera/kt_viewport_manager_module.h"
#include "world/ui/kt_ui_module.h"

namespace {
// Owns the two HUD pages and passes race events and per-frame state on to them. Messages and UI
// events set flags such as m_raceInitialised, m_racePaused and m_introPending, and update reads
// them to bring the pages on or off. While a race is initialised, update also refreshes the shared
// race state and viewport layout before it steps op_hud_main and then op_hud. init creates the
// pages before it subscribes, and shutdown unsubscribes before it deletes them, so handlers do not
// run on a page that is half built or gone. This pointer names the manager built last.
OsdPageManager* g_osdManager = nullptr;
// The race-mode table's cached slot of the time-trial mode.
constexpr uint32_t kOsdTimeTrialSlot = 6;

bool osdConfigFlag(KtConfigStore* config, const char* key) {
  bool value = false;
  // getBool returns non-zero on failure, so a missing store or key reads as false. For
  // "Hud.visible" that means the HUD comes up only while a tutorial holds it.
  if (config == nullptr || config->getBool(key, value, false) != 0) return false;
  return value;
}

// Matched by index with the handler table in the constructor: entry i here calls handler i there,
// so both must change together.
const char* const kOsdEvents[] = {"RACE_FLOW_INITIALISE", "RACE_FLOW_UNINITIALISE", "RACE_FLOW_ENTER",
                                  "RACE_FLOW_BEGIN",      "RACE_FLOW_START",        "RACE_FLOW_RESTART",
                                  "RACE_FLOW_FINISHED",   "RACE_FLOW_QUIT",         "VYRNETCONNECTIONCHANGED",
                                  "VIEWPORTCHANGED"};
}  // namespace

OsdPageManager* OsdPageManager::get() { return g_osdManager; }

OsdPageManager::OsdPageManager(KtUIModule* uiModule, KtIAllocPool* allocator) : m_uiModule(uiModule), m_allocator(allocator) {
  using Handler = void (OsdPageManager::*)(MessageRecord*);
  const Handler handlers[kDelegates] = {
      &OsdPageManager::onRaceFlowInitialise, &OsdPageManager::onRaceFlowUninitialise, &OsdPageManager::onRaceFlowEnter,
      &OsdPageManager::onRaceFlowBegin,      &OsdPageManager::onRaceFlowStart,        &OsdPageManager::onRaceFlowRestart,
      &OsdPageManager::onRaceFlowFinished,   &OsdPageManager::onRaceFlowQuit,         &OsdPageManager::onConnectionChanged,
      &OsdPageManager::onViewportChanged};
  for (uint32_t i = 0; i < kDelegates; ++i) m_delegates[i].callback = MessageDelegate::Callback::fromMember(this, handlers[i]);
  m_interference.rate = kInterferenceRate;
  m_interference.flagIndex = 0;
  g_osdManager = this;
  makeCurrent();
}

OsdPageManager::~OsdPageManager() {
  // shutdown unsubscribes too, but it is skipped when neither page exists, and init subscribes
  // even then.
  if (m_subscribed) unsubscribeEvents();
  if (m_hud != nullptr || m_hudMain != nullptr) shutdown();
  // Cleared only if it still points here, so destroying an older manager does not unregister a
  // newer one.
  if (g_osdManager == this) g_osdManager = nullptr;
}

void OsdPageManager::init(KtConfigStore* config) {
  m_hudVisible = osdConfigFlag(config, "Hud.visible");
  m_progressHeadsDisabled = osdConfigFlag(config, "Hud.DisableProgressBarHeads");
  m_perkIconsDisabled = osdConfigFlag(config, "Hud.DisablePerkIcons");
  m_watermarkDisplayed = osdConfigFlag(config, "Hud.DisplayWatermark");
  if (m_allocator != nullptr) {
    m_hudMain = ktPoolNew<OP_HudMain>(m_allocator, this, m_uiModule, m_allocator);
    m_hud = ktPoolNew<OP_Hud>(m_allocator, this, m_uiModule, m_allocator);
  }
  // Not fatal: without an allocator, or when an allocation fails, the manager carries on, and its
  // methods test each page for null.
  if (m_hudMain == nullptr || m_hud == nullptr) KtLog::outputArgs("GAME", "OsdPageManager: no memory for a HUD page\n");
  if (m_hudMain != nullptr) m_hudMain->init();
  if (m_hud != nullptr) {
    m_hud->setSceneSlot(0, 0);
    m_hud->init();
  }
  m_layout.setViewportIndex(0);
  // Last, so that the first message finds the pages and the layout set up.
  subscribeEvents();
}

void OsdPageManager::subscribeDelegates(bool on) {
  MessageSubscription list[kDelegates];
  // The same list serves both directions, so what is unsubscribed is what was subscribed.
  for (uint32_t i = 0; i < kDelegates; ++i) list[i] = {kOsdEvents[i], &m_delegates[i]};
  subscribeMessages(list, kDelegates, on, "OsdPageManager");
}

void OsdPageManager::subscribeEvents() {
  subscribeDelegates(true);
  UiEvents::addHandler("RacePause", UiEvents::Handler::fromMember(this, &OsdPageManager::onRacePause));
  UiEvents::addHandler("RaceUnpause", UiEvents::Handler::fromMember(this, &OsdPageManager::onRaceUnpause));
  m_subscribed = true;
}

void OsdPageManager::unsubscribeEvents() {
  // The handler is built afresh from the same object and method, so these pairs must stay the same
  // as in subscribeEvents.
  UiEvents::removeHandler("RacePause", UiEvents::Handler::fromMember(this, &OsdPageManager::onRacePause));
  UiEvents::removeHandler("RaceUnpause", UiEvents::Handler::fromMember(this, &OsdPageManager::onRaceUnpause));
  subscribeDelegates(false);
  m_subscribed = false;
}

void OsdPageManager::setControlsDrawEnabled(bool enabled) {
  if (m_hudMain != nullptr) m_hudMain->setControlsDrawEnabled(enabled);
  if (m_hud != nullptr) m_hud->setControlsDrawEnabled(enabled);
}

void OsdPageManager::registerComponentTypes() {
  if (m_uiModule != nullptr) {
    // A non-zero code is a failure. It is logged and the remaining types are still registered.
    if (KtErrorCode code = m_uiModule->registerComponentType<OsdControl>(0))
      KtLog::outputArgs("GAME", "OsdPageManager: component type OCBS not registered (%d)\n", static_cast<int>(code));
    if (KtErrorCode code = m_uiModule->registerComponentType<OsdControlPill>(0))
      KtLog::outputArgs("GAME", "OsdPageManager: component type OPLS not registered (%d)\n", static_cast<int>(code));
  }
  if (m_hudMain != nullptr) m_hudMain->onUiInit();
  if (m_hud != nullptr) m_hud->onUiInit();
}

void OsdPageManager::loadTweakables() {
  // Keeps the entry rather than its number; update reads the number from it while the intro is
  // pending.
  m_introLength = GameValueDatabase::findValue("osd.intro.totalLength");
  if (m_hudMain != nullptr) m_hudMain->loadTweakables();
  if (m_hud != nullptr) m_hud->loadTweakables();
}

// Returns the index that getPage takes, or -1 when the screen belongs to another page or the page
// does not exist.
int32_t OsdPageManager::attachScreen(uint32_t pageId, UiScreen* screen) {
  if (pageId != OP_HudMain::kName.hash || m_hudMain == nullptr) return -1;
  m_hudMainScreen = screen;
  m_hudMain->setScreen(screen);
  return kHudMain;
}

int32_t OsdPageManager::attachPlayerScreen(uint32_t pageId, int32_t instance, UiScreen* screen) {
  // There is one op_hud, so only player instance 0 is accepted.
  if (instance != 0 || pageId != OP_Hud::kName.hash || m_hud == nullptr) return -1;
  m_hudScreen = screen;
  m_hud->setScreen(screen);
  return kHud;
}

UiPage* OsdPageManager::getPage(int32_t index) const {
  if (index == kHudMain) return m_hudMain;
  return index == kHud ? m_hud : nullptr;
}

Entrant* OsdPageManager::viewportEntrant() const {
  return viewport0Entrant != nullptr ? viewport0Entrant->asEntrant() : nullptr;
}

void OsdPageManager::notifyPages(OsdNotification notification) {
  if (m_hudMain != nullptr) m_hudMain->notify(notification);
  if (m_hud != nullptr) m_hud->notify(notification);
}

void OsdPageManager::resetPages() {
  if (m_hudMain != nullptr) m_hudMain->reset();
  if (m_hud != nullptr) m_hud->reset();
}

void OsdPageManager::setPagesTarget(bool racing) {
  // op_hud_main is not tied to a racer, so its entrant and layout are null in a race as well; only
  // op_hud gets them.
  if (m_hudMain != nullptr) m_hudMain->setTargetEntrant(nullptr), m_hudMain->setViewportLayout(nullptr);
  if (m_hud != nullptr) {
    m_hud->setViewportLayout(racing ? &m_layout : nullptr);
    m_hud->setTargetEntrant(racing ? viewportEntrant() : nullptr);
  }
}

void OsdPageManager::onRaceFlowInitialise(MessageRecord*) {
  const bool secondScreen = m_viewports != nullptr && m_viewports->getLayout() == 1;
  setControlsDrawEnabled(secondScreen);
  m_raceInitialised = true;
  m_racePaused = false;
  // Set before the notification, so op_hud's hooks already find their entrant and layout.
  setPagesTarget(true);
  notifyPages(OsdNotification::kInitialise);
  interferenceFlags[0] = 0;
  resetPages();
}

void OsdPageManager::onRaceFlowUninitialise(MessageRecord*) {
  m_racePaused = false;
  interferenceFlags[0] = 0;
  resetPages();
  // op_hud first here, then op_hud_main: the reverse of initialise
  if (m_hud != nullptr) m_hud->notify(OsdNotification::kUninitialise);
  if (m_hudMain != nullptr) m_hudMain->notify(OsdNotification::kUninitialise);
  // The target goes only after both pages were notified, so their uninitialise hooks can still
  // read the entrant.
  setPagesTarget(false);
  m_raceInitialised = false;
}

void OsdPageManager::onRaceFlowEnter(MessageRecord*) {
  // Starts the intro wait from zero; update counts it down to its end and clears the flag.
  m_introPending = true;
  m_introTime = 0.0f;
  notifyPages(OsdNotification::kEnter);
}

void OsdPageManager::onRaceFlowBegin(MessageRecord*) { notifyPages(OsdNotification::kBegin); }
void OsdPageManager::onRaceFlowStart(MessageRecord*) { notifyPages(OsdNotification::kStart); }

void OsdPageManager::onRaceFlowRestart(MessageRecord*) {
  m_racePaused = false;
  interferenceFlags[0] = 0;
  // Reset comes before the notification, so whatever a restart hook sets up is kept.
  // onRaceFlowInitialise does it the other way round.
  resetPages();
  notifyPages(OsdNotification::kRestart);
}

void OsdPageManager::onRaceFlowQuit(MessageRecord*) {
  m_racePaused = false;
  interferenceFlags[0] = 0;
  resetPages();
  notifyPages(OsdNotification::kQuit);
}

// Unlike restart and quit, this neither resets the pages nor clears the interference flag, so the
// HUD keeps its contents past the finish.
void OsdPageManager::onRaceFlowFinished(MessageRecord*) {
  m_racePaused = false;
  notifyPages(OsdNotification::kFinished);
}

void OsdPageManager::onRacePause() {
  m_racePaused = true;
  notifyPages(OsdNotification::kPause);
}

void OsdPageManager::onRaceUnpause() {
  // The pages are told before the flag falls, while onRacePause raises it first, so m_racePaused
  // is true during both hooks.
  notifyPages(OsdNotification::kUnpause);
  m_racePaused = false;
}

void OsdPageManager::onConnectionChanged(MessageRecord* record) {
  // The size is tested before the cast, so a short record is never read as a connection change.
  if (record == nullptr || record->size < sizeof(VyrnetConnectionChanged)) return;
  const auto* change = reinterpret_cast<const VyrnetConnectionChanged*>(record);
  const RaceSettingsStore* settings = RaceSettingsStore::get();
  if (settings == nullptr || !settings->isMode(kOsdTimeTrialSlot)) return;
  // Only a step straight from state 3 to state 0 posts the message; a change from 3 to 2, for
  // example, is ignored.
  if (change->previousState != 3 || change->state != 0) return;
  EntrantsSystem* entrants = EntrantsSystem::get();
  // The message goes to the entrant in slot 0, or to none when that slot is empty.
  RaceEntrantSlot* first = entrants != nullptr ? entrants->getEntrant(0) : nullptr;
  RaceModeSupport::postOnScreenMessage(first != nullptr ? first->asEntrant() : nullptr, 27, 1, nullptr, -1);
}

void OsdPageManager::onViewportChanged(MessageRecord* record) {
  if (record == nullptr || record->size < sizeof(ViewportChangedRecord)) return;
  const auto* change = static_cast<const ViewportChangedRecord*>(record);
  // Only the stored entrant changes here; update hands it to op_hud on its next pass.
  setViewportEntrant(change->viewport, change->entrant);
}

bool OsdPageManager::isTutorialHoldingHud() const {
  const MenuPageHistory& menus = MenuPageHistory::instance();
  // the boost (3) and power-up (4) tutorials point at HUD controls, so the HUD stays
  return menus.isTutorialPending() && (menus.getTutorialId() == 3 || menus.getTutorialId() == 4);
}

void OsdPageManager::update(float dt) {
  m_lastStep = dt;
  // All four conditions must hold: HUD enabled in the configuration, race initialised, not paused,
  // and UI flow mode 0. A tutorial that holds the HUD overrides them.
  const bool show = m_hudVisible && m_raceInitialised && !m_racePaused && UiFlow::instance().flowMode == 0;
  const bool keepOn = show || isTutorialHoldingHud();
  if (m_hudMain != nullptr) {
    // A page is switched only from idle or active. In any other state it is left alone and tested
    // again next frame, so a change of mind during a transition takes effect once the page
    // settles.
    if (keepOn && m_hudMain->getState() == UiPage::kIdle) m_hudMain->transitionOn(-1, 1);
    else if (!keepOn && m_hudMain->getState() == UiPage::kActive) m_hudMain->transitionOff(-1, 1);
  }
  if (m_hud != nullptr) {
    // op_hud also needs an entrant in viewport 0; losing it takes the page off even while
    // op_hud_main stays on.
    if (keepOn && viewport0Entrant != nullptr) {
      if (m_hud->getState() == UiPage::kIdle) m_hud->transitionOn(-1, 1);
    } else if (m_hud->getState() == UiPage::kActive) {
      m_hud->transitionOff(-1, 1);
    }
  }
  // Placed after the transitions, so the pages can still go off once the race is uninitialised.
  if (!m_raceInitialised) return;

  // the id tags step aside for the markers the perk control showed last frame
  m_raceState.takePerkMarkers(m_hud != nullptr ? m_hud->getControl(OP_Hud::kPerk) : nullptr);
  m_layout.raceMirrored = CurrentRaceSettings::getCurrent().mirrored;
  // The layout, interference and race state are refreshed before either page updates, so both see
  // the same frame.
  m_layout.update(m_viewports);
  m_interference.update(interferenceFlags, dt);
  if (m_introPending) {
    const OverlayPageManager& overlays = OverlayPageManager::get();
    // the intro waits while the screen is still fading in or the grid overlay is up
    if (!overlays.isScreenFadeActive() && !overlays.isOverlayOnScreen(OverlayPageManager::kGrid)) {
      // Only frames without the fade and the grid overlay count. With a length of 2 and steps of
      // 0.5, the intro ends on the fourth such frame.
      m_introTime += dt;
      if (m_introTime >= GameValueFloat::readEntryNumber(m_introLength)) m_introPending = false, m_introTime = 0.0f;
    }
  }
  m_raceState.racePaused = m_racePaused;
  m_raceState.watermark = m_watermarkDisplayed;
  if (m_hudMain != nullptr) {
    // the start lights read the race flow and the grid's light stage from it
    m_hudMain->setRaceState(&m_raceState);
    m_hudMain->setViewportLayout(nullptr);
    m_hudMain->setTargetEntrant(nullptr);
    m_hudMain->preUpdate();
    m_hudMain->update(dt);
  }
  if (m_hud != nullptr) {
    m_hud->setRaceState(&m_raceState);
    m_hud->setViewportLayout(&m_layout);
    // Read again each frame, so a viewport change during the race reaches the page without a new
    // notification.
    m_hud->setTargetEntrant(viewportEntrant());
    m_hud->preUpdate();
    m_hud->update(dt);
    // the touch boost button takes touches only while its gauge is fully in
    if (m_raceState.device != nullptr && m_hud->getControl(OP_Hud::kBoost) != nullptr)
      m_raceState.device->getContext().setBoostControlShown(m_hud->isBoostReady());
  }
}

// Takes op_hud first, the reverse of the order in registerComponentTypes.
void OsdPageManager::onUiShutdown() {
  if (m_hud != nullptr) m_hud->onUiShutdown();
  if (m_hudMain != nullptr) m_hudMain->onUiShutdown();
}

void OsdPageManager::shutdown() {
  // Handlers go first, so no event can reach a page while it is being taken down.
  if (m_subscribed) unsubscribeEvents();
  m_layout.clearViewport();
  if (m_hud != nullptr) m_hud->shutdown();
  if (m_hudMain != nullptr) m_hudMain->shutdown();
  // Each page returns to the pool init took it from, after its own shutdown has run.
  ktPoolDelete(m_allocator, m_hud);
  ktPoolDelete(m_allocator, m_hudMain);
  // With both pointers null the destructor does not shut down a second time, and the other methods
  // skip the pages.
  m_hud = nullptr;
  m_hudMain = nullptr;
  m_hudScreen = m_hudMainScreen = nullptr;
}
