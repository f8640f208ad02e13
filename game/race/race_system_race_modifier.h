// The race modifiers that act during the race: Mirror Mode (the mirrored view), Punch Drunk (the
// leader drives impaired), Monsoon (wet weather all race long) and Rush Hour (random horns).
#pragma once

#include "framework/game_services.h"
#include "framework/game_stand_in_systems.h"

class EnvironmentSystem;
class KtIAllocPool;
class Kart;

class RaceSystemRaceModifier : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr float kNever = 1e38f;  // a Rush Hour timer that never runs out

  RaceSystemRaceModifier();
  ~RaceSystemRaceModifier() override;
  // The maker the program installs for GameModule's "RaceSystemRaceModifier".
  static GameSubsystem* make(KtIAllocPool* heap);
  static RaceSystemRaceModifier* get();

  // Binds the modifier flags to the race settings' rules and finds the environment.
  [[nodiscard]] KtErrorCode initialise() override;
  // Reads the seven game values (a missing one reads as 0).
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // Hears the race flow and "ResultsClosed"; the environment takes the Mirror Mode flag.
  void onRaceActivate() override;
  // The mirrored view ends, nothing is heard any more, and the modifiers reset.
  void onRaceDeactivate() override;

  void onRaceStart(MessageRecord* record);
  void onRaceFinished(MessageRecord* record);
  // Restart, quit, results closed: the punch-drunk flags and the monsoon end.
  void reset();
  bool isSet(uint32_t modifier) const { return modifierFlags != nullptr && modifier < 7 && modifierFlags[modifier] != 0; }

  const uint8_t* modifierFlags = nullptr;     // the seven modifier bytes of the race's rules
  EnvironmentSystem* environment = nullptr;  // the race's, whose weather and view it switches
  Kart* punchDrunkTarget = nullptr;
  float punchDrunkTimer = 0.0f;
  float rushHourTimer = kNever;
  uint8_t wetWeatherStarted = 0;

  float punchDrunkCooldown = 0.0f;
  float punchDrunkAiSpeed = 0.0f;
  float rushHourInitial = 0.0f;
  float rushHourMin = 0.0f;
  float rushHourMax = 0.0f;
  float monsoonSlowDown = 0.0f;
  float monsoonDisabledTime = 0.0f;

private:
  void onRaceOther(MessageRecord* record) { (void)record; }
  void onRaceReset(MessageRecord* record) {
    (void)record;
    reset();
  }
  void subscribe(bool on);
  void clearTimers();
  void updatePunchDrunk(float dt);
  void updateRushHour(float dt);
  void updateMonsoon();
  static void setPunchDrunk(Kart& kart, uint8_t on);
  static void postWeather(const char* name);

  MessageDelegate m_start{MessageDelegate::Callback::fromMember(this, &RaceSystemRaceModifier::onRaceStart)};
  MessageDelegate m_enter{MessageDelegate::Callback::fromMember(this, &RaceSystemRaceModifier::onRaceOther)};
  MessageDelegate m_restart{MessageDelegate::Callback::fromMember(this, &RaceSystemRaceModifier::onRaceReset)};
  MessageDelegate m_finished{MessageDelegate::Callback::fromMember(this, &RaceSystemRaceModifier::onRaceFinished)};
  MessageDelegate m_quit{MessageDelegate::Callback::fromMember(this, &RaceSystemRaceModifier::onRaceReset)};
  UiEvents::Handler m_resultsClosed = UiEvents::Handler::fromMember(this, &RaceSystemRaceModifier::reset);
  bool m_resultsHeard = false;
};
