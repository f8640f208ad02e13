// Whether tutorial, hint or offer number N (0-34) is due and whether it is done: read from and
// written to the lead player's tutorial section, plus five flags that live only while the game
// runs. With the flow manager's mode word at 2 (tutorials off) everything is done and nothing is due.
#pragma once

#include <cstdint>

class ProfileTutorials;
struct PlayerProfile;

class UiTutorialFlags {
public:
  static constexpr int32_t kLastShown = 33;  // shouldShow answers 0 past it
  static constexpr int32_t kLastDone = 34;   // isDone answers true past it
  static constexpr int32_t kNoDriver = 65;   // no driver has a copy of the perk equipped

  // The UI system's object; null before it is made.
  static UiTutorialFlags* instance();
  UiTutorialFlags();
  virtual ~UiTutorialFlags();
  UiTutorialFlags(const UiTutorialFlags&) = delete;
  UiTutorialFlags& operator=(const UiTutorialFlags&) = delete;

  // The run-time flags start false again.
  void initialise();

  // 0 not due, 1 due, 2 due again (done, but its pending flag is set). 0 without a lead player.
  int32_t shouldShow(int32_t id);
  // False without a lead player.
  bool isDone(int32_t id) const;
  // Sets the id's profile flag; ids 0, 1, 11, 30 and 34 have none.
  void markDone(int32_t id);
  // CompletedDriver as it was; sets it when some driver besides "Default" is unlocked.
  bool checkDriverUnlocked();
  bool driverTutorialDone() const;
  // 3 unequip, 29 tutorial 29 (set); and 5 perks, 12 driver (clear too).
  void setPending(int32_t id);
  void clearPending(int32_t id);
  // A race starts loading: a player with no event completed runs the first race.
  void onRaceLoad();
  // The front end (or another non-race world) has loaded: the first race is over.
  void onFrontEndLoad();
  // The event-selection page's pass: the perk and driver tutorials' pending flags and the
  // current driver's energy.
  void refreshPending();
  bool isFirstRace() const { return m_firstRace != 0; }

private:
  bool off() const;
  static PlayerProfile* profile();
  bool hasStar(int32_t cup, int32_t event) const;
  bool driverDue(const PlayerProfile& p) const;
  bool welcomeExtensionDue(const PlayerProfile& p) const;
  int32_t showFor(int32_t id, const PlayerProfile& p);
  bool doneFor(int32_t id, const PlayerProfile& p) const;
  bool anyDriverUnlocked() const;

  uint8_t m_firstRace = 0;
  uint8_t m_perksPending = 0;
  uint8_t m_driverPending = 0;
  uint8_t m_unequipPending = 0;
  uint8_t m_pending29 = 0;
};

// The flags as callers outside the menus ask them: without the UI system's object (tools, tests
// without a UI) nothing is due and nothing is done.
namespace UiTutorials {
inline int32_t shouldShow(int32_t id) {
  UiTutorialFlags* flags = UiTutorialFlags::instance();
  return flags != nullptr ? flags->shouldShow(id) : 0;
}
inline bool isDone(int32_t id) {
  const UiTutorialFlags* flags = UiTutorialFlags::instance();
  return flags != nullptr && flags->isDone(id);
}
inline void markDone(int32_t id) {
  if (UiTutorialFlags* flags = UiTutorialFlags::instance()) flags->markDone(id);
}
inline bool checkDriverUnlocked() {
  UiTutorialFlags* flags = UiTutorialFlags::instance();
  return flags != nullptr && flags->checkDriverUnlocked();
}
} // namespace UiTutorials
