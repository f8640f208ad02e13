// op_currency: the plate at the top of the front-end pages: the player's stars and gems, the
// current driver's energy, the VIP badge and the player-level panel. The counters count to each
// new balance, a bought pack's amount flies into its counter, and pressing an element, the badge
// or the panel opens the shop or its pop-up. Energy regenerates while the plate is on screen.
#pragma once

#include "base/math/kt_matrix4.h"
#include "framework/message_system.h"
#include "overlays/overlay_page.h"
#include "overlays/overlay_page_manager.h"
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_control_composite.h"
#include "ui/kt_shared_string.h"

#include <cstdint>

struct GameValueEntry;

// The logic of one element (0 stars, 1 gems, 2 energy): it keeps the element's display state, so
// a control attached later shows the same.
class UiButtonCurrencyElement : public UiButton {
  KT_DECLARE_TYPE()

public:
  using UiButton::UiButton;
  // Also remembers the control, and replays the display state onto it.
  void setControl(UiControlButton* control) override;
  void setCountFrame(float frame);
  void setIcon(const char* overrideName, const char* silhouette, const char* folder, const char* image);
  void setIconFrame(float frame);
  void setFlash(bool shown, bool gem);
  void setFlashFrame(float frame);
  void setEnergy(bool shown, int32_t maximum, int32_t energy);

  float countFrame = 0.0f;
  KtSharedString iconName;
  KtSharedString iconParameters[3];
  float iconFrame = 0.0f;
  uint8_t flashShown = 0, flashGem = 0;
  float flashFrame = 0.0f;
  uint8_t energyShown = 0;
  int32_t maximumEnergy = 0, energy = 0;

private:
  class UiControlCurrencyElement* element() const;
};

// The control of one element ("CCRE").
class UiControlCurrencyElement : public UiControlButton {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CCRE");
  static constexpr int32_t kChildren = 12;
  enum Child : int32_t {
    kHitbox, kBackground, kBackgroundGold, kCount, kCountAnim, kIcon, kIconAnim, kPlusIcon, kFlashAnim, kFlashGem,
    kFlashStars, kDotRoot
  };
  explicit UiControlCurrencyElement(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlButton(provider, typeCode) {}
  const char* getClassName() const override { return "UiControlCurrencyElement"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t id, UiControl* child) override;
  // The base update, then "plus_icon" greyed while its button is disabled.
  void update(const KtUIFrameRecord& frame) override;
  void setShown(uint8_t shown) override;
  // Backgrounds on the layer, flashes one above, count, icon and plus two above, dots three.
  void setDrawLayer(int32_t layer) override;
  void setText(const char* text, bool localise) override;
  // The base's, then "hitbox" hit tests for the button and the button's state is replayed.
  void setButton(UiButton* button) override;
  void setSelected(bool selected) override;

  virtual void setCountFrame(float frame);
  virtual void setIcon(const char* overrideName, const char* silhouette, const char* folder, const char* image);
  virtual void setIconFrame(float frame);
  virtual void setFlash(bool shown, bool gem);
  virtual void setFlashFrame(float frame);
  // "background_gold" instead of "background" for unlimited energy (maximum -1).
  virtual void setEnergy(bool shown, int32_t maximum, int32_t energy);
  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }

private:
  bool isDisabled() const;
  UiControl* m_children[kChildren] = {};
  uint8_t m_energyShown = 0;
  int32_t m_maximumEnergy = 0;
};

class OP_Currency : public OverlayPage, public OverlayPageManager::CurrencyCounters {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr int32_t kControls = 22;
  static constexpr int32_t kHandled = 2147483647;
  enum Control : int32_t {
    kRootAnim, kStarsBar, kGemsBar, kEnergyBar, kVipRoot, kVipOff, kVipOn, kPlayerRoot, kPlayerMatrix, kPlayerLevel,
    kPlayerLevelDlc, kPlayerCc, kPlayerPanel, kPlayerBackground, kPlayerBackgroundDlc, kPlayerButton, kStarTextRoot,
    kStarTextAnim, kStarText, kGemsTextRoot, kGemsTextAnim, kGemsText
  };
  enum Element : int32_t { kStars, kGems, kEnergy };
  OP_Currency(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);
  // The pop-ups lift the counters through the manager while this overlay lives.
  ~OP_Currency() override;

