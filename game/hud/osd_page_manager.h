// The HUD's owner and driver: it makes "op_hud_main" and "op_hud", follows the race through the
// race-flow events of the bus and the pause events of the UI, decides each frame whether the HUD
// shows, holds the race's start until the intro has played, and steps both pages over the
// viewport layout of viewport 0.
#pragma once

#include "framework/game_services.h"
#include "framework/message_system.h"
#include "hud/osd_race_state.h"
#include "hud/osd_viewport_layout.h"

#include <cstdint>

class Entrant;
class KtConfigStore;
class KtIAllocPool;
class KtUIModule;
class KtViewportManagerModule;
class OP_Hud;
class OP_HudMain;
class UiPage;
class UiScreen;
struct GameValueEntry;
enum class OsdNotification : int32_t;

class OsdPageManager : public HudServices {
public:
  enum Page : int32_t { kHudMain = 0, kHud = 1 };
  static constexpr float kInterferenceRate = 2.2f;

  // The manager while it lives, else null.
  static OsdPageManager* get();
  OsdPageManager(KtUIModule* uiModule, KtIAllocPool* allocator);
  ~OsdPageManager() override;
  OsdPageManager(const OsdPageManager&) = delete;
  OsdPageManager& operator=(const OsdPageManager&) = delete;

  // Reads the four "Hud." switches from config (false when missing or without a store), makes
  // and initialises both pages (a page that cannot be allocated stays null and is skipped), and
  // subscribes to the race flow, the viewport changes, the connection and the pause events.
  void init(KtConfigStore* config);
  void setControlsDrawEnabled(bool enabled);
  // "OCBS" and "OPLS", then each page's own types.
  void registerComponentTypes();
  void loadTweakables();
  // The page index (kHudMain) after binding the screen of "op_hud_main", else -1.
  int32_t attachScreen(uint32_t pageId, UiScreen* screen);
  // kHud for instance 0 of "op_hud", else -1: other players' HUD screens get no page.
  int32_t attachPlayerScreen(uint32_t pageId, int32_t instance, UiScreen* screen);
  UiPage* getPage(int32_t index) const;
  OP_Hud* getHud() const { return m_hud; }
  OP_HudMain* getHudMain() const { return m_hudMain; }
  void update(float dt);
  void onUiShutdown();
  void shutdown();

  bool isIntroPending() const override { return m_introPending || holdIntro; }
  float getIntroTime() const { return m_introTime; }
  // The frame time the last update was given (0 while the UI is paused).
  float getLastStep() const { return m_lastStep; }
  bool isHudVisibleSetting() const { return m_hudVisible; }
  bool areProgressBarHeadsDisabled() const { return m_progressHeadsDisabled; }
  bool arePerkIconsDisabled() const { return m_perkIconsDisabled; }
  bool isWatermarkDisplayed() const { return m_watermarkDisplayed; }
  bool isRaceInitialised() const { return m_raceInitialised; }
  bool isRacePaused() const { return m_racePaused; }
  OsdViewportLayout& getViewportLayout() { return m_layout; }
  // What the controls read of the race; the UI system gathers it before each update.
  OsdRaceState& getRaceState() { return m_raceState; }
  const OsdInterferenceFade& getInterferenceFade() const { return m_interference; }
  // The viewports the layout follows (the game's viewport manager; tests may leave it null).
  void setViewportManager(KtViewportManagerModule* viewports) { m_viewports = viewports; }

  // The bus's and the UI's events (public so a test can hand them over directly).
  void onRaceFlowInitialise(MessageRecord* record);
  void onRaceFlowUninitialise(MessageRecord* record);
  void onRaceFlowEnter(MessageRecord* record);
  void onRaceFlowBegin(MessageRecord* record);
  void onRaceFlowStart(MessageRecord* record);
  void onRaceFlowRestart(MessageRecord* record);
  void onRaceFlowFinished(MessageRecord* record);
  void onRaceFlowQuit(MessageRecord* record);
  void onConnectionChanged(MessageRecord* record);
  void onViewportChanged(MessageRecord* record);
  void onRacePause();
  void onRaceUnpause();

private:
  static constexpr uint32_t kDelegates = 10;
  // The bus delegates, then the pause handlers; unsubscribing takes them off the other way round.
  void subscribeEvents();
  void unsubscribeEvents();
  void subscribeDelegates(bool on);
  // Page calls in manager order: op_hud_main, then op_hud (nulls skipped).
  void notifyPages(OsdNotification notification);
  void resetPages();
  void setPagesTarget(bool racing);
  bool isTutorialHoldingHud() const;
  Entrant* viewportEntrant() const;

  KtUIModule* m_uiModule;
  KtIAllocPool* m_allocator;
  KtViewportManagerModule* m_viewports = nullptr;
  OP_HudMain* m_hudMain = nullptr;
  OP_Hud* m_hud = nullptr;
  UiScreen* m_hudMainScreen = nullptr;
  UiScreen* m_hudScreen = nullptr;
  bool m_hudVisible = false;
  bool m_progressHeadsDisabled = false;
  bool m_perkIconsDisabled = false;
  bool m_watermarkDisplayed = false;
  bool m_raceInitialised = false;
  bool m_racePaused = false;
  bool m_introPending = false;
  bool m_subscribed = false;
  float m_introTime = 0.0f;
  float m_lastStep = -1.0f;
  OsdViewportLayout m_layout;
  OsdRaceState m_raceState;
  OsdInterferenceFade m_interference;
  const GameValueEntry* m_introLength = nullptr;
  MessageDelegate m_delegates[kDelegates];
};
