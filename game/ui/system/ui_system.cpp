// The game's UI system: building, stepping and tearing down the UI services.
#include "ui/system/ui_system.h"

#include "ui/framework/ui_requests.h"
#include "ui/framework/ui_service_bridges.h"

#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "framework/game_module.h"
#include "framework/game_services.h"
#include "framework/game_stand_in_systems.h"
#include "framework/input/device_game_system.h"
#include "framework/menu_page_history.h"
#include "framework/player.h"
#include "logic/events/kt_event_module.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_pause_blur.h"
#include "ui/framework/ui_overlays.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_system.h"
#include "ui/controls/ui_button_default.h"
#include "ui/controls/ui_event_select_buttons.h"
#include "ui/controls/ui_goal_pill.h"
#include "ui/controls/ui_slider_buttons.h"
#include "ui/controls/ui_star_effects.h"
#include "ui/framework/ui_control.h"
#include "ui/framework/ui_control_registry.h"
#include "ui/framework/ui_list.h"
#include "ui/framework/ui_page.h"
#include "ui/framework/ui_service_bridges.h"
#include "ui/system/ui_camera_viewports.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_page_slot.h"
#include "world/camera/kt_viewport_manager_module.h"
#include "world/locale/kt_locale_module.h"
#include "world/ui/kt_ui_module.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {
// The system constructed last. The destructor clears it only while it still points at the dying
// system, so destroying an older one does not unhook a newer one.
UiSystem* g_system = nullptr;

// The application whose screen changes reach the system; it has no way to remove a listener,
// so one forwarder per application hands them to whichever system exists.
KtApplication* g_screenApplication = nullptr;

// A free function rather than a member, so the listener that cannot be removed never holds a
// pointer to a destroyed system. With no system alive the change is dropped.
void forwardScreenChange(int32_t secondDisplay) {
  if (g_system != nullptr) g_system->onScreenChange(secondDisplay);
}

// The slots' names in the UI's call log.
const char* const kSlotNames[UiPageSlot::kKinds] = {"menu", "overlay", "hud"};

// Takes the owner's pointer by reference and leaves it null, which lets destroyManagers run on a
// half-built system or a second time.
template <class T>
void destroy(KtIAllocPool* pool, T*& object) {
  if (object != nullptr) ktPoolDelete(pool, object);
  object = nullptr;
}
} // namespace

UiSystem* UiSystem::instance() { return g_system; }

// The heap holds the system object alone; what the system makes later comes from its own
// allocator.
GameSubsystem* UiSystem::make(KtIAllocPool* heap) { return ktPoolNew<UiSystem>(heap); }

UiSystem::UiSystem() {
  runWhenPaused = 1;
  enabled = 1;
  g_system = this;
}

UiSystem::~UiSystem() {
  // Shutdown normally removes the forward already. This covers a system destroyed without it,
  // where the framework would otherwise keep calling into a dead object.
  if (UiEventForward::installed() == this) UiEventForward::install(nullptr);
  if (g_system == this) g_system = nullptr;
}

uint32_t UiSystem::getUiPhase() const { return static_cast<uint32_t>(UiFlow::instance().phase); }

// Makes the flow manager, then the slots, the overlay pages, the sound cues and last the menu
// pages. A failure returns at once and leaves what was made in the members, for initialise to
// clear with destroyManagers.
KtErrorCode UiSystem::makeManagers() {
  m_flowManager = ktPoolNew<UiFlowManager>(allocator, allocator);
  if (m_flowManager == nullptr) return KT_FAIL(KtErr::kNoMemory, "UiSystem: no memory for the flow manager");
  m_flowManager->loadSettings();
  bool made = true;
  // A maker that fails only turns made false: the remaining slots are still tried, and the one
  // check after the loop reports it.
  for (int32_t kind = 0; kind < UiPageSlot::kKinds; ++kind) {
    // A slot no area filled stays empty: the UI runs without those pages.
    const UiPageSlot::Maker maker = UiPageSlot::installedMaker(static_cast<UiPageSlot::Kind>(kind));
    if (maker != nullptr) m_slots[kind] = maker(*this, m_uiModule, allocator), made = made && m_slots[kind] != nullptr;
  }
  if (!made) return KT_FAIL(KtErr::kNoMemory, "UiSystem: no memory for the page managers");
  // The overlays come before the menu pages; one that cannot be built stays empty.
  if (UiPageSlot* overlays = slot(UiPageSlot::kOverlays)) (void)overlays->createPages(), record(UiPageSlot::kOverlays, "init");
  m_cues = ktPoolNew<UiAudioCues>(allocator);
  if (m_cues == nullptr) return KT_FAIL(KtErr::kNoMemory, "UiSystem: no memory for the sound cues");
  if (UiCuePlayer* player = UiAudioCues::installedPlayer()) m_cues->attach(player);
  UiPageSlot* menu = slot(UiPageSlot::kMenu);
  // An unfilled menu slot is no error, as there are then no menu pages to create.
  if (menu == nullptr) return 0;
  record(UiPageSlot::kMenu, "init");
  // The menu's error is passed on and makes initialise fail, unlike the overlays' result above,
  // which is dropped.
  return menu->createPages();
}

