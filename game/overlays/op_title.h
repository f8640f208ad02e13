// op_title: the page title strip, one localised text key; shown while the overlay is on.
#pragma once

#include "overlays/overlay_page.h"

#include <cstdint>

class OP_Title : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  OP_Title(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  // The key is kept by pointer: callers pass keys of static storage.
  void setTitle(const char* textKey);
  const char* getTitle() const { return m_key; }

  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;

private:
  UiControl* m_controls[1] = {};
  const char* m_key = nullptr;
};
