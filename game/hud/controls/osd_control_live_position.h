// "live_position": in the points race modes, the leader's row and the viewed racer's row with
// their points, each row tweening between place slots as the order changes.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "hud/osd_page.h"

#include <cstdint>

class Entrant;
struct GameValueEntry;

// One standings row; its base decides its rank, slot and tween, the row draws them.
class alignas(16) OsdControlLivePositionNode : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OLPN");
  enum Child : int32_t { kPill, kDriver, kTextPos, kTextScore, kScoreIncreaseAnim, kScoreIncrease, kChildren };
  static constexpr float kPopTime = 1.0f / 3.0f;
  static constexpr uint8_t kNoSlot = 255;
  explicit OsdControlLivePositionNode(KtIUIServices* provider) : OsdControl(provider, kTypeCode) { onPageReset(); }
  const char* getClassName() const override { return "OsdControlLivePositionNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t nameHash, UiControl* child) override;
  void setOverrideName(const char* name) override { m_overrideName = name; }
  const char* getOverrideName() const override { return m_overrideName; }
  void setMatrix(const KtMatrix4& matrix) override { m_matrix = matrix; }
  const KtMatrix4* getMatrix() const override { return &m_matrix; }
  // The pill, head, place and points show with the row; the score's pop shows by itself.
  void setShown(uint8_t shown) override;
  void onPageReset() override;
  // Draws the row as its base left it.
  void onPageUpdate(float dt) override;
  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }

  bool active = false;
  Entrant* entrant = nullptr;
  bool self = false;
  uint8_t rank = 0;
  uint32_t points = 0;
  int32_t shownScore = 0;
  int32_t previousShownScore = 0;
  uint8_t racePosition = 8;  // the tie-break
  int16_t scoreDelta = 0;
  float deltaTimer = 0.0f;
  float increaseFrame = kPopTime;
  uint8_t slot = kNoSlot;
  uint8_t previousSlot = kNoSlot;
  float transitionTimer = 0.0f;
  KtVector4 position, fromPosition, toPosition;
  float scale = 1.0f, fromScale = 1.0f, targetScale = 1.0f;
  float alpha = 0.0f, fromAlpha = 0.0f, targetAlpha = 0.0f;

private:
  const char* m_overrideName = nullptr;
  KtMatrix4 m_matrix;
  char m_posText[8] = {};
  char m_scoreText[32] = {};
  char m_increaseText[12] = {};
  UiControl* m_children[kChildren] = {};
};

class alignas(16) OsdControlLivePositionBase : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OLPC");
  static constexpr int32_t kRows = 8;
  static constexpr int32_t kSlots = 4;
  enum Child : int32_t { kPos00, kPos01, kPosOffscreen, kFirstRow, kChildren = kFirstRow + kRows };
  explicit OsdControlLivePositionBase(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "OsdControlLivePositionBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The tween time and the show-all-scores switch, looked up once.
  static void loadClassTweakables();
  // Whether every row pops its score changes, not only the viewed racer's.
  static bool showAllScores();
  void registerChild(uint32_t nameHash, UiControl* child) override;
  void setDrawEnabled(bool secondScreen) override { setDisplayMask(secondScreen ? 2 : 255); }
  void onPageReset() override;
  void onPageUpdate(float dt) override;

  int32_t getState() const { return m_cycle.state; }
  OsdControlLivePositionNode* getRow(int32_t i) const { return i >= 0 && i < kRows ? m_rows[i] : nullptr; }
  const KtMatrix4& getAnchor(int32_t slot) const { return m_anchors[slot]; }

private:
  void captureAnchors();
  void readRows(float dt);
  void rankRows();
  void assignSlots();
  void tweenRows(float dt);

  OsdVisibilityCycle m_cycle;
  KtMatrix4 m_anchors[kSlots];
  UiControl* m_places[kFirstRow] = {};
  OsdControlLivePositionNode* m_rows[kRows] = {};
};

OSD_CONTROL_CLASS(OsdControlLivePositionBase);
OSD_CONTROL_CLASS(OsdControlLivePositionNode);