// An entry's place in the log depends on where the caller puts this. The HUD's calls are recorded
// before they run, so anything they log themselves follows their entry; the overlays' calls are
// recorded after they return.
void UiSystem::record(int32_t kind, const char* call) const {
  if (m_slots[kind] != nullptr) UiCallLog::record(kSlotNames[kind], call);
}

void UiSystem::registerControlTypes() {
  KtUISystem* ui = m_uiModule != nullptr ? m_uiModule->getUISystem() : nullptr;
  if (ui == nullptr || ui->getNodeFactories() == nullptr) return;  // no engine UI: nothing to load
  // A second system over the same engine UI finds its types taken (37): the first pools stay.
  UiControlRegistry::registerControlTypes(*m_uiModule);
  m_sceneCamera.registerTypes();
}

// An unbound binding has manager -1 and gives null here. The page number is passed on as it is, so
// its range is the slot's concern.
UiPage* UiSystem::getBoundPage(const UiPageBinding& binding) const {
  const UiPageSlot* bound = binding.manager >= 0 && binding.manager < UiPageSlot::kKinds ? m_slots[binding.manager] : nullptr;
  return bound != nullptr ? bound->getPage(binding.page) : nullptr;
}

// Runs after a failed initialise and at the end of shutdown. Shutdown has by then destroyed the
// menu pages once, so a slot's destroyPages has to accept being called again.
void UiSystem::destroyManagers() {
  if (UiPageSlot* menu = slot(UiPageSlot::kMenu)) menu->destroyPages();
  destroy(allocator, m_cues);
  // The menu pages are gone before this loop, and the slots then go in the reverse of the order
  // they were made. The flow manager was made before them and so outlives them.
  for (int32_t kind = UiPageSlot::kKinds - 1; kind >= 0; --kind) destroy(allocator, m_slots[kind]);
  if (m_flowManager != nullptr) m_flowManager->shutdown();
  destroy(allocator, m_flowManager);
}

