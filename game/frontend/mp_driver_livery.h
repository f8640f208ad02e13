// The kart and outfit pages (mp_fe_driver_kart, mp_fe_driver_outfit): one scrolling list of
// liveries worn with the current driver, the driver panel describing the livery under the centre,
// and its main button taking an owned livery into use or buying a locked one. The two pages share
// MP_DriverLivery and differ only in their table, images, prices and texts.
#pragma once

#include "frontend/driver_page_list.h"
#include "frontend/menu_page.h"

#include <cstdint>

class DatabaseEntry;
class OP_DriverPanel;
class UiButton;
struct GameValueEntry;
struct UiImageRef;

class MP_DriverLivery : public MenuPage {
public:
  static constexpr int32_t kMaxRows = 128;
  // What a livery page is made of.
  struct Kind {
    int32_t page;
    const char* title;
    const char* listSettings;
    const char* sortKeys[2];
    const char* unlockCollection;  // the unlock data of the liveries
    const char* unlockType;
    int32_t shopRequest;  // the shop category when a pack must be bought in the shop
    int32_t newMarks;     // the unlock category whose new marks leaving clears
  };
  // A listed livery: its table row, name hash and the looks of its row.
  struct Row {
    int32_t tableRow = -1;
    uint32_t nameHash = 0;
    bool trophy = false;
    bool lockShown = false;
  };

  MP_DriverLivery(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name, const Kind& kind);
  ~MP_DriverLivery() override;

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
  const Row* getRow(int32_t row) const { return row >= 0 && row < m_rowCount ? &m_rowData[row] : nullptr; }
  UiButton* getRowButton(int32_t row) const { return row >= 0 && row < m_rowCount ? m_rowItems[row] : nullptr; }
  // Every row's lock from its livery and its tick from the livery in use; the panel again.
  void refreshRows();

protected:
  // The table of the page's liveries.
  virtual int32_t liveryCount() const = 0;
  virtual const DatabaseEntry* liveryAt(int32_t row) const = 0;
  // IsCustom, IsLegendary, IsDefault and LegendaryLink of the entry.
  virtual void liveryFlags(const DatabaseEntry& entry, const GameValueEntry* out[4]) const = 0;
  virtual const char* liveryName(const DatabaseEntry& entry) const = 0;
  virtual void liveryImage(const DatabaseEntry& entry, UiImageRef& out) const = 0;
  virtual int32_t findLivery(const char* name) const = 0;
  virtual bool isLocked(uint32_t nameHash) const = 0;
  virtual float price(uint32_t nameHash) const = 0;
  virtual int32_t pack(uint32_t nameHash) const = 0;
  virtual uint32_t inUse() const = 0;
  virtual void setInUse(uint32_t nameHash) const = 0;
  virtual void playChosen() const = 0;
  virtual void showOnPanel(uint32_t nameHash) const = 0;
  // The row logic and its looks (lock icon, trophy, tick).
  virtual UiButton* makeButton(int32_t value, const UiImageRef& image) = 0;
  virtual void setRowLook(UiButton& button, bool lockShown, bool trophy, bool tick) const = 0;
  // The outfit page also moves the portrait.
  virtual bool usesPortrait() const { return false; }

  OP_DriverPanel* m_panel = nullptr;

private:
  enum LiveryFlag : int32_t { kIsCustom, kIsLegendary, kIsDefault, kLegendaryLink };
  void buildRows();
  bool addRow(int32_t tableRow, bool trophy, bool lockShown);
  void releaseRows();
  int32_t rowOfLiveryInUse() const;
  void chooseCentredRow();
  // One log line as the page settles and as its rows are refreshed: the rows in order, a trophy
  // "*", a lock "?" and the livery in use "+", and the row under the centre.
  void logRows() const;

  const Kind& m_kind;
  DriverPageList m_list;
  UiControl* m_tutorialPoint = nullptr;
  UiButton* m_rowItems[kMaxRows] = {};
  Row m_rowData[kMaxRows];
  int32_t m_rowCount = 0;
  int32_t m_lastCentredRow = -1;
  const GameValueEntry* m_listSettings = nullptr;
  const GameValueEntry* m_sortKeys[2] = {};
};

class MP_DriverKart : public MP_DriverLivery {
  MENU_PAGE_DECLARE_TYPE()

public:
  MP_DriverKart(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);

protected:
  int32_t liveryCount() const override;
  const DatabaseEntry* liveryAt(int32_t row) const override;
  void liveryFlags(const DatabaseEntry& entry, const GameValueEntry* out[4]) const override;
  const char* liveryName(const DatabaseEntry& entry) const override;
  void liveryImage(const DatabaseEntry& entry, UiImageRef& out) const override;
  int32_t findLivery(const char* name) const override;
  bool isLocked(uint32_t nameHash) const override;
  float price(uint32_t nameHash) const override;
  int32_t pack(uint32_t nameHash) const override;
  uint32_t inUse() const override;
  void setInUse(uint32_t nameHash) const override;
  void playChosen() const override;
  void showOnPanel(uint32_t nameHash) const override;
  UiButton* makeButton(int32_t value, const UiImageRef& image) override;
  void setRowLook(UiButton& button, bool lockShown, bool trophy, bool tick) const override;
};

class MP_DriverOutfit : public MP_DriverLivery {
  MENU_PAGE_DECLARE_TYPE()

public:
  MP_DriverOutfit(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);

protected:
  int32_t liveryCount() const override;
  const DatabaseEntry* liveryAt(int32_t row) const override;
  void liveryFlags(const DatabaseEntry& entry, const GameValueEntry* out[4]) const override;
  const char* liveryName(const DatabaseEntry& entry) const override;
  void liveryImage(const DatabaseEntry& entry, UiImageRef& out) const override;
  int32_t findLivery(const char* name) const override;
  bool isLocked(uint32_t nameHash) const override;
  float price(uint32_t nameHash) const override;
  int32_t pack(uint32_t nameHash) const override;
  uint32_t inUse() const override;
  void setInUse(uint32_t nameHash) const override;
  void playChosen() const override;
  void showOnPanel(uint32_t nameHash) const override;
  UiButton* makeButton(int32_t value, const UiImageRef& image) override;
  void setRowLook(UiButton& button, bool lockShown, bool trophy, bool tick) const override;
  bool usesPortrait() const override { return true; }
};
