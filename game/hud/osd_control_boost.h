// "boost": sits on the on-screen boost button and shows the kart's drift-boost stage and
// charge and the button's pressed state; it tells the touch button and the tutorial when it is
// ready, and where its nodes are.
#pragma once

#include "hud/osd_control_parts.h"

class alignas(16) OsdControlBoostBase : public OsdControlParts<8> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OBOC");
  static constexpr float kFadeTime = 0.33333334f;
  enum Child : int32_t { kAnim, kNtoBackground, kBackground, kButtonAnim, kButton, kGauge, kLeftNode, kRightNode };
  enum State : int32_t { kHidden, kFadingIn, kShown, kFadingOut };
  explicit OsdControlBoostBase(KtIUIServices* provider);
  const char* getClassName() const override { return "OsdControlBoostBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }

  // The fade value is kept across a reset.
  void onPageReset() override { m_state = kHidden; }
  void onPageUpdate(float dt) override;
  void setShown(uint8_t shown) override { showFrom(kAnim, shown); }
  void setDrawEnabled(bool) override { setDisplayMask(255); }
  void setOverrideName(const char* overrideName) override { m_overrideName = overrideName; }
  const char* getOverrideName() const override { return m_overrideName; }
  void setMatrix(const KtMatrix4& matrix) override { m_matrix = matrix; }
  const KtMatrix4* getMatrix() const override { return &m_matrix; }
  void clearOverrideMatrix() override { m_hasOverride = false; }
  void setOverrideMatrix(const KtMatrix4& matrix) override { m_override = matrix, m_hasOverride = true; }
  const KtMatrix4* getOverrideMatrix() const override { return m_hasOverride ? &m_override : nullptr; }
  // The node on the screen's inner side of the button: "left_node" when the button sits right
  // of the centre, else "right_node"; null without it.
  const KtVector4* getNodeScreenPosition(int32_t display, bool refresh) override;

  // Shown, not fading: the boost button takes touches only then.
  bool isReady() const { return m_state == kShown; }
  void setTutorialFocus(bool focus) { m_tutorialFocus = focus; }
  int32_t getState() const { return m_state; }
  float getFade() const { return m_fade; }
  // The "button" and "boost_gauge" override names of a stage (0-3) and charge level (0 below the
  // low threshold, 1 at or above it, 2 at or above the medium one); the gauge's is null at stage 0.
  static const char* buttonName(int32_t stage);
  static const char* gaugeName(int32_t stage, int32_t chargeLevel);
  // The "button" frame of a stage while the button is held.
  static float pressedFrame(int32_t stage);

private:
  void stepState(float dt);
  void pose();
  void applyTutorialDepths();

  int32_t m_state = kHidden;
  float m_fade = 0.0f;
  bool m_tutorialFocus = false;
  bool m_hasOverride = false;
  uint8_t m_capturedDepth[kChildren] = {255, 255, 255, 255, 255, 255, 255, 255};
  const char* m_overrideName = nullptr;
  KtMatrix4 m_matrix;
  KtMatrix4 m_override;
  KtVector4 m_nodePosition[2];
};