// Each module is looked up through the owner and may be null, in which case the part that needs it
// is left out. Only a missing pool or a failure in makeManagers ends the start-up with an error.
KtErrorCode UiSystem::initialise() {
  m_applicationModule = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  m_uiModule = owner != nullptr ? owner->getKtUIModule() : nullptr;
  KtMemoryMapManager* maps = m_applicationModule != nullptr ? m_applicationModule->getMemoryMapManager() : nullptr;
  if (allocator == nullptr && maps != nullptr) allocator = maps->findPool("UPDATE", "UI");
  if (allocator == nullptr) return KT_FAIL(KtErr::kNoMemory, "UiSystem: no pool UI in memory map UPDATE");
  if (KtErrorCode code = makeManagers()) {
    // Nothing half made stays behind: the system runs without its UI.
    destroyManagers();
    return code;
  }
  if (UiPageSlot* hud = slot(UiPageSlot::kHud)) {
    record(UiPageSlot::kHud, "init");
    hud->initialise(owner != nullptr ? owner->getKtViewportManagerModule() : nullptr,
                    m_applicationModule != nullptr ? m_applicationModule->getConfigStore() : nullptr);
  }
  // The members come first because the scene camera is given the UI module and pool here, before
  // registerControlTypes has it register its node types. The onUiInit calls below also find the
  // input and the language tables already set.
  initialiseMembers();
  registerControlTypes();
  if (UiPageSlot* menu = slot(UiPageSlot::kMenu)) menu->onUiInit(), record(UiPageSlot::kMenu, "onUiInit");
  if (UiPageSlot* overlays = slot(UiPageSlot::kOverlays)) overlays->onUiInit(), record(UiPageSlot::kOverlays, "onUiInit");
  if (UiPageSlot* hud = slot(UiPageSlot::kHud)) record(UiPageSlot::kHud, "onUiInit"), hud->onUiInit();
  KtUISystem* ui = m_uiModule != nullptr ? m_uiModule->getUISystem() : nullptr;
  // The flag remembers whether the handler was accepted, so shutdown takes off only what was
  // really added.
  m_quitRegistered = ui != nullptr && ui->addEventHandler("QuitGame", KtUISystem::EventHandler::fromMember(this, &UiSystem::onQuitGame)) == 0;
  // From here the framework's event sends (states, console lines) reach the engine map too.
  if (ui != nullptr) UiEventForward::install(this);
  m_debugOptions.initialise();
  registerListeners();
  // Layout 1: an external display drives its own layout.
  const KtViewportManagerModule* viewports = owner != nullptr ? owner->getKtViewportManagerModule() : nullptr;
  setControlsDrawEnabled(viewports != nullptr && viewports->getLayout() == 1);
  registerLifecycleListener();
  // These hooks go in when the rest of the system is up, and shutdown removes them before it takes
  // anything down, so they are never installed over half a system.
  UiPromoPlacements::installShopHooks(true);
  UiNotificationSources::install(true);
  return 0;
}

void UiSystem::setControlsDrawEnabled(bool enabled) {
  if (UiPageSlot* hud = slot(UiPageSlot::kHud)) record(UiPageSlot::kHud, "setControlsDrawEnabled"), hud->setControlsDrawEnabled(enabled);
  if (UiPageSlot* overlays = slot(UiPageSlot::kOverlays))
    overlays->setControlsDrawEnabled(enabled), record(UiPageSlot::kOverlays, "setControlsDrawEnabled");
  if (UiPageSlot* menu = slot(UiPageSlot::kMenu)) menu->setControlsDrawEnabled(enabled), record(UiPageSlot::kMenu, "setControlsDrawEnabled");
}

void UiSystem::initialiseMembers() {
  m_videoModule = owner != nullptr ? owner->getKtVideoModule() : nullptr;
  KtInputSystemModule* input = owner != nullptr ? owner->getKtInputSystemModule() : nullptr;
  m_input.initialise(input);
  DeviceGameSystem* devices = owner != nullptr ? owner->getDeviceGameSystem() : nullptr;
  m_input.setGamePad(devices != nullptr ? devices->getGamePad() : nullptr);
  m_sceneCamera.initialise(m_uiModule, UiCameraViewports::current(), allocator);
  // without the application's services (tests, tools) the loader stays quiet and answers nothing
  if (m_applicationModule != nullptr) (void)m_textureLoader.initialise(allocator, m_applicationModule);
  KtLocaleModule* locale = owner != nullptr ? owner->getKtLocaleModule() : nullptr;
  m_common.setLocaliser(locale != nullptr ? locale->getTables() : nullptr);
  // the controls' and pop-ups' texts read the same tables (without them every key showed as "<key>")
  uiSetLanguageTables(locale != nullptr ? locale->getTables() : nullptr);
  // a fixed seed: nothing the UI draws may differ from run to run of a recorded race
  m_common.init(0x12345678u);
  // The separators and suffixes from the tables as they stand: a race that overtakes an unfinished
  // boot (the program's own race) formats its times with them. The boot's end reads them again,
  // in the player's language.
  m_common.onBootComplete();
  // The cast gives null when the environment system is missing or is not a UiPauseBlur, and the
  // common part is then handed null.
  m_common.setEnvironment(owner != nullptr ? dynamic_cast<UiPauseBlur*>(owner->getEnvironmentSystem()) : nullptr);
  // The handler runs m_common.onBootComplete, so shutdown removes it before m_common is shut down.
  UiEvents::addHandler("BootComplete", UiEvents::Handler::fromMember(this, &UiSystem::onBootComplete));
  m_facebookFlow.initialise(MessageSystem::get());
  m_popupRequester.initialise();
  m_resultsSequencer.initialise();
  m_tutorialFlags.initialise();
}

