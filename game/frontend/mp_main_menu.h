// "mp_fe_main_menu": the hub of the front end over the main-menu backdrop. Its buttons animate
// in (over "ui.mp_main_menu.transitionTime" when coming from boot, settings or credits, else
// they are there at once) and out again before the page it leads to is pushed; the single-player
// button pushes at once and lets the screen wipe cover the change.
#pragma once

#include "frontend/menu_page.h"
#include "ui/controls/ui_button.h"

#include <cstdint>

struct GameValueEntry;

// What the main menu reads and starts; tests put a scripted one in its place.
class MainMenuServices {
public:
  virtual ~MainMenuServices() = default;
  static MainMenuServices& get();
  static void set(MainMenuServices* services);
  static MainMenuServices& game();

  virtual bool isUnlockSystemBusy() const = 0;
  virtual bool isPromptDue(int32_t id) = 0;
  virtual void markPromptDone(int32_t id) = 0;
  virtual bool isBackgroundReady() const = 0;
  // The progress marker and analytics trigger 1 of a button.
  virtual void reportButton(const char* marker) = 0;
  virtual void ensureSelectedDriver() = 0;
  virtual void launchEvent() = 0;
  virtual void setPlayMode(int32_t mode) = 0;
  // The single-player button's choice: what the pages after it launch is a career event.
  virtual void chooseCareer() = 0;
  // The connection choice (Wi-Fi or Bluetooth) of the multiplayer button.
  virtual void requestConnectionChoice() = 0;
  virtual void requestRemoveEnergyUpsell() = 0;

  // The social-network flow: the multiplayer button's sign-in (the analytics context "Enter
  // Multiplayer") and the social button's connection (context "Main Menu"); each starts only
  // while the flow is idle.
  virtual bool hasPlayerName() = 0;
  virtual void startSignInFlow() = 0;
  virtual void startConnectFlow() = 0;
  virtual bool isSocialFlowBusy() = 0;
  virtual int32_t getSocialFlowResult() = 0;
  // The user default "demo_mode_enabled": the social button does nothing and stays parked.
  virtual bool isDemoMode() = 0;
  // The profile records a link to the social network.
  virtual bool isSocialLinked() = 0;

  // The game-centre button.
  virtual void logAchievementsOpened() = 0;
  virtual bool isGameCentreSignedIn() = 0;
  virtual bool isGameCentreSigningIn() = 0;
  virtual void signInGameCentre() = 0;
  virtual void showGameCenterAchievements() = 0;
  // The sign-in came to nothing: the pop-up offering the game-centre application.
  virtual void requestGameCentreError() = 0;
  // The profile remembers that the player linked the game centre.
  virtual void markGameCentreLinked() = 0;
};

class MP_MainMenu : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  enum Button : int32_t { kSinglePlayer = 0, kMultiplayer, kDebug, kSettings, kCredits, kSocial, kGameCentre, kButtons };
  enum SubState : int32_t {
    kAnimatingIn = 0,
    kIdleInput = 1,
    kAwaitSignIn = 2,      // the multiplayer button's social-network sign-in
    kAwaitConnect = 5,     // the social button's connection
    kAwaitGameCentre = 6,  // the game-centre sign-in
    kAnimatingOut = 7,
    kLeft = 8
  };
  static constexpr int32_t kChildren = 19;
  static constexpr int32_t kNoPage = 25;
  static constexpr float kBackdropWait = 2.0f;

  MP_MainMenu(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);

  void loadTweakables() override;
  void activate(int32_t from, int32_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void transitionOff(int32_t nextPage, uint8_t forward) override;
  void preUpdate() override;
  void update(float dt) override;
  // What a press of the button does (preUpdate calls it for the first button pressed).
  void onButton(int32_t id);

  int32_t getSubState() const { return m_subState; }
  int32_t getChosenPage() const { return m_nextPage; }
  // The buttons' animation frame last set (0 out, 1 in).
  float getButtonFrame() const { return m_buttonFrame; }
  UiButton& getButton(int32_t id) { return m_buttons[id]; }

private:
  void setButtonFrame(float frame);
  void leave(int32_t page, uint8_t sound);
  void onSocialButton();
  void onGameCentreButton();
  // The waits of sub-states 2, 5 and 6, each back to taking input once its flow is done.
  void updateWaits();
  // The social button sits at its hidden place while parked, else where the package put it.
  void placeSocialButton();

  int32_t m_subState = kIdleInput;
  float m_subTimer = 0.0f;
  uint8_t m_cameFromBoot = 0;
  uint8_t m_cameFromSettingsOrCredits = 0;
  int32_t m_nextPage = kNoPage;
  uint8_t m_nextSound = 0;
  uint8_t m_jumpedToDriverSelect = 0;
  float m_buttonFrame = 1.0f;
  float m_backdropWait = 0.0f;
  bool m_socialParked = false;
  UiButton m_buttons[kButtons] = {UiButton(this, kSinglePlayer, "lng_fe_singleplayer", true),
                                  UiButton(this, kMultiplayer, "lng_fe_multiplayer", true),
                                  UiButton(this, kDebug),
                                  UiButton(this, kSettings),
                                  UiButton(this, kCredits),
                                  UiButton(this, kSocial),
                                  UiButton(this, kGameCentre)};
  UiControl* m_children[kChildren] = {};
  const GameValueEntry* m_transitionTime = nullptr;
};
