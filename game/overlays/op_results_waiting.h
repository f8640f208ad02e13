// op_results_waiting: the last results screen of a network race, a centred line saying that the
// other players are still racing. It fades in and out with its page; the race state hides it.
#pragma once

#include "overlays/overlay_page.h"

#include <cstdint>

class OP_ResultsWaiting : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  enum Control : int32_t { kScreenFade, kCentreText, kControls };
  static constexpr float kFadeSeconds = 0.25f;

  OP_ResultsWaiting(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  // The singular line for two players in all, the plural one for more.
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  // The base, then the line's fade with the page's on and off.
  void update(float dt) override;

private:
  UiControl* m_controls[kControls] = {};
};
