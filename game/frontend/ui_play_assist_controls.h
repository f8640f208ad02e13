// The play-assist page's own controls: the slot logic (UiButtonPlayAssist) with its equip and
// unequip animation, the slot look ("CBPA"), the price label ("CPAC") and the list entry ("CPAL").
#pragma once

#include "ui/controls/ui_button_variants.h"
#include "ui/controls/ui_control_composite.h"

#include <cstdint>

class KtUIModule;
struct GameValueEntry;

// One of the lead player's three assist slots. Only an equipped slot reports presses.
class UiButtonPlayAssist : public UiButton {
  KT_DECLARE_TYPE()

public:
  enum State : int32_t { kEmpty = 0, kEquipping = 1, kEquipped = 2, kUnequipping = 3 };
  UiButtonPlayAssist(UiPage* ownerPage, uint8_t id, int32_t slotIndex);
  using UiButton::update;
  // The press poll: the base's answer while equipped, else -1 without polling.
  int32_t update(const UiInput& input) override;
  // The equip or unequip animation step, every frame while the page is active.
  void update(float dt);
  void setSlotState(int32_t state) { m_state = state, m_stateTime = 0.0f; }
  int32_t getSlotState() const { return m_state; }
  float getStateTime() const { return m_stateTime; }
  int32_t getSlotIndex() const { return m_slotIndex; }
  // "ui.mp_buy_modifiers.equip_duration" and "unequip_duration" (missing: 0), found again
  // whenever the page reads its values.
  void loadTweakables();

private:
  const GameValueEntry* m_equipDuration = nullptr;
  const GameValueEntry* m_unequipDuration = nullptr;
  int32_t m_slotIndex;
  int32_t m_state = kEmpty;
  float m_stateTime = 0.0f;
};

class UiControlButtonPlayAssist : public UiControlButtonWithChildren<5> {
public:
  UI_BUTTON_IDENTITY(UiControlButtonPlayAssist, "CBPA")
  enum Child : int32_t { kSlotAnim, kIconAnim, kHighlight, kIcon, kIconHighlight };
  // The equip timeline: the icon's first ten frames, then the slot's forty.
  static constexpr float kIconEnd = 10.0f / 60.0f;
  static constexpr float kEquippedFrame = 50.0f / 60.0f;
  explicit UiControlButtonPlayAssist(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setShown(uint8_t shown) override;
  // The icon shows the assist by its override name.
  void setOverrideName(const char* name) override;
  void setAnimationFrame(float frame) override;
  void setSelected(bool selected) override { UiControlButton::setSelected(selected); }
  [[nodiscard]] static KtErrorCode registerPool(KtUIModule& module);
};

// A list entry's price: a dash, free, or the grouped number with the star.
class UiControlPlayAssistCost : public UiControlComposite<3> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CPAC");
  enum Child : int32_t { kFreeText, kCostText, kStarIcon };
  explicit UiControlPlayAssistCost(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  const char* getClassName() const override { return "UiControlPlayAssistCost"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // value <= -1 the dash, above 0 the price formatted by kind, otherwise free.
  void setCost(float value, int32_t kind);
  const char* getLabel() const { return m_label; }
  [[nodiscard]] static KtErrorCode registerPool(KtUIModule& module);

private:
  char m_label[32] = {};
};

// One of the six assists of the list: the override button with its own icon and highlight.
class UiControlButtonPlayAssistList : public UiControlButtonOverride {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CPAL");
  enum Child : int32_t { kHighlight, kIcon };
  explicit UiControlButtonPlayAssistList(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  const char* getClassName() const override { return "UiControlButtonPlayAssistList"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t id, UiControl* child) override;
  // Whatever the flag, "icon" stays shown and "highlight" hidden.
  void setShown(uint8_t shown) override;
  // The logic's override name is the assist's icon.
  void setHandleOverride(const char* name) override { setIconOverride(name); }
  virtual void setIconOverride(const char* name);
  UiControl* getOwnChild(int32_t index) const { return index >= 0 && index < 2 ? m_own[index] : nullptr; }
  [[nodiscard]] static KtErrorCode registerPool(KtUIModule& module);

private:
  UiControl* m_own[2] = {};
};
