// The game's UI system: the one owner of every game-UI service (the flow manager, the three page
// managers it makes through the slots the page areas fill, the UI input, the debug switches and
// the members whose subsystems come later), which it builds, steps each frame in a fixed order
// (also while the game is paused) and tears down. It binds screens to their pages and fires the
// game's named UI events.
#pragma once

#include "framework/game_subsystem.h"
#include "framework/ui_event_forward.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_texture_loader.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_debug_options.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_facebook_flow.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_page_slot.h"
#include "ui/system/ui_results_sequencer.h"
#include "ui/system/ui_scene_camera.h"
#include "ui/system/ui_tutorial_flags.h"

#include <atomic>
#include <cstdint>

class KtApplicationModule;
class KtIAllocPool;
class KtUIModule;
class KtVideoModule;
class UiAudioCues;
class UiFlowManager;
class UiPage;

// The page a screen was bound to: manager is the slot (UiPageSlot::Kind) that keeps it; -1 none.
struct UiPageBinding {
  int32_t manager = -1;
  int32_t page = -1;
  bool isBound() const { return manager >= 0; }
};

class UiSystem : public GameSubsystem, private UiEventForward {
public:
  enum Phase : uint32_t { kBoot = 0, kFrontEnd = 1, kLoading = 2, kRace = 3 };

  // Null before construction and after destruction.
  static UiSystem* instance();
  static GameSubsystem* make(KtIAllocPool* heap);

  UiSystem();
  ~UiSystem() override;

  // 0, or 12 (logged) when the flow manager or the page manager of a filled slot cannot be made:
  // the rest of the UI relies on each of them.
  [[nodiscard]] KtErrorCode initialise() override;
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Calls the handlers of the name (cut to 31 characters) in registration order with argument:
  // the engine event map's and the framework's listeners.
  void fireUiEvent(const char* name, int32_t argument);
  // Menu pages first, then overlays, then HUD pages: the first that knows the id keeps the screen.
  UiPageBinding findPage(uint32_t pageId, const void* screen);
  // The overlays and then the HUD manager (instance 0 only); menu pages have none per player.
  UiPageBinding findPlayerPage(uint32_t pageId, int32_t instance, const void* screen);
  // The page object of a binding, null while its manager has none.
  UiPage* getBoundPage(const UiPageBinding& binding) const;
  // The game's common node types and the scene camera's two join the engine UI's factories;
  // a type that cannot register stays without a factory (nothing to do without an engine UI).
  void registerControlTypes();
  // Kept when the id is the hash of "main" (the stage, the main scene) or "hud" with instance 0.
  void setMainStage(uint32_t stageId, void* stage);
  void setMainScene(uint32_t sceneId, void* scene);
  void setHudScene(uint32_t sceneId, int32_t instance, void* scene);
  // The fade and transitions overlays on, then the boot page.
  void startBoot();
  bool isSecondDisplayConnected() const { return m_secondDisplay.load(std::memory_order_relaxed); }
  bool isLeadPlayerOnGamePad() const;

  // The application's listeners, on the main thread: they only set flags. A screen change
  // reaches the pages at the next update, on the game thread.
  void onLifecycleEvent(int32_t code);
  void onScreenChange(int32_t secondDisplay);
  // "QuitGame": ends a race that is set up, then asks the application to quit.
  void onQuitGame(void* argument);

  // 0 boot, 1 front end, 2 loading, 3 race: what the application states wrote.
  uint32_t getUiPhase() const;
  bool isInactive() const { return m_inactive != 0; }
  UiInput& getInput() { return m_input; }
  UiDebugOptions& getDebugOptions() { return m_debugOptions; }
  // The stand-in member of that name ("common", "results"...), null for another name (tests).
  UiCommon& getCommon() { return m_common; }
  UiTextureLoader& getTextureLoader() { return m_textureLoader; }
  UiTutorialFlags& getTutorialFlags() { return m_tutorialFlags; }
  KtVideoModule* getVideoModule() const { return m_videoModule; }
  UiFlowManager* getFlowManager() const { return m_flowManager; }
  UiResultsSequencer& getResultsSequencer() { return m_resultsSequencer; }
  UiAutomation& getAutomation() { return m_automation; }
  UiFacebookFlow& getFacebookFlow() { return m_facebookFlow; }
  UiSceneCamera* getSceneCamera() { return &m_sceneCamera; }
  UiAudioCues* getAudioCues() const { return m_cues; }
  void* getMainStage() const { return m_mainStage; }
  void* getScene(uint32_t index) const { return index < 2 ? m_sceneTable[index] : nullptr; }
  uint32_t getQuitRequests() const { return m_quitRequests; }

  // The pool of everything the system makes; taken from the memory map "UPDATE" at initialise
  // unless set before (tests).
  KtIAllocPool* allocator = nullptr;

private:
  [[nodiscard]] KtErrorCode makeManagers();
  void destroyManagers();
  UiPageSlot* slot(int32_t kind) const { return m_slots[kind]; }
  // Records the call under the slot's name, when the slot is filled.
  void record(int32_t kind, const char* call) const;
  void initialiseMembers();
  void registerListeners();
  void registerLifecycleListener();
  // The tutorial flags hear a race begin loading and the front end come back.
  void watchPhase();
  void onBootComplete() { m_common.onBootComplete(); }
  // Every page gets the flag: HUD pages, then overlays, then menu pages.
  void setControlsDrawEnabled(bool enabled);
  // The engine event map's handlers of the name, called with argument; the number called.
  uint32_t callEngineHandlers(const char* name, int32_t argument);
  uint32_t sendToEngine(const char* event) override { return callEngineHandlers(event, m_eventArgument); }
  uint32_t engineHandlerCount(const char* event) override;

  KtApplicationModule* m_applicationModule = nullptr;
  KtUIModule* m_uiModule = nullptr;
  UiPageSlot* m_slots[UiPageSlot::kKinds] = {};  // by UiPageSlot::Kind; null where no maker was installed
  UiAudioCues* m_cues = nullptr;  // the menus' and HUD's sound cues
  UiSceneCamera m_sceneCamera;  // the menus' 3D scene camera, on viewports 0 and 1
  UiFlowManager* m_flowManager = nullptr;
  // The video module the game module resolved, and a word kept beside it.
  KtVideoModule* m_videoModule = nullptr;
  void* m_videoWord = nullptr;
  UiInput m_input;
  UiPopupRequester m_popupRequester;
  UiCommon m_common;
  UiTextureLoader m_textureLoader;  // made with the system, so the controls find it at once
  UiAutomation m_automation;
  UiFacebookFlow m_facebookFlow;
  UiDebugOptions m_debugOptions;
  UiResultsSequencer m_resultsSequencer;
  UiTutorialFlags m_tutorialFlags;
  uint8_t m_inactive = 0;
  std::atomic<bool> m_secondDisplay{false};
  std::atomic<bool> m_screenChangePending{false};
  bool m_lifecycleRegistered = false;
  bool m_quitRegistered = false;
  void* m_mainStage = nullptr;
  void* m_sceneTable[2] = {};
  uint32_t m_quitRequests = 0;
  uint32_t m_watchedPhase = kBoot;
  int32_t m_eventArgument = 0;  // of the event being fired through the framework's listeners
};
