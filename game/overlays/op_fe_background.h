// op_fe_background: the animated front-end backdrop, rotating rays and seven twinkling stars.
#pragma once

#include "overlays/overlay_page.h"

#include <cstdint>

struct GameValueEntry;

class OP_FE_Background : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr float kRaysCycle = 100.0f / 60.0f;  // the rays' 100 frames at 60 a second
  OP_FE_Background(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  float getRaysPhase() const { return m_raysPhase; }
  float getStarsPhase() const { return m_starsPhase; }

  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void update(float dt) override;

private:
  float m_raysPhase = 0.0f;
  float m_starsPhase = 0.0f;
  UiControl* m_controls[8] = {};  // the rays, then the seven stars
  const GameValueEntry* m_raysSpeed = nullptr;
  const GameValueEntry* m_starsSpeed = nullptr;
};
