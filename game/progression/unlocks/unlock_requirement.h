// Conditions an unlock entry needs to count: the race's track country or continent, the driver,
// the difficulty, a custom event, the race mode; or, per entrant, no damage dealt and the wheels
// kept off rough ground during the race. Goals carry them; a requirement answers per entrant.
#pragma once

#include "framework/message_system.h"
#include "progression/unlocks/entrant_unlock_counters.h"

#include <cstdint>
#include <memory>

class Entrant;

class UnlockRequirement {
public:
  enum Answer : int32_t { kFails = 0, kBroken = 1, kHolds = 2 };
  enum Kind : uint32_t { kCountry, kContinent, kDriver, kDifficulty, kNoDamageDealt, kStayOnTrack, kCustomEvent, kRaceMode, kKinds };

  explicit UnlockRequirement(uint32_t parameter) : value(parameter) {}
  virtual ~UnlockRequirement() = default;
  UnlockRequirement(const UnlockRequirement&) = delete;
  UnlockRequirement& operator=(const UnlockRequirement&) = delete;

  // The requirement of kind (0-7) with its flags in row; null for another kind.
  static std::unique_ptr<UnlockRequirement> create(uint32_t kind, uint32_t row, uint32_t value);
  // The current track's country and continent indices in "tracks.Countries" and
  // "tracks.Continents"; -1 when the track, its base or the name is not found.
  static int32_t currentCountryIndex();
  static int32_t currentContinentIndex();

  virtual void subscribe() {}
  virtual void unsubscribe() {}
  // Once per race, as its entry is activated for the race.
  virtual void refresh() {}
  virtual int32_t evaluate(Entrant* /*entrant*/) { return kHolds; }

  uint32_t value = 0;
};

// Decided once per race: holds is what refresh found.
class UnlockRaceRequirement : public UnlockRequirement {
public:
  UnlockRaceRequirement(uint32_t kind, uint32_t parameter) : UnlockRequirement(parameter), m_kind(kind) {}
  void refresh() override;
  int32_t evaluate(Entrant*) override { return holds != 0 ? kHolds : kFails; }
  uint8_t holds = 0;

private:
  uint32_t m_kind;
};

// Decided per entrant: bit 0 of the entrant's slot is its flag.
class UnlockEntrantRequirement : public UnlockRequirement {
public:
  UnlockEntrantRequirement(uint32_t kind, uint32_t row, uint32_t parameter);
  ~UnlockEntrantRequirement() override;
  void subscribe() override;
  void unsubscribe() override;
  void refresh() override;
  int32_t evaluate(Entrant* entrant) override;
  bool flagOf(const Entrant* entrant) const;

  CounterSlotRef slot;

private:
  void onEvent(MessageRecord* record);
  const char* eventName() const;

  uint32_t m_kind;
  MessageDelegate m_delegate;
};

// The kinds by name.
#define UNLOCK_RACE_REQUIREMENT(Name, Kind)                                                                 \
  class Name : public UnlockRaceRequirement {                                                               \
  public:                                                                                                   \
    explicit Name(uint32_t parameter) : UnlockRaceRequirement(Kind, parameter) {}                           \
  };
#define UNLOCK_ENTRANT_REQUIREMENT(Name, Kind)                                                              \
  class Name : public UnlockEntrantRequirement {                                                            \
  public:                                                                                                   \
    Name(uint32_t row, uint32_t parameter) : UnlockEntrantRequirement(Kind, row, parameter) {}             \
  };
UNLOCK_RACE_REQUIREMENT(UnlockRequirementCountry, kCountry)
UNLOCK_RACE_REQUIREMENT(UnlockRequirementContinent, kContinent)
UNLOCK_ENTRANT_REQUIREMENT(UnlockRequirementDriver, kDriver)
UNLOCK_RACE_REQUIREMENT(UnlockRequirementDifficulty, kDifficulty)
UNLOCK_ENTRANT_REQUIREMENT(UnlockRequirementNoDamageDealt, kNoDamageDealt)
UNLOCK_ENTRANT_REQUIREMENT(UnlockRequirementStayOnTrack, kStayOnTrack)
UNLOCK_RACE_REQUIREMENT(UnlockRequirementCustomEvent, kCustomEvent)
UNLOCK_RACE_REQUIREMENT(UnlockRequirementRaceMode, kRaceMode)
#undef UNLOCK_RACE_REQUIREMENT
#undef UNLOCK_ENTRANT_REQUIREMENT