// Acts on changes only, by comparing with the phase seen at the last call. Going from boot to
// loading with flowMode kLoadRace reports a race load, the step on to race reports nothing, and a
// later change to the front end reports that. A phase that comes and goes between two updates is
// not noticed.
void UiSystem::watchPhase() {
  const uint32_t phase = getUiPhase();
  if (phase == m_watchedPhase) return;
  m_watchedPhase = phase;
  // the application states move the phase; the first race lasts from its load to the front end's
  if (phase == kLoading && UiFlow::instance().flowMode == UiFlow::kLoadRace) m_tutorialFlags.onRaceLoad();
  if (phase == kFrontEnd) m_tutorialFlags.onFrontEndLoad();
}

void UiSystem::registerListeners() {
  KtApplication* application = KtApplication::get();
  if (application == nullptr) return;
  // The forwarder is added once per application, since a second system over the same one would
  // otherwise get each change twice. The application is remembered only when the call succeeds, so
  // a failed attempt is made again by the next initialise.
  if (g_screenApplication != application &&
      application->addScreenChangeListener(KtApplication::ScreenListener::fromFunction(&forwardScreenChange)) == 0)
    g_screenApplication = application;
}

// Unlike the screen listener, this one can be removed, so it is bound straight to this object.
// Shutdown must take it off before the object goes, and the stored result tells it whether there
// is anything to remove.
void UiSystem::registerLifecycleListener() {
  if (KtApplication::get() == nullptr) return;
  m_lifecycleRegistered =
      KtApplication::registerLifecycleListener(KtApplication::LifecycleListener::fromMember(this, &UiSystem::onLifecycleEvent)) == 0;
}

// Has the input, the filled slots, the shared members and the control types read their tweakables.
// The calls made through a type name are static, so no control of that type needs to exist yet.
void UiSystem::activate() {
  m_input.loadTweakables();
  if (UiPageSlot* menu = slot(UiPageSlot::kMenu)) menu->loadTweakables(), record(UiPageSlot::kMenu, "loadTweakables");
  if (UiPageSlot* overlays = slot(UiPageSlot::kOverlays)) overlays->loadTweakables(), record(UiPageSlot::kOverlays, "loadTweakables");
  if (UiPageSlot* hud = slot(UiPageSlot::kHud)) record(UiPageSlot::kHud, "loadTweakables"), hud->loadTweakables();
  m_common.loadTweakables();
  m_facebookFlow.loadGameValues();
  UiList::loadTweakables();
  UiButtonSliderToggle::loadTweakables();
  UiButtonDefault::loadTweakables();
  UiControlVfxRaysSparkles::loadTweakables();
  UiEventSelectButtons::loadTweakables();
  UiControlGoalPill::loadTweakables();
}

KtErrorCode UiSystem::update(float dt) {
  // A freeze does not skip the frame: everything below still runs, but with a step of 0, so no
  // time passes for it.
  const float step = m_debugOptions.freeze != 0 ? 0.0f : dt;
  // The input is stepped even while the application is inactive; the return below holds back
  // everything after it.
  m_input.update(step);
  if (m_inactive != 0) return 0;
  // The listener only set the flag; the pages hear of the change here, on the game thread.
  if (m_screenChangePending.exchange(false) && slot(UiPageSlot::kMenu) != nullptr) setControlsDrawEnabled(isSecondDisplayConnected());
  watchPhase();
  m_common.update(step, getUiPhase() == kFrontEnd);
  m_facebookFlow.update();
  m_resultsSequencer.update();
  // The three slots share the step and the input that was updated at the top of this frame, so
  // they all see the same touches and buttons.
  if (UiPageSlot* hud = slot(UiPageSlot::kHud)) record(UiPageSlot::kHud, "update"), hud->update(step, owner, &m_input);
  if (UiPageSlot* overlays = slot(UiPageSlot::kOverlays)) overlays->update(step, owner, &m_input), record(UiPageSlot::kOverlays, "update");
  if (UiPageSlot* menu = slot(UiPageSlot::kMenu)) menu->update(step, owner, &m_input), record(UiPageSlot::kMenu, "update");
  m_automation.update(step);
  m_debugOptions.update(step);
  return 0;
}

