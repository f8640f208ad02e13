// When a race mode's race is over: player end conditions judge one entrant (running, out of the
// race, complete), race end conditions the whole race. The race manager owns one of each, lists
// the ones the race mode chooses, and evaluates them every frame on the authority.
#pragma once

#include "framework/message_system.h"
#include "progression/event/race_driver_finished_event.h"

#include <cstdint>

class Entrant;
struct RaceRules;

// What the race end conditions read of the race manager each frame.
struct RaceEndContext {
  float raceTime = 0.0f;
  bool tutorialRunning = false;  // the first event's guided race holds the end back
  bool gameHost = false;         // in a session, this device is the game host
  uint32_t teamKind = 0;         // 0 no teams
};

class IPlayerEndCondition {
public:
  enum Result : int32_t { kRunning = 0, kDeactivated = 2, kComplete = 3 };
  virtual ~IPlayerEndCondition() = default;
  virtual int32_t evaluate(const Entrant& entrant, const RaceRules& rules, const RaceEndContext& context) = 0;
  virtual void reset() {}
  virtual void clear() {}
  virtual const char* getType() const = 0;
};

class IRaceEndCondition {
public:
  virtual ~IRaceEndCondition() = default;
  virtual void onRaceInitialise() {}
  virtual void onRaceUninitialise() {}
  // Bit 0: the race is over.
  virtual uint32_t evaluate(const RaceEndContext& context) = 0;
  virtual void reset() {}
  virtual void clear() {}
  virtual const char* getType() const = 0;
};

class PlayerEndConditionDeactivated : public IPlayerEndCondition {
public:
  int32_t evaluate(const Entrant& entrant, const RaceRules& rules, const RaceEndContext& context) override;
  const char* getType() const override { return "deactivated"; }
};

class PlayerEndConditionLapsComplete : public IPlayerEndCondition {
public:
  int32_t evaluate(const Entrant& entrant, const RaceRules& rules, const RaceEndContext& context) override;
  const char* getType() const override { return "lapscomplete"; }
};

class PlayerEndConditionScoreLimit : public IPlayerEndCondition {
public:
  int32_t evaluate(const Entrant& entrant, const RaceRules& rules, const RaceEndContext& context) override;
  const char* getType() const override { return "scorelimit"; }
};

// Over once per setting of the debug value "race_debug.forceFinish" (reading it clears it).
class RaceEndConditionForceFinish : public IRaceEndCondition {
public:
  uint32_t evaluate(const RaceEndContext& context) override;
  const char* getType() const override { return "forcefinish"; }
};

class RaceEndConditionAllPlayersFinished : public IRaceEndCondition {
public:
  uint32_t evaluate(const RaceEndContext& context) override;
  const char* getType() const override { return "playersfinished"; }
};

class RaceEndConditionOnePlayerFinished : public IRaceEndCondition {
public:
  uint32_t evaluate(const RaceEndContext& context) override;
  const char* getType() const override { return "playersfinished"; }
};

// Once the first human finished, the rest have autoFinishTime seconds; on the host the race
// also ends as soon as every human still racing is idle.
class RaceEndConditionOutOfTime : public IRaceEndCondition {
public:
  ~RaceEndConditionOutOfTime() override { onRaceUninitialise(); }
  void onRaceInitialise() override;
  void onRaceUninitialise() override;
  uint32_t evaluate(const RaceEndContext& context) override;
  void reset() override { armed = 0, deadline = 0.0f; }
  void clear() override { reset(), autoFinishTime = 0.0f; }
  const char* getType() const override { return "outoftime"; }

  float autoFinishTime = 0.0f;
  uint8_t armed = 0;
  float deadline = 0.0f;
  const float* raceTime = nullptr;  // the race manager's race time, read when a driver finishes

private:
  void onDriverFinished(MessageRecord* record);
  MessageDelegate m_finished{MessageDelegate::Callback::fromMember(this, &RaceEndConditionOutOfTime::onDriverFinished)};
};

class RaceEndConditionLastManStanding : public IRaceEndCondition {
public:
  uint32_t evaluate(const RaceEndContext& context) override;
  const char* getType() const override { return "lastmanstanding"; }
};

class RaceEndConditionTimeLimit : public IRaceEndCondition {
public:
  uint32_t evaluate(const RaceEndContext& context) override { return timeLimit <= context.raceTime ? 1 : 0; }
  const char* getType() const override { return "timeLimit"; }
  float timeLimit = 0.0f;
};