  // Ignored while idle; otherwise the amount flies from the request's point into its counter.
  void onTriggerTransition(MessageRecord* record);
  void setElementsEnabled(bool enabled);
  void setElementEnabled(int32_t index, bool enabled) override;
  bool isElementEnabled(int32_t index) const override;
  void setElementLayer(int32_t index, uint8_t layer) override;
  uint8_t getElementLayer(int32_t index) const override;
  void setElementPulse(int32_t index, bool pulse);
  void setPlayerPulse(bool pulse) { m_playerPulse.requested = pulse ? 1 : 0; }
  // -1, or kHandled when a press of an element, the level panel or the VIP badge was handled;
  // only while the plate is fully on.
  int32_t pollPressedElement();

  // The text a counter shows for a balance: grouped, capped at 999 999 stars or 99 999 gems,
  // "+" before a capped value.
  static void formatCount(KtSharedString& out, uint32_t value, bool stars);
  const char* getCountText(int32_t element) const { return element == kGems ? m_gems.text.c_str() : m_stars.text.c_str(); }
  int32_t getFlightPhase() const { return m_flightPhase; }
  UiButtonCurrencyElement* getElement(int32_t index) const { return index >= 0 && index < 3 ? m_elements[index] : nullptr; }
  // Marks kept for the pages' tutorials: the player-level hint of the higher-level event, and a
  // byte per counter (the sessions hint switches on the energy counter's).
  void setLevelHintActive(bool active) { m_levelHintActive = active ? 1 : 0; }
  bool isLevelHintActive() const { return m_levelHintActive != 0; }
  void setCounterFlag(int32_t counter, uint8_t value) {
    if (counter >= 0 && counter < 3) m_counterFlags[counter] = value;
  }
  uint8_t getCounterFlag(int32_t counter) const { return counter >= 0 && counter < 3 ? m_counterFlags[counter] : 0; }

  void init() override;
  void shutdown() override;
  void loadTweakables() override;
  void onUiInit() override;
  void transitionOn(int32_t a, int32_t b) override;
  void transitionOff(int32_t nextPage, uint8_t parameter) override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void update(float dt) override;

private:
  struct Counter {
    uint32_t shown = 0, target = 0;
    uint8_t counting = 0;
    float time = 0.0f;
    KtSharedString text;
  };
  struct Pulse {
    uint8_t requested = 0, running = 0;
    float time = 0.0f;
  };
  float tweakable(const GameValueEntry* entry) const;
  float frameTweakable(const GameValueEntry* entry) const;
  bool stepOwnTransition(float dt);
  void stepFlight(float dt);
  void stepCounter(Counter& counter, int32_t element, float dt);
  // The pulse's value 0..1 after dt.
  float stepPulse(Pulse& pulse, float dt) const;
  void refreshLevelPanel(bool activating);
  void attachElement(int32_t element, int32_t control);
  // Whether the newest touch presses and releases the control, with pressed kept between frames.
  bool touchReleased(int32_t control, uint8_t& pressed);

  MessageDelegate m_transitionDelegate;
  uint8_t m_elementsEnabled = 1;
  Counter m_stars, m_gems;
  int32_t m_flightPhase = 0;
  float m_flightTime = 0.0f;
  int32_t m_flightCurrency = 1;
  int32_t m_flightAmount = 0;
  KtMatrix4 m_flightStart;
  KtSharedString m_flightText;
  uint8_t m_vipPressed = 0, m_playerPressed = 0;
  KtSharedString m_levelText, m_ccText;
  Pulse m_elementPulse[3];
  Pulse m_playerPulse;
  UiControl* m_controls[kControls] = {};
  UiButtonCurrencyElement* m_elements[3] = {};
  uint8_t m_levelHintActive = 0;
  uint8_t m_counterFlags[3] = {};
  const GameValueEntry* m_introStartFrame = nullptr;
  const GameValueEntry* m_introEndFrame = nullptr;
  const GameValueEntry* m_introSpeed = nullptr;
  const GameValueEntry* m_countingTime = nullptr;
  const GameValueEntry* m_bounceTime = nullptr;
  const GameValueEntry* m_flightIntroTime = nullptr;
  const GameValueEntry* m_flightMoveTime = nullptr;
  const GameValueEntry* m_flightMoveAlphaRatio = nullptr;
  const GameValueEntry* m_flightOutroTime = nullptr;
  const GameValueEntry* m_flightOutroUseAnim = nullptr;
  const GameValueEntry* m_pulseLength = nullptr;
  const GameValueEntry* m_pulseScale = nullptr;
};