// Closes the ways in first (hooks, event forward, engine and lifecycle handlers), then tells the
// pages, shuts down the members, destroys the pages and last the managers. Turning this order
// round would let an event or a page reach something already gone.
KtErrorCode UiSystem::shutdown() {
  UiPromoPlacements::installShopHooks(false);
  UiNotificationSources::install(false);
  m_debugOptions.shutdown();
  if (UiEventForward::installed() == this) UiEventForward::install(nullptr);
  KtUISystem* ui = m_uiModule != nullptr ? m_uiModule->getUISystem() : nullptr;
  if (m_quitRegistered && ui != nullptr)
    (void)ui->removeEventHandler("QuitGame", KtUISystem::EventHandler::fromMember(this, &UiSystem::onQuitGame));
  m_quitRegistered = false;
  if (m_lifecycleRegistered)
    (void)KtApplication::unregisterLifecycleListener(KtApplication::LifecycleListener::fromMember(this, &UiSystem::onLifecycleEvent));
  m_lifecycleRegistered = false;
  // The slots hear of the shutdown while the members they may use are still up. Their pages are
  // destroyed further down, after the members have been shut down.
  if (UiPageSlot* hud = slot(UiPageSlot::kHud)) record(UiPageSlot::kHud, "onUiShutdown"), hud->onUiShutdown();
  if (UiPageSlot* overlays = slot(UiPageSlot::kOverlays)) overlays->onUiShutdown(), record(UiPageSlot::kOverlays, "onUiShutdown");
  if (UiPageSlot* menu = slot(UiPageSlot::kMenu)) menu->onUiShutdown(), record(UiPageSlot::kMenu, "onUiShutdown");
  m_resultsSequencer.shutdown();
  m_popupRequester.shutdown();
  m_facebookFlow.shutdown();
  UiEvents::removeHandler("BootComplete", UiEvents::Handler::fromMember(this, &UiSystem::onBootComplete));
  m_common.shutdown();
  uiSetLanguageTables(nullptr);  // the locale module's tables go with it
  m_textureLoader.shutdown();
  m_sceneCamera.shutdown();
  m_input.shutdown();
  if (UiPageSlot* hud = slot(UiPageSlot::kHud)) record(UiPageSlot::kHud, "shutdown"), hud->destroyPages();
  if (UiPageSlot* menu = slot(UiPageSlot::kMenu)) menu->destroyPages(), record(UiPageSlot::kMenu, "shutdown");
  if (UiPageSlot* overlays = slot(UiPageSlot::kOverlays)) overlays->destroyPages(), record(UiPageSlot::kOverlays, "shutdown");
  if (allocator != nullptr) destroyManagers();
  // Once this is null a second shutdown skips destroyManagers, and a new initialise looks the pool
  // up again.
  allocator = nullptr;
  m_applicationModule = nullptr;
  m_uiModule = nullptr;
  return 0;
}

// Reaches two sets of listeners, the engine's event map and the framework's, and takes care that
// neither is called twice for one event.
void UiSystem::fireUiEvent(const char* name, int32_t argument) {
  char cut[32];
  // The buffer holds 31 characters and the terminator, so a name of 40 characters loses its last
  // 9. A handler registered under a longer name is looked up by the cut one. A null name is sent
  // as an empty one.
  std::snprintf(cut, sizeof(cut), "%s", name != nullptr ? name : "");
  // Without the forward to this system the framework's send does not come back here, so the
  // engine's handlers are called directly. With it installed that direct call would run them a
  // second time.
  if (UiEventForward::installed() != this) {
    (void)callEngineHandlers(cut, argument);
    (void)UiEvents::send(cut);
    return;
  }
  // The framework's send reaches the engine map through this system, with the argument.
  m_eventArgument = argument;
  (void)UiEvents::send(cut);
  m_eventArgument = 0;
}

uint32_t UiSystem::callEngineHandlers(const char* name, int32_t argument) {
  KtUISystem* ui = m_uiModule != nullptr ? m_uiModule->getUISystem() : nullptr;
  KtUIEventMap::Handlers* handlers = ui != nullptr ? ui->findHandlers(name) : nullptr;
  if (handlers == nullptr) return 0;
  // Every caller passes 0; the handlers take it as their argument word.
  void* word = reinterpret_cast<void*>(static_cast<intptr_t>(argument));
  const uint32_t count = handlers->count();
  // A handler may add or remove handlers while it runs. The count taken beforehand leaves new ones
  // for the next event, and the live count keeps the index inside a list that has become shorter.
  for (uint32_t i = 0; i < count && i < handlers->count(); ++i) (*handlers)[i](word);
  return count;
}

