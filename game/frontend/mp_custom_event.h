// "op_custom_event": a race composed from three carousels (country, one of its tracks, race
// mode). An unlocked choice goes to the flow manager and the page goes back one; a locked one
// turns the confirm button into a buy button for the track's pack or the licence.
#pragma once

#include "base/containers/kt_vector.h"
#include "frontend/menu_page.h"
#include "ui/framework/ui_list.h"

#include <cstdint>

class UiButton;
class UiButtonDefault;
class UiButtonMultiIcon;

class MP_CustomEvent : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  enum Child : int32_t {
    kTextLocation, kTextTrack, kTextRaceMode, kTrackLockedTrackTitle, kTrackLockedTrackDesc,
    kTrackLockedLicenceTitle, kTrackLockedLicenceDesc, kTrackLockedLicence, kRaceModeLockedTrackTitle,
    kRaceModeLockedTrackDesc, kRaceModeLockedLicenceTitle, kRaceModeLockedLicenceDesc, kRaceModeLockedLicence,
    kConfirmButton, kTutorialPoint, kChildren
  };
  enum ListIndex : int32_t { kCountryList, kTrackList, kRaceModeList, kLists };
  static const UiPageName kChildNames[kChildren];
  static constexpr int32_t kLockText = 256;
  static constexpr int32_t kLicenceShopRequest = 9;

  MP_CustomEvent(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);
  ~MP_CustomEvent() override;

  void init() override;
  void shutdown() override;
  // The three list-settings names.
  void loadTweakables() override;
  void activate(int32_t previousPage, int32_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void preUpdate() override;
  void update(float dt) override;
  // Children by name, then the lists' controls by their list ids.
  void registerControl(uint32_t nameHash, UiControl* control) override;

  // Each rebuilds its rows and places the remembered entry in the list's selection slot.
  void buildCountryList();
  void buildTrackList();
  void buildRaceModeList();

  UiList& list(int32_t which) { return *m_lists[which]; }
  int32_t rowCount(int32_t which) const { return static_cast<int32_t>(rows(which).count()); }
  UiButtonMultiIcon* row(int32_t which, int32_t index) const;
  // The row in the list's selection slot, -1 for an empty list.
  int32_t selectedRow(int32_t which) const;
  // Turns the list so that row sits in its selection slot (a page or test scrolling to a row).
  void placeRow(int32_t which, int32_t row);
  UiButtonDefault* getConfirmButton() const { return m_confirm; }
  UiControl* getChild(int32_t child) const { return child >= 0 && child < kChildren ? m_controls[child] : nullptr; }
  int32_t getSelectedTrack() const { return m_selectedTrack; }
  int32_t getSelectedRaceMode() const { return m_selectedRaceMode; }
  const char* getTrackLockText() const { return m_trackLockText; }
  const char* getRaceModeLockText() const { return m_raceModeLockText; }

private:
  const KtVector<UiButton*>& rows(int32_t which) const { return *m_rowLists[which]; }
  UiButtonMultiIcon* selectedButton(int32_t which) const;
  // Resets the list and frees its rows.
  void clearList(int32_t which);
  // The made rows become the list's items; the list takes input again.
  void activateList(int32_t which);
  // Row or nothing: a failed allocation leaves the row out (logged).
  UiButtonMultiIcon* addRow(int32_t which, const char* textKey, const char* icon, bool locked, int32_t value);
  void showLockPanel(bool track, int32_t licence);
  void hideLockPanel(bool track);
  void refreshConfirmButton(bool trackLocked, bool trackLicence, bool modeLocked, int32_t track);
  void confirm();

  int32_t m_lastCountryRow = 0;
  int32_t m_currentCountryRow = 0;
  UiList m_countryList;
  UiList m_trackList;
  UiList m_raceModeList;
  KtVector<UiButton*> m_countryRows;
  KtVector<UiButton*> m_trackRows;
  KtVector<UiButton*> m_raceModeRows;
  UiList* const m_lists[kLists] = {&m_countryList, &m_trackList, &m_raceModeList};
  KtVector<UiButton*>* const m_rowLists[kLists] = {&m_countryRows, &m_trackRows, &m_raceModeRows};
  UiButtonDefault* m_confirm = nullptr;
  UiControl* m_controls[kChildren] = {};
  const char* m_settings[kLists] = {"", "", ""};
  int32_t m_selectedTrack = 0;
  int32_t m_selectedRaceMode = 0;
  const char* m_licenceName = "";
  char m_trackLockText[kLockText] = {};
  char m_raceModeLockText[kLockText] = {};
  // What the buy price was set for: a move to another locked choice prices that one.
  int32_t m_pricedTrack = -1;
  int32_t m_pricedKind = 0;
};
