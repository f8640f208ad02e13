// "powerup": the fire button's icon: the power-up held or queued with its count, the roulette
// while a pick-up is decided, the horn when nothing is held, greyed while the kart cannot fire,
// and the perks' upgrade arrows. The in-game tutorial drives its stage and focus.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "hud/osd_page.h"

#include <cstdint>

class Entrant;
class Kart;
struct GameValueEntry;

class alignas(16) OsdControlPowerupBase : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OPUC");
  enum Child : int32_t {
    kAnim, kNtoBackground, kBase, kBaseOverlay, kBaseBorder, kGloss, kIconAnim, kIcon, kText,
    kForwardBlue, kForwardYellow, kForwardRed, kForwardPurple, kBackBlue, kBackYellow, kBackRed, kBackPurple,
    kLeftNode, kRightNode, kChildren
  };
  enum Stage : int32_t { kNormal = 0, kSpinning = 1, kStopped = 2 };
  static constexpr float kSlideHidden = 0.8333334f;
  static constexpr float kSlideIn = 1.1666667f;
  static constexpr float kIconRest = 1.0f / 3.0f;
  static constexpr float kIconPressed = 1.8333334f;
  static constexpr int32_t kNoKind = 19;
  static constexpr uint8_t kUncaptured = 255;
  explicit OsdControlPowerupBase(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {
    for (uint8_t& depth : m_depths) depth = kUncaptured;
  }
  const char* getClassName() const override { return "OsdControlPowerupBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The roulette's pulse, the disabled opacities and the tutorial roulette's length.
  static void loadClassTweakables();
  void registerChild(uint32_t nameHash, UiControl* child) override;
  void setShown(uint8_t shown) override;
  // Both screens always: the button works on the device and shows on the second screen.
  void setDrawEnabled(bool) override { setDisplayMask(255); }
  void setOverrideName(const char* name) override { m_overrideName = name; }
  const char* getOverrideName() const override { return m_overrideName; }
  void setMatrix(const KtMatrix4& matrix) override { m_matrix = matrix; }
  const KtMatrix4* getMatrix() const override { return &m_matrix; }
  void clearOverrideMatrix() override { m_hasOverride = false; }
  void setOverrideMatrix(const KtMatrix4& matrix) override { m_overrideMatrix = matrix, m_hasOverride = true; }
  const KtMatrix4* getOverrideMatrix() const override { return m_hasOverride ? &m_overrideMatrix : nullptr; }
  void onPageReset() override;
  void onPageUpdate(float dt) override;
  int32_t getCycleState() const override { return m_state; }

  // The in-game tutorial's hooks; a new stage restarts the stage timer.
  void setTutorialStage(int32_t stage) { m_stage = stage, m_stageTimer = 0.0f; }
  int32_t getTutorialStage() const { return m_stage; }
  void setTutorialFocus(bool focus) { m_focus = focus; }
  bool getTutorialFocus() const { return m_focus; }
  // The fire button takes touches only while this holds.
  bool isReady() const { return m_state == 2; }
  // Where the tutorial points: the node on the screen side away from the button, as a fraction
  // of the canvas (y up); null without that node.
  const KtVector4* getNodeScreenPosition(int32_t display, bool refresh) override;

  int32_t getShownKind() const { return m_kind; }
  int32_t getShownCount() const { return m_count; }
  bool isHorn() const { return m_horn; }
  bool isDisabled() const { return m_disabled; }
  int32_t getIconState() const { return m_iconState; }
  float getSlideFrame() const { return m_slide; }
  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }

private:
  void stepSlide(bool racing, bool finished, float dt);
  void stepIcon(const Entrant& entrant, const Kart* kart, float dt);
  void chooseKind(Entrant& entrant, const Kart* kart, float dt);
  void rollRoulette(const Entrant& entrant, float dt);
  void takeHeld(const Entrant& entrant);
  void draw(const Entrant& entrant);
  void place();
  void applyDepths();

  int32_t m_state = 0;
  float m_slide = kSlideHidden;
  int32_t m_iconState = 0;
  float m_iconFrame = 0.0f;
  int32_t m_stage = kNormal;
  float m_stageTimer = 0.0f;
  float m_cycleTimer = 0.0f;
  int32_t m_kind = 0;
  int32_t m_count = 0;
  int32_t m_previousCount = 0;
  bool m_horn = false;
  bool m_queued = false;
  bool m_stopHandled = false;
  bool m_newItem = false;
  bool m_disabled = false;
  bool m_focus = false;
  bool m_hasOverride = false;
  const char* m_overrideName = nullptr;
  char m_iconName[64] = {};
  char m_countText[4] = {};
  uint8_t m_depths[kChildren];
  KtMatrix4 m_matrix;
  KtMatrix4 m_overrideMatrix;
  KtVector4 m_nodePositions[2];
  UiControl* m_children[kChildren] = {};
};

OSD_CONTROL_CLASS(OsdControlPowerupBase);
