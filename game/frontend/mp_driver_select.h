// mp_fe_driver_select: every driver the player may pick as a scrolling list, with the driver panel
// describing the driver under the centre, a few featured drivers to buy, and the more-drivers row
// that opens the shop. It also carries the first-driver tutorial and its gem award.
#pragma once

#include "frontend/driver_page_list.h"
#include "frontend/menu_page.h"

#include <cstdint>

class OP_DriverPanel;
class UiButton;
class UiButtonDriver;
struct GameValueEntry;

class MP_DriverSelect : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  static constexpr int32_t kMaxDrivers = 65;
  static constexpr int32_t kFeatured = 7;
  static constexpr int32_t kMaxRows = kMaxDrivers + 1;
  static constexpr int32_t kMoreDrivers = 255;
  enum SubState : int32_t { kBrowsing = 0, kTutorialImage = 1, kBackHint = 2, kAwaitingAward = 3 };
  enum Child : int32_t { kTutorialPointBack, kTutorialPointCentre, kChildren };

  MP_DriverSelect(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);
  ~MP_DriverSelect() override;

  void init() override;
  void shutdown() override;
  void loadTweakables() override;
  void activate(int32_t fromPage, int32_t forward) override;
  void transitionOff(int32_t nextPage, uint8_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void preUpdate() override;
  void update(float dt) override;
  UiList* getActiveList() override { return &m_list; }

  DriverPageList& list() { return m_list; }
  int32_t getRowCount() const { return m_rowCount; }
  // The driver row of a list row (255 the more-drivers row), -1 outside the list.
  int32_t getRowValue(int32_t row) const;
  UiButtonDriver* getRowButton(int32_t row) const { return row >= 0 && row < m_rowCount ? m_rows[row] : nullptr; }
  // The driver row of a featured slot, -1 when empty.
  int32_t getFeatured(int32_t slot) const { return slot >= 0 && slot < kFeatured ? m_featured[slot] : -1; }
  int32_t getSubState() const { return m_subState; }

private:
  struct RowList {
    int32_t rows[kMaxDrivers];
    int32_t count = 0;
    void add(int32_t row) {
      if (count < kMaxDrivers) rows[count++] = row;
    }
  };
  // The display list from the driver table and the featured slots.
  void buildDriverList(int32_t forward);
  void drawStarDrivers(RowList& candidates, bool tutorial);
  void drawFeatured(int32_t slot, RowList& from);
  void buildRows();
  void releaseRows();
  void chooseCentredRow();
  void checkChosenDriver(int32_t forward);
  void handleBrowsingInput();
  void awardTutorialGems();

  OP_DriverPanel* m_panel = nullptr;
  DriverPageList m_list;
  UiControl* m_children[kChildren] = {};
  UiButtonDriver* m_rows[kMaxRows] = {};
  UiButton* m_rowItems[kMaxRows] = {};
  int32_t m_rowCount = 0;
  int32_t m_lastCentredRow = -1;
  int32_t m_subState = kBrowsing;
  float m_subStateTimer = 0.0f;
  RowList m_display;
  int32_t m_featured[kFeatured] = {-1, -1, -1, -1, -1, -1, -1};
  const GameValueEntry* m_listSettings = nullptr;
  const GameValueEntry* m_tutorialGems = nullptr;
  const GameValueEntry* m_tutorialGemsDelay = nullptr;
};
