// op_powerups_list: the roster of every power-up a player can meet, a scrolling list of rows (name,
// description, icon) over the driver summary. The summary opens it, optionally scrolled to one
// power-up, and feeds it input while it is up; the back button or a tap outside closes it.
#pragma once

#include "base/containers/kt_vector.h"
#include "overlays/overlay_page.h"
#include "ui/controls/ui_button.h"
#include "ui/framework/ui_list.h"
#include "ui/kt_shared_string.h"

#include <cstdint>

class PowerupDatabaseEntry;
struct GameValueEntry;

// A row's logic: the power-up's index in the power-up table is its id.
class UiPowerupButton : public UiButton {
  KT_DECLARE_TYPE()

public:
  UiPowerupButton(UiPage* owner, int32_t index, const PowerupDatabaseEntry* entry);
  const KtSharedString name;         // "LocalisationString"
  const KtSharedString description;  // "LocalisationUpsell"
  const KtSharedString icon;         // "UiTexture"
};

// A row's control (PWLB): shows the bound power-up on its five children.
class UiControlPowerupButton : public UiControlButton {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("PWLB");
  enum Child : int32_t { kName, kDescription, kIcon, kPillBackground, kPillBackground2, kChildren };
  static const char* const kChildNames[kChildren];

  explicit UiControlPowerupButton(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlButton(provider, typeCode) {}
  const char* getClassName() const override { return "UiControlPowerupButton"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t id, UiControl* child) override;
  // Stored, and passed on to all five children.
  void setShown(uint8_t shown) override;
  void update(const KtUIFrameRecord& frame) override;
  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }

private:
  UiControl* m_children[kChildren] = {};
};

class OP_PowerupsList : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  enum Child : int32_t { kTransitionAnim, kPanelTitle, kPanelHitbox, kButtonExit, kChildren };
  static constexpr float kShownFrame = 100.0f / 60.0f;

  OP_PowerupsList(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);
  ~OP_PowerupsList() override;

  void init() override;
  void shutdown() override;
  void onUiInit() override;
  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void transitionOff(int32_t nextPage, uint8_t parameter) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void update(float dt) override;
  UiList* getActiveList() override { return &m_list; }
  // The summary's input while the overlay is up: closes on the back button or a tap wholly
  // outside the panel, else the list scrolls and takes taps.
  void handleInput();

  // The power-up index scrolled to when shown, -1 for none; written before showing.
  int32_t preselectedId = -1;

  // For the summary's tests and the rows' controls.
  // The rows of the current showing (UiPowerupButton each), empty while the overlay is idle.
  const KtVector<UiButton*>& getRows() const { return m_rows; }
  UiList& list() { return m_list; }
  UiButton* getBackButton() const { return m_backButton; }
  UiControl* child(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }

private:
  void collectRows();
  void scrollToPreselected();
  void destroyRows();
  void setTransitionLook(float fraction);

  UiList m_list;
  KtVector<UiButton*> m_rows;
  UiButton* m_backButton = nullptr;
  UiControl* m_children[kChildren] = {};
  const GameValueEntry* m_transitionTime = nullptr;
  const GameValueEntry* m_listSettings = nullptr;
};
