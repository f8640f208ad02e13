// "powerup_warning": a flashing marker for each homing projectile coming at the viewed racer's
// kart, spread by the projectile's side and flashing faster as it closes in.
#pragma once

#include "base/math/kt_matrix4.h"
#include "hud/osd_page.h"

#include <cstdint>

// Holds the state of one warning marker in a row control, and a fixed set of eight such rows in a
// parent control. The row's public fields are written by the parent's trackThreats and fadeRows,
// and the row's own onPageUpdate turns them into a matrix, an alpha and a visible or hidden
// bubble. The id and the active flag are separate on purpose: a row with an id that is not active
// is fading out and cannot be reused yet.
class alignas(16) OsdControlPowerupWarningNode : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OPWN");
  enum Child : int32_t { kBackground, kBackgroundGlow, kBubble, kChildren };
  explicit OsdControlPowerupWarningNode(KtIUIServices* provider) : OsdControl(provider, kTypeCode) { onPageReset(); }
  const char* getClassName() const override { return "OsdControlPowerupWarningNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t nameHash, UiControl* child) override;
  void setShown(uint8_t shown) override;
  void setOverrideName(const char* name) override { m_overrideName = name; }
  const char* getOverrideName() const override { return m_overrideName; }
  void setMatrix(const KtMatrix4& matrix) override { m_matrix = matrix; }
  const KtMatrix4* getMatrix() const override { return &m_matrix; }
  void onPageReset() override;
  void onPageUpdate(float dt) override;
  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }

  // True while the row's threat is in the list and within the marker limit.
  bool active = false;
  uint32_t id = 0;  // the projectile's; 0 a free row
  int32_t order = 0;
  // The projectile's side as the threat reports it; fadeRows scales it into x.
  float offset = 0.0f;
  // 1 minus the threat's distance, so a distance of 0.2 gives 0.8.
  float proximity = 0.0f;
  float alpha = 0.0f;
  float scale = 0.0f;
  float x = 0.0f, y = 0.0f;
  // The two values trade places at each flash; the bubble shows while phase is 1.
  int32_t phase = 0, nextPhase = 1;
  float flashTimer = 0.0f;

private:
  // Keeps the pointer and not the text, so the name passed in must outlive its use here.
  const char* m_overrideName = nullptr;
  KtMatrix4 m_matrix;
  UiControl* m_children[kChildren] = {};
};

class OsdControlPowerupWarningBase : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OPWC");
  static constexpr int32_t kRows = 8;
  explicit OsdControlPowerupWarningBase(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "OsdControlPowerupWarningBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The spread, height, fade, flash values and the marker limit, looked up once.
  static void loadClassTweakables();
  void registerChild(uint32_t nameHash, UiControl* child) override;
  // Mask 2 has one bit set, 255 the low eight.
  void setDrawEnabled(bool secondScreen) override { setDisplayMask(secondScreen ? 2 : 255); }
  void onPageReset() override;
  void onPageUpdate(float dt) override;
  int32_t getCycleState() const override { return m_cycle.state; }
  OsdControlPowerupWarningNode* getRow(int32_t i) const { return i >= 0 && i < kRows ? m_rows[i] : nullptr; }
  // A threat's id: stable while the projectile lives, never 0.
  static uint32_t threatId(const void* projectile);

private:
  void trackThreats();
  void fadeRows(float dt);

  OsdVisibilityCycle m_cycle;
  // A slot stays null when the package has no such row, so each use checks it.
  OsdControlPowerupWarningNode* m_rows[kRows] = {};
};

OSD_CONTROL_CLASS(OsdControlPowerupWarningBase);
OSD_CONTROL_CLASS(OsdControlPowerupWarningNode);
