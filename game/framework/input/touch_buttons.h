// The four touch buttons: weapon (fires on release, flicked up or down), boost (fires on
// release) and the two digital steering buttons (held while a finger is on them).
#pragma once

#include "touch_control.h"

// The five region sets of the weapon and boost buttons and the layout choice between them.
struct TouchButtonSets {
  enum Index { kNormal, kSecondDisplayTilt, kSecondDisplayDigital, kTabletTv, kPhoneTv, kCount };
  // name: the set's name after the device prefix ("boost_button_params").
  void load(const TouchControlParams& params, const char* name);
  // The second-display tilt set with a second display and tilt or a pad, the digital one with
  // a second display otherwise, else the normal set.
  const TouchRegionParams& choose(const DeviceInputContext* context) const;

  TouchRegionParams sets[kCount];
};

class TouchWeaponButton : public TouchControl {
public:
  using TouchControl::TouchControl;
  void loadParams() override;
  void update() override;
  void handleTouch(const KtTouchEvent& event) override;

  bool isFlickForward() const { return m_flickForward != 0; }
  bool isFlickBackward() const { return m_flickBackward != 0; }
  const TouchButtonSets& getSets() const { return m_sets; }

private:
  void flickTest(float y);

  TouchButtonSets m_sets;
  float m_startX = 0.0f;
  float m_startY = 0.0f;
  uint8_t m_flickForward = 0;
  uint8_t m_flickBackward = 0;
};

class TouchBoostButton : public TouchControl {
public:
  // weapon is updated first each frame; a mirrored boost button stands at its height.
  TouchBoostButton(const TouchControlParams* params, const TouchWeaponButton* weapon)
      : TouchControl(params), m_weapon(weapon) {}
  void loadParams() override;
  void update() override;
  void handleTouch(const KtTouchEvent& event) override;
  const TouchButtonSets& getSets() const { return m_sets; }

private:
  const TouchWeaponButton* m_weapon;
  TouchButtonSets m_sets;
};

class TouchSteeringButton : public TouchControl {
public:
  static constexpr int32_t kLeft = 0;
  static constexpr int32_t kRight = 1;

  TouchSteeringButton(const TouchControlParams* params, int32_t side) : TouchControl(params), m_side(side) {}
  // The other side's button, whose place a flipped pair swaps in.
  void setPartner(const TouchSteeringButton* partner) { m_partner = partner; }
  void loadParams() override;
  void update() override;
  void handleTouch(const KtTouchEvent& event) override;
  int32_t getSide() const { return m_side; }

private:
  const TouchRegionParams& chooseSet(const TouchSteeringButton& button) const;

  int32_t m_side;
  const TouchSteeringButton* m_partner = nullptr;
  TouchRegionParams m_normal;
  TouchRegionParams m_secondDisplay;
};
