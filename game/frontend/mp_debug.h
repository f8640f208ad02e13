// The developer pages: "mp_debug" launches a race from five value rows (laps, track, race mode,
// event level, player level) and a "Race" row; "mp_system" lists six debug rows and the state of
// the UI's debug switches; "mp_test" is empty.
#pragma once

#include "base/containers/kt_vector.h"
#include "frontend/menu_page.h"
#include "ui/controls/ui_button_variants.h"
#include "ui/framework/ui_list.h"

#include <cstdint>

class UiInput;

// A debug value row's control: a title, its data and three hit boxes (the whole title, its left
// and right ends), all shown and posed together.
class UiControlDebugToggle : public UiControlButtonToggle {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CBDT");
  enum Part : int32_t { kTitle, kTitleHitbox, kLeftHitbox, kRightHitbox, kData, kParts };
  explicit UiControlDebugToggle(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlButtonToggle(provider, typeCode) {}
  const char* getClassName() const override { return "UiControlDebugToggle"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t nameHash, UiControl* child) override;
  void setShown(uint8_t shown) override;
  void setAnimationFrame(float frame) override;
  void setSelected(bool selected) override;
  void setText(const char* key, bool localise) override;
  void setOptionText(const char* key, bool localised) override;
  UiControl* getPart(int32_t part) const { return part >= 0 && part < kParts ? m_parts[part] : nullptr; }

private:
  UiControl* m_parts[kParts] = {};  // not owned
};

// A value row: steps through its texts with wrap-around, from the row's left and right ends.
class UiDebugToggle : public UiButtonToggle {
  KT_DECLARE_TYPE()

public:
  static constexpr float kRepeat = 0.25f;  // seconds between steps of a held or dragged touch
  UiDebugToggle(UiPage* ownerPage, uint8_t id, const char* title, KtIAllocPool* allocator, bool localise);
  // The row's texts (kept by the caller); the index stays when it is still inside them.
  void setValues(const KtVector<const char*>& values);
  // One frame of the ends' touches; nothing unless the control is a debug toggle control.
  void handleInput(const UiInput& input);
  float getLastStepTime() const { return m_lastStep; }

private:
  bool m_localise;
  float m_lastStep = 0.0f;
  float m_lastX = -1.0f, m_lastY = -1.0f;  // where the touch was last frame
};

class MP_Debug : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  enum Row : int32_t { kLaps, kTrack, kRaceMode, kEventLevel, kPlayerLevel, kRace, kRows };
  MP_Debug(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);
  ~MP_Debug() override;

  void init() override;
  void shutdown() override;
  // The track texts, once.
  void loadTweakables() override;
  void onUiInit() override;
  void activate(int32_t previousPage, int32_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void preUpdate() override;
  UiList* getActiveList() override { return &m_list; }
  // The debug row control class's pool with capacity objects, registered with the UI module.
  KtErrorCode registerDebugTogglePool(uint32_t capacity);

  UiDebugToggle* getRow(int32_t row) const { return row >= 0 && row < kRace ? m_toggles[row] : nullptr; }
  UiButton* getRaceButton() const { return m_race; }
  const KtVector<const char*>& getTracks() const { return m_tracks; }
  const KtVector<const char*>& getLevels() const { return m_levels; }
  const KtVector<const char*>& getRaceModes() const { return m_raceModes; }
  const KtVector<const char*>& getLaps() const { return m_laps; }
  // The row's index of its value, 0 without the row.
  int32_t indexOf(int32_t row) const;
  void launch();

private:
  KtVector<const char*> m_levels, m_tracks, m_raceModes, m_laps;
  UiList m_list;
  UiDebugToggle* m_toggles[kRace] = {};
  UiButton* m_race = nullptr;
};

class MP_System : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  static constexpr int32_t kRows = 6;
  MP_System(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);
  ~MP_System() override;
  void init() override;
  void shutdown() override;
  void activate(int32_t previousPage, int32_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void preUpdate() override;
  void update(float dt) override;
  UiList* getActiveList() override { return &m_list; }
  UiButton* getRow(int32_t row) const { return row >= 0 && row < kRows ? m_rows[row] : nullptr; }

private:
  UiList m_list;  // its scroll bar comes with the package's controls
  UiButton* m_rows[kRows] = {};
};

class MP_Test : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  using MenuPage::MenuPage;
  void activate(int32_t previousPage, int32_t forward) override;
};
