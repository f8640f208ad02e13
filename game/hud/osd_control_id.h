// "id": tags over the karts of the other players the viewed racer can see; at most the two
// nearest carry a tag, which fades with distance and screen offset, gives way to a perk marker
// over the same kart and fades out during the viewed racer's confetti.
#pragma once

#include "hud/osd_control_parts.h"
#include "hud/osd_viewport_layout.h"

class alignas(16) OsdControlIdNode : public OsdControlParts<3> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OIDN");
  enum Child : int32_t { kText, kBackground, kGloss };
  explicit OsdControlIdNode(KtIUIServices* provider);
  const char* getClassName() const override { return "OsdControlIdNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }

  // Hidden, following no one.
  void onPageReset() override;
  void onPageUpdate(float dt) override;
  void setShown(uint8_t shown) override { showFrom(kText, shown); }
  void setDrawEnabled(bool) override {}
  void setOverrideName(const char* overrideName) override { m_overrideName = overrideName; }
  const char* getOverrideName() const override { return m_overrideName; }
  void setMatrix(const KtMatrix4& matrix) override { m_matrix = matrix; }
  const KtMatrix4* getMatrix() const override { return &m_matrix; }

  const Entrant* entrant = nullptr;
  KtVector4 screen{10.0f, 10.0f, 0.0f, 0.0f};
  float scale = 0.0f;
  float distance = 0.0f;
  float centreDistance = 0.0f;
  float angle = 0.0f;
  float opacity = 0.0f;
  float fadeOpacity = 0.0f;
  float blend = 0.0f;
  float targetBlend = 0.0f;
  float overallScale = 0.0f;  // the base's "osd.ingameid.overallScale"

private:
  const char* m_overrideName = nullptr;
  KtMatrix4 m_matrix;
};

class OsdControlIdBase : public OsdControlParts<9> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OIDC");
  static constexpr int32_t kNodes = 8;
  static constexpr int32_t kIdOther = 8;
  // "osd.ingameid." and "osd.misc.confettiFadeSpeed" values; a missing one reads 0.
  struct Tweaks {
    OsdMarkerLimits limits;
    float kartOffset[3] = {};
    float heightAboveKart = 0.0f;
    float overallScale = 0.0f;
    float confettiFadeSpeed = 0.0f;
  };
  explicit OsdControlIdBase(KtIUIServices* provider);
  const char* getClassName() const override { return "OsdControlIdBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }

  void loadTweakables() override;
  void onPageReset() override { m_cycle.state = OsdVisibilityCycle::kHidden; }
  void onPageUpdate(float dt) override;
  // Only hiding is passed on: each node shows itself.
  void setShown(uint8_t shown) override;
  void setDrawEnabled(bool secondScreen) override { maskForSecondScreen(secondScreen, 2); }
  OsdControlIdNode* getNode(int32_t index) const;
  float getConfettiFade() const { return m_confettiFade; }

  Tweaks tweaks;

private:
  // The node follows entrant, or is reset when the entrant gets no tag.
  void placeNode(OsdControlIdNode& node, const Entrant* entrant, const OsdViewportLayout* layout);
  void selectNearest(float dt);

  OsdVisibilityCycle m_cycle;
  float m_confettiFade = 1.0f;
};
