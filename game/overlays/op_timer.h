// op_timer: the countdown of the multiplayer race set-up's stage, in whole seconds; the text
// changes only while a network session is open.
#pragma once

#include "overlays/overlay_page.h"

#include <cstdint>

class OP_Timer : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  OP_Timer(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);
  const char* getText() const { return m_text; }

  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void update(float dt) override;

private:
  UiControl* m_controls[1] = {};
  char m_text[16] = {};  // the control reads the text from here
};
