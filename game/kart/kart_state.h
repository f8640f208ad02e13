// The four timed conditions perks and power-ups put a kart in (bad fuel, dazed, invulnerable,
// ghosted): each raised by an entrant's writable perk flag, reported back through a readable
// flag, perk events and sounds, and timed on the real-time clock so a pause does not stop it.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class Entrant;
class Kart;
class KtIAllocPool;
struct GameValueEntry;

class KartState {
public:
  enum Kind : int32_t { kBadFuel = 0, kDazed = 1, kInvulnerability = 2, kGhosted = 3, kKinds = 4 };

  explicit KartState(int32_t stateKind) : kind(stateKind) {}
  virtual ~KartState() = default;
  KartState(const KartState&) = delete;
  KartState& operator=(const KartState&) = delete;

  virtual void onBegin();
  virtual void onEnd();
  virtual void update(float dt) = 0;
  // Ends a requested state with onEnd, then back to idle.
  virtual void reset();
  // Takes the fields of the state's "50cc_" instance from the process's game values.
  virtual void loadValues() = 0;

  // A change against active stamps the start time.
  void setRequested(bool value);
  // Begin, update and end as requested; active follows requested.
  void step(float dt);

  int32_t kind;
  bool requested = false;
  bool active = false;
  float startTime = 0.0f;  // real time
  Kart* kart = nullptr;

protected:
  struct Cue {
    int32_t readableFlag;
    int32_t beginEvent, endEvent;
  };
  // Readable flag, perk event and sounds (409: none) of a begin or an end.
  void announce(bool begin, int32_t soundA, int32_t soundB, int32_t soundC = 409);
  Entrant* entrant() const;
  // A field read at use; an absent multiplier reads 1 (logged once) so the kart is not stopped.
  float multiplier(const GameValueEntry* entry, const char* name) const;
  static float now();

  Cue m_cue{};
  bool m_absentLogged = false;
};

class KartStateBadFuel : public KartState {
public:
  KartStateBadFuel();
  void onBegin() override;
  void onEnd() override;
  void update(float dt) override;
  void loadValues() override;

  float endTime = 1e38f;
  float respiteEndTime = 1e38f;
  float coughEndTime = 1e38f;
  bool coughing = false;

private:
  float randomBetween(int32_t minField, int32_t maxField) const;
  enum Field { kCoughMin, kCoughMax, kRespiteMin, kRespiteMax, kTotalMin, kTotalMax, kMaxSpeed, kFields };
  const GameValueEntry* m_fields[kFields] = {};
};

class KartStateDazed : public KartState {
public:
  KartStateDazed();
  void onBegin() override;
  void onEnd() override;
  void update(float dt) override;
  void loadValues() override;

private:
  const GameValueEntry* m_maxDuration = nullptr;
  const GameValueEntry* m_aiMaxSpeed = nullptr;
};

// A state whose only value is its "maxStateDuration".
class KartStateWithDuration : public KartState {
public:
  KartStateWithDuration(int32_t stateKind, const char* name, const char* type, const char* instance)
      : KartState(stateKind), m_name(name), m_type(type), m_instance(instance) {}
  void loadValues() override;

protected:
  const char* m_name;
  const char* m_type;
  const char* m_instance;
  const GameValueEntry* m_maxDuration = nullptr;
};

class KartStateInvulnerability : public KartStateWithDuration {
public:
  KartStateInvulnerability();
  void onBegin() override;
  void onEnd() override;
  void update(float) override {}  // its length is the flag's; the duration is not applied
};

class KartStateGhosted : public KartStateWithDuration {
public:
  KartStateGhosted();
  void onBegin() override;
  void onEnd() override;
  void update(float dt) override;
};

class KartStateSet {
public:
  // The four states from pool, each loaded, reset and owned by kart; 12 when the pool refuses
  // (nothing is kept).
  [[nodiscard]] KtErrorCode create(KtIAllocPool* pool, Kart* owner);
  // Requests from the entrant's writable perk flags (10, 9, 8, 7), then kinds 0 to 3 step.
  void update(float dt);
  void reset();
  void destroy();
  bool isActive(int32_t kind) const;
  KartState* get(int32_t kind) const { return kind >= 0 && kind < KartState::kKinds ? states[kind] : nullptr; }

  KartState* states[KartState::kKinds] = {};
  Kart* kart = nullptr;
  KtIAllocPool* pool = nullptr;
};

// The speed floor rule: a multiplier of 1 or more multiplies the top speed; one below 1 acts
// only when it is below the frame's floor, so only the strongest slow-down of a frame acts.
// multipliers: the handling's per-frame multipliers (floor first, then top speed).
void kartApplySpeedFloor(float* multipliers, float m);
