// What device input asks of the players, the UI, the HUD and the menu pages: the lead player
// and its options, its control scheme, the second display, the current page and the HUD's
// button states. Recording stand-ins answer until those systems land; tests set them.
#pragma once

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

  struct LeadPlayer {
    int32_t controlType = kTouchAnalogue;             // "GameControlType"
    int32_t secondDisplayControlType = kTouchDigital; // "GameControlTypeNto"
    // "ControlTouchStaticFlip", "ControTiltFlip", "ControlTouchFlip", "ControlDigitalFlip".
    uint8_t flip[4] = {};
    float tiltSensitivity = 0.5f;  // "ControlTiltSensitivity", 0 to 1
  };

  // The pad whose current record decides the pad schemes (the device system's pad handler).
  void setGamePad(const GamePadState* current) { m_pad = current; }

  // Null when there is no lead player.
  const LeadPlayer* getLeadPlayer() const { return m_hasLeadPlayer ? &m_leadPlayer : nullptr; }
  // 4 while the pad is connected (5 extended); else with a second display 1 for a stored
  // second-display type 1, 3 otherwise; else the stored type. -1 without a lead player.
  int32_t getControlScheme() const;
  // A lead player whose scheme is 4 or 5.
  bool isLeadPlayerUsingGamePad() const;
  bool isSecondDisplayConnected() const { return m_secondDisplay; }
  int32_t getCurrentPageIndex() const { return m_pageIndex; }
  bool isBoostControlShown() const { return m_boostShown; }
  bool isPowerupControlShown() const { return m_powerupShown; }
  // "UI.DisablePause".
  bool isPauseDisabled() const { return m_pauseDisabled; }

  // The stand-ins' state. Until the front end lands the race HUD counts as showing, with both
  // buttons fully shown, and there is no lead player.
  void setLeadPlayer(const LeadPlayer* player);
  LeadPlayer* editLeadPlayer() { return m_hasLeadPlayer ? &m_leadPlayer : nullptr; }
  void setSecondDisplayConnected(bool connected) { m_secondDisplay = connected; }
  void setCurrentPageIndex(int32_t index) { m_pageIndex = index; }
  void setBoostControlShown(bool shown) { m_boostShown = shown; }
  void setPowerupControlShown(bool shown) { m_powerupShown = shown; }
  void setPauseDisabled(bool disabled) { m_pauseDisabled = disabled; }

private:
  const GamePadState* m_pad = nullptr;
  bool m_hasLeadPlayer = false;
  LeadPlayer m_leadPlayer;
  bool m_secondDisplay = false;
  int32_t m_pageIndex = kRaceHudPage;
  bool m_boostShown = true;
  bool m_powerupShown = true;
  bool m_pauseDisabled = false;
};
