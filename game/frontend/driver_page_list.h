// The scrolling list of the driver pages: a UiList that also tells the item under its centre and
// whether a scripted motion (commands 6-12) runs. A screen that placed no row controls leaves the
// list nothing to move: its scripted motions land at once on the item they aim at.
#pragma once

#include "ui/framework/ui_list.h"

#include <cstdint>

class DriverPageList : public UiList {
public:
  using UiList::UiList;
  // The items the list scrolls through (not owned).
  void setItems(int32_t count, UiButton** items) {
    m_count = items != nullptr ? count : 0;
    setExtraControls(m_count, items);
    if (m_centre >= m_count) m_centre = m_count > 0 ? 0 : -1;
  }
  int32_t getItemCount() const { return m_count; }
  // A scripted motion towards item (6 jump, 8 return onto it, 7 and 9 close).
  void run(int32_t type, int32_t item) {
    command(type, item);
    if (type == kOpen || type == kOpenSecond) m_centre = item >= 0 && item < m_count ? item : (m_count > 0 ? 0 : -1);
    if (getRowCount() == 0) command(kIdle, 0);
  }
  // What a player's scroll onto item does (scripted input and tests use it).
  void scrollTo(int32_t item) { run(kOpen, item); }
  bool isIdle() const { return getRowCount() == 0 || getMotionState() < kOpen || getMotionState() > kScrollToItem; }
  // The item under the centre, -1 for none.
  int32_t centredItem() const {
    if (getRowCount() == 0) return m_centre;
    const int32_t item = getCurrentItem();
    return item >= 0 && item < m_count ? item : -1;
  }

private:
  int32_t m_count = 0;
  int32_t m_centre = -1;
};