uint32_t UiSystem::engineHandlerCount(const char* event) {
  KtUISystem* ui = m_uiModule != nullptr ? m_uiModule->getUISystem() : nullptr;
  const KtUIEventMap::Handlers* handlers = ui != nullptr ? ui->findHandlers(event) : nullptr;
  return handlers != nullptr ? handlers->count() : 0;
}

// bindScreen both asks and binds: a slot that knows the id keeps the screen, so the search must
// stop at the first answer of 0 or more. If the menu answers -1 and the overlays answer 4, the
// result is manager 1, page 4. When no slot knows the id, a fresh unbound binding is returned.
UiPageBinding UiSystem::findPage(uint32_t pageId, const void* screen) {
  UiPageBinding binding;
  for (int32_t kind = 0; kind < UiPageSlot::kKinds; ++kind)
    if (m_slots[kind] != nullptr && (binding.page = m_slots[kind]->bindScreen(pageId, screen)) >= 0) return binding.manager = kind, binding;
  return UiPageBinding();
}

UiPageBinding UiSystem::findPlayerPage(uint32_t pageId, int32_t instance, const void* screen) {
  // The overlays have no per-player pages either; the HUD's is its main page for instance 0.
  UiPageBinding binding;
  UiPageSlot* hud = slot(UiPageSlot::kHud);
  // An id or instance the HUD does not take gives a negative page, and the caller gets an unbound
  // binding.
  if (hud != nullptr && (binding.page = hud->bindPlayerScreen(pageId, instance, screen)) >= 0) return binding.manager = UiPageSlot::kHud, binding;
  return UiPageBinding();
}

void UiSystem::setMainStage(uint32_t stageId, void* stage) {
  if (stageId == UiControlRegistry::kMainStage.hash) m_mainStage = stage;
}

void UiSystem::setMainScene(uint32_t sceneId, void* scene) {
  // The main scene sits at index 0 and the HUD's at index 1, which are the indices getScene takes.
  // Passing null with the same id empties the entry again.
  if (sceneId == UiControlRegistry::kMainScene.hash) m_sceneTable[0] = scene;
}

void UiSystem::setHudScene(uint32_t sceneId, int32_t instance, void* scene) {
  if (instance == 0 && sceneId == UiControlRegistry::kHudScene.hash) m_sceneTable[1] = scene;
}

void UiSystem::startBoot() {
  // The overlays are shown before the page is pushed, so they are already up when the boot page
  // opens.
  UiOverlays::get().showBaseOverlays();
  (void)MenuPageHistory::instance().pushPage(MenuPageHistory::kBoot, 0, 1);
}

// Control schemes 4 and 5 count as a game pad here. While there is no players system or no lead
// player the answer is false.
bool UiSystem::isLeadPlayerOnGamePad() const {
  const PlayersSystem* players = PlayersSystem::get();
  const Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
  return lead != nullptr && (lead->getControlScheme() == 4 || lead->getControlScheme() == 5);
}

// Code 1 stops the updates and code 0 resumes them; other codes go no further than the common
// part.
void UiSystem::onLifecycleEvent(int32_t code) {
  m_common.onApplicationEvent(code);
  if (code == 1) m_inactive = 1;
  if (code != 0) return;
  m_inactive = 0;
  // Touches held when the application became inactive may have ended unseen, so input starts again
  // with none.
  m_input.resetTouches();
}

void UiSystem::onScreenChange(int32_t secondDisplay) {
  // The value is written before the pending flag. The flag's stronger ordering means that an
  // update which sees it set also sees this value, although the value's own store is relaxed.
  m_secondDisplay.store(secondDisplay != 0, std::memory_order_relaxed);
  m_screenChangePending.store(true);
}

void UiSystem::onQuitGame(void* argument) {
  (void)argument;
  // The race flow is taken down before the exit is requested. Without an application the request
  // is still counted and logged.
  if (owner != nullptr) owner->uninitialiseRaceFlow();
  ++m_quitRequests;
  KtLog::outputArgs("GAME", "UiSystem: quit requested\n");
  if (KtApplication* application = KtApplication::get()) application->requestExit();
}
