// Whether the race counts kart damage, as the karts read it: the damage race system implements
// it, so a kart asks without knowing the race.
#pragma once

class RaceDamageState {
public:
  // The newest state made and not yet destroyed; null while none exists (damage never counts).
  static const RaceDamageState* get();

  // True while the race that runs damage is on.
  virtual bool damageActive() const = 0;

protected:
  RaceDamageState();
  ~RaceDamageState();
  RaceDamageState(const RaceDamageState&) = delete;
  RaceDamageState& operator=(const RaceDamageState&) = delete;
};
