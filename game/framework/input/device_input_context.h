// What device input asks of the players, the UI, the HUD and the menu pages: the lead player
// and its options, its control scheme, the second display, the current page and the HUD's
// button states. The players system hands over the lead player; the UI's and HUD's answers are
// recording stand-ins until those systems land; tests set them.
#pragma once

#include "framework/profile/profile_section.h"

#include <cstdint>

struct GamePadState;

class DeviceInputContext {
public:
  // Control schemes, as the player's options and the pads give them.
  static constexpr int32_t kTouchAnalogue = 0;
  static constexpr int32_t kTilt = 1;
  static constexpr int32_t kFloatingStick = 2;
  static constexpr int32_t kTouchDigital = 3;
  static constexpr int32_t kGamePad = 4;
  static constexpr int32_t kExtendedGamePad = 5;
  // The menu pages on which the touch controls are live.
  static constexpr int32_t kRaceHudPage = 4;         // "mp_game"
  static constexpr int32_t kIngameTutorialPage = 23; // "mp_ingame_tutorial"

  // The lead player's options (the "GameOptions" section of its profile).
  using LeadPlayer = ProfileGameOptions;

  // The pad whose current record decides the pad schemes (the device system's pad handler).
  void setGamePad(const GamePadState* current) { m_pad = current; }

  // Null when there is no lead player.
  const LeadPlayer* getLeadPlayer() const { return m_leadPlayer; }
  // 4 while the pad is connected (5 extended); else with a second display 1 for a stored
  // second-display type 1, 3 otherwise; else the stored type. -1 without a lead player.
  int32_t getControlScheme() const;
  // The same for any player's options.
  int32_t schemeFor(const LeadPlayer& options) const;
  // A lead player whose scheme is 4 or 5.
  bool isLeadPlayerUsingGamePad() const;
  bool isSecondDisplayConnected() const { return m_secondDisplay; }
  int32_t getCurrentPageIndex() const { return m_pageIndex; }
  bool isBoostControlShown() const { return m_boostShown; }
  bool isPowerupControlShown() const { return m_powerupShown; }
  // "UI.DisablePause".
  bool isPauseDisabled() const { return m_pauseDisabled; }

  // The players system hands over the lead player's options (kept, not copied: changes to the
  // options apply at once); null when there is no lead player.
  void setLeadPlayer(const LeadPlayer* player) { m_leadPlayer = player; }
  // The stand-ins' state. The device system gives the menu history's current page each frame
  // while the race page is in it, else the race page; both buttons count as fully shown.
  void setSecondDisplayConnected(bool connected) { m_secondDisplay = connected; }
  void setCurrentPageIndex(int32_t index) { m_pageIndex = index; }
  void setBoostControlShown(bool shown) { m_boostShown = shown; }
  void setPowerupControlShown(bool shown) { m_powerupShown = shown; }
  void setPauseDisabled(bool disabled) { m_pauseDisabled = disabled; }

private:
  const GamePadState* m_pad = nullptr;
  const LeadPlayer* m_leadPlayer = nullptr;
  bool m_secondDisplay = false;
  int32_t m_pageIndex = kRaceHudPage;
  bool m_boostShown = true;
  bool m_powerupShown = true;
  bool m_pauseDisabled = false;
};
