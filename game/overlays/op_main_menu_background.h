// op_main_menu_background: the animated backdrop behind the boot page and the main menu: the
// background and foreground images, the logo animating in and out, two crowd boards that bounce
// and now and then change country, and the balloons and confetti layer the player pops by tapping.
#pragma once

#include "overlays/op_main_menu_balloons.h"
#include "overlays/overlay_page.h"

#include <cstdint>

class KtGfx;
class KtGfxSamplerState;
struct GameValueEntry;
struct UiTouch;

class alignas(16) OP_MainMenu_Background : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr int32_t kControls = MainMenuBalloons::kControls;
  static constexpr int32_t kCrowds = 15;
  enum Child : int32_t {
    kBackground = 0, kForeground = 1, kLogoAnim = 2, kLogo = 3, kCrowdAnim = 4, kCrowdBoard = 6
  };
  // The logo's sub-states; 5 until the first activation.
  enum SubState : int32_t { kLogoAway = 0, kLoading = 1, kLogoShown = 2, kLogoOut = 3, kLogoIn = 4, kNew = 5 };
  static const char* const kCrowdBoards[kCrowds];
  // The sampler-state descriptor both crowd boards draw with.
  static const uint32_t kSamplerWords[8];
  // The child names by index ("background_texture" ... "confetti_burst[11]").
  static const UiPageName* childNames();

  OP_MainMenu_Background(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);
  ~OP_MainMenu_Background() override;

  // The base's, then the boards' sampler state unless one is held.
  void init() override;
  // The sampler state released, then the base's.
  void shutdown() override;
  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void update(float dt) override;

  // The boot page shows it with (1, 0), the main menu with (0, 1).
  void setOptions(uint8_t first, uint8_t second) { m_options[0] = first, m_options[1] = second; }
  const uint8_t* getOptions() const { return m_options; }
  // Timer 0 and the sub-state; 0 also takes the logo away at once.
  void setSubState(int32_t subState);
  int32_t getSubState() const { return m_subState; }
  // The three backdrop images are in place.
  bool isReady() const { return m_subState != kLoading; }
  // The tap-to-pop, from the page's input: the newest touch.
  void handleTap();
  // The same with a touch record given.
  void handleTouch(const UiTouch& touch);

  int32_t getCrowdIndex() const { return m_crowdIndex; }
  uint32_t getBounceCount() const { return m_bounceCount; }
  float getCrowdTimer() const { return m_crowdTimer; }
  const KtGfxSamplerState* getSamplerState() const { return m_sampler; }
  MainMenuBalloons& getBalloons() { return m_balloons; }
  UiControl* getControl(int32_t index) const { return index >= 0 && index < kControls ? m_controls[index] : nullptr; }

private:
  // The application's graphics device, else the UI texture loader's (tests and tools).
  static KtGfx* findDevice();
  void updateLogo(float dt);
  bool loadBackdrop();
  void updateCrowds(float dt);
  void setCrowdFrames(float frame);
  void showCrowdBoards();
  // The device's tilt in radians (0 without the device system).
  static float readTilt();

  MainMenuBalloons m_balloons;
  UiControl* m_controls[kControls] = {};
  KtGfx* m_samplerDevice = nullptr;
  KtGfxSamplerState* m_sampler = nullptr;
  const GameValueEntry* m_transitionTime = nullptr;
  const GameValueEntry* m_swayTime = nullptr;
  const GameValueEntry* m_delayTime = nullptr;
  const GameValueEntry* m_bouncesTillChange = nullptr;
  float m_subStateTimer = 0.0f;
  int32_t m_subState = kNew;
  float m_crowdTimer = 0.0f;
  int32_t m_crowdIndex = 0;
  uint32_t m_bounceCount = 0;
  uint8_t m_options[2] = {};
};
