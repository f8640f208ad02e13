// The touch handler of device input: each frame it places the five on-screen controls, makes
// them live only on the race HUD and tutorial pages, and feeds them the frame's touch events.
#pragma once

#include "device_input_handler.h"
#include "touch_control.h"

class KtIAllocPool;
class TouchAnalogueStick;
class TouchBoostButton;
class TouchSteeringButton;
class TouchWeaponButton;

class TouchControlsHandler : public DeviceInputHandler {
public:
  static constexpr uint32_t kControlCount = 5;
  static constexpr uint32_t kBasePathSize = 64;

  // The controls are made from pool (alignment 16) and live as long as the handler.
  TouchControlsHandler(KtIAllocPool* pool, const DeviceInputContext* context);
  ~TouchControlsHandler() override;

  void setParamsSource(const GameValueDatabase* database, bool phone) {
    m_params.database = database;
    m_params.phone = phone;
  }

  // Makes the stick, weapon, boost, left and right controls; 12 when the pool refuses.
  [[nodiscard]] KtErrorCode initialise() override;
  // loadParams.
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override { return 0; }

  void loadParams();
  // Whether the controls read touches this frame (the race HUD or the in-game tutorial page).
  bool isLive() const;

  TouchAnalogueStick* getStick() const { return m_stick; }
  TouchWeaponButton* getWeaponButton() const { return m_weapon; }
  TouchBoostButton* getBoostButton() const { return m_boost; }
  TouchSteeringButton* getLeftButton() const { return m_left; }
  TouchSteeringButton* getRightButton() const { return m_right; }
  // In the order stick, weapon, boost, left, right; null before initialise.
  TouchControl* getControl(uint32_t index) const { return index < kControlCount ? m_controls[index] : nullptr; }
  const char* getBasePath() const { return m_basePath; }

private:
  bool flipForLeadPlayer() const;
  template <class T, class... Args>
  T* make(Args... args);

  KtIAllocPool* m_pool;
  TouchControlParams m_params;
  char m_basePath[kBasePathSize] = {};
  TouchAnalogueStick* m_stick = nullptr;
  TouchWeaponButton* m_weapon = nullptr;
  TouchBoostButton* m_boost = nullptr;
  TouchSteeringButton* m_left = nullptr;
  TouchSteeringButton* m_right = nullptr;
  TouchControl* m_controls[kControlCount] = {};
};
