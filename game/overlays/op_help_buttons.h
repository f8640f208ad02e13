// op_help_buttons: the row of round buttons over the front-end pages (1 back, 2 shop, 3 goals,
// 5 driver, 7 special-event timer). The page on top reads the one pressed this frame.
#pragma once

#include "base/math/kt_vector4.h"
#include "overlays/overlay_page.h"

#include <cstdint>

class OP_HelpButtons : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr int32_t kMaxButtons = 7;

  using OverlayPage::OverlayPage;
  // The buttons shown, in order (up to seven; the rest are dropped), all enabled.
  void setButtons(const int32_t* ids, int32_t count);
  int32_t getButtonCount() const { return m_count; }
  int32_t getButtonId(int32_t slot) const { return slot >= 0 && slot < m_count ? m_ids[slot] : -1; }
  void setAllEnabled(bool enabled);
  void setEnabled(int32_t id, bool enabled);
  bool isEnabled(int32_t id) const;
  // The id pressed this frame, -1 for none.
  int32_t getPressed() const { return m_pressed; }
  void clearPressed() { m_pressed = -1; }
  // A touch ending on the button of that id, seen from the next frame's update on; a button not
  // shown, a disabled one, or the row while not on, takes no press.
  void press(int32_t id) { m_pressPending = id; }
  // Screen position of node 0 or 1 of the button.
  const KtVector4* getAnchor(int32_t id, int32_t node) const;

  void update(float dt) override;

private:
  int32_t slotOf(int32_t id) const;

  int32_t m_ids[kMaxButtons] = {};
  bool m_enabled[kMaxButtons] = {};
  int32_t m_count = 0;
  int32_t m_pressed = -1;
  int32_t m_pressPending = -1;
  KtVector4 m_anchors[kMaxButtons][2];
};
