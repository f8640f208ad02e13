// Which message the stands' crowd displays show: race events raise candidate messages, the one
// of highest priority wins and at the next frame its game-value parameters, randomised per
// crowd within their ranges, go to every crowd. National colours repeat on a timer, seasonal
// greetings follow the calendar, and a free crowd shows an idle animation.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/time/kt_random.h"
#include "framework/game_subsystem.h"
#include "framework/message_system.h"

#include <cstdint>

class CrowdComponent;
class GameValueDatabase;

// "ELIMINATIONSTARTED": the seconds until the next elimination.
struct CrowdEliminationStartedEvent {
  MessageRecord header;
  float countdown = 0.0f;
};
// "TIMETRIALLAP": set when the lap is a record.
struct CrowdTimeTrialLapEvent {
  MessageRecord header;
  uint32_t record = 0;
};

class CrowdSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr int32_t kKinds = 59;
  static constexpr int32_t kNone = 59;
  static constexpr int32_t kCountdown = 0, kStartRace = 1, kHalloween = 2, kChristmas = 3, kValentine = 4,
                           kChineseNewYear = 5, kOver = 6, kElimination = 7, kPole = 8, kLapRecord = 17,
                           kTrackSpecific = 19, kIdle = 39;
  static constexpr uint32_t kSlots = 13;
  // The race's own facts that decide the pole and lap-record messages; the race area sets them.
  struct RaceFacts {
    bool raceManager = false;
    float raceTime = 0.0f;
    bool polePositionMode = false;
    bool timeTrialMode = false;
  };
  struct Slot {
    int32_t kind = kNone;
    int32_t priority = -1;
    float lifetime = 0.0f;
  };

  static GameSubsystem* make(KtIAllocPool* heap);
  CrowdSystem();
  ~CrowdSystem() override;
  static const char* kindName(int32_t kind);

  KtErrorCode initialise() override;
  void activate() override;
  KtErrorCode update(float dt) override;

  // The kind's parameters on that crowd only (nothing for a kind without an instance).
  void showMessageOnCrowd(CrowdComponent* crowd, int32_t kind);
  // An idle animation on that crowd: "Idle" or one of "Idle 02".."Idle 20".
  void showIdleMessage(CrowdComponent* crowd);
  // The crowd components' calls: a crowd event's message, a crowd with nothing to play.
  void triggerMessage(CrowdComponent* component, int32_t message) { showMessageOnCrowd(component, message); }
  void onComponentFree(CrowdComponent* component) { showIdleMessage(component); }

  // Raises kind k (0-58) as the pending message unless one of higher priority waits.
  void raise(int32_t kind);
  // The race initialisation with this crowd list (the environment's, kept by reference).
  void initialiseRace(const KtVector<CrowdComponent*>* crowds, const char* trackCountry);
  void refreshCrowds();
  // A fixed calendar time for the seasonal checks (tests); 0 reads the clock.
  void setCalendarTime(int32_t seconds) { m_calendarTime = seconds; }
  RaceFacts& raceFacts() { return m_facts; }
  const Slot& pending() const { return m_slots[0]; }
  // The message of racer slot 0-11 (the slots after the pending one); none past them.
  const Slot& racerMessage(int32_t racerSlot) const {
    static const Slot kEmpty;
    return racerSlot >= 0 && racerSlot + 1 < static_cast<int32_t>(kSlots) ? m_slots[racerSlot + 1] : kEmpty;
  }
  int32_t seasonMessage() const { return m_seasonMessage; }
  int32_t countryIndex() const { return m_countryIndex; }
  const char* chineseNewYearInstance() const { return m_chineseNewYear; }
  uint32_t seasonalChecks() const { return m_seasonalChecks; }

private:
  struct DateRange {
    int32_t startMonth = 0, startDay = 0, endMonth = 0, endDay = 0;
    bool contains(int32_t month, int32_t day) const;
  };
  bool raceRunning() const;
  int32_t instanceOf(int32_t kind);
  bool buildRequest(int32_t kind, int32_t* force, struct CrowdPlayRequest* out);
  void showOnAll(int32_t kind, bool national);
  DateRange readRange(const char* instance) const;
  void seasonalStep(float t);
  void subscribeAll();
  void onLights(MessageRecord* record);
  void onBegin(MessageRecord* record);
  void onStart(MessageRecord* record);
  void onRestart(MessageRecord* record);
  void onDriverFinished(MessageRecord* record);
  void onPositionChanged(MessageRecord* record);
  void onTimeTrialLap(MessageRecord* record);
  void onEliminationStarted(MessageRecord* record);
  void onRaceInitialise(MessageRecord* record);
  void onRaceUninitialise(MessageRecord* record);

  MessageDelegate m_delegates[10];
  Slot m_slots[kSlots];
  const KtVector<CrowdComponent*>* m_crowds = nullptr;
  float m_countryTimer = 0.0f;
  int32_t m_countryIndex = -1;
  float m_seasonTimer = 0.0f;
  int32_t m_seasonMessage = -1;
  float m_teamTimer = 0.0f, m_creditsTimer = 0.0f;
  int32_t m_teamIndex = -1, m_creditsIndex = -1;
  bool m_raceOverShown = false;
  float m_eliminationTimer = 0.0f;
  DateRange m_christmas, m_halloween, m_valentine, m_newYear;
  char m_chineseNewYear[32] = "chinesenewyear_default";
  int32_t m_instances[kKinds];
  int32_t m_today[2] = {};  // day, month
  int32_t m_year = 1970;
  int32_t m_calendarTime = 0;
  uint32_t m_seasonalChecks = 0;
  RaceFacts m_facts;
  KtRandom m_random{105};
};
