// The 26 play modifiers: most set a flag of the entrant's play-modifier data or move one of its
// numbers by a game value; three act every frame (balloons dropped at speed, neighbours pushed
// away, a flinch at horns).
#pragma once

#include "framework/message_system.h"
#include "progression/entrants/play_modifier_set.h"

#include <cstdint>

class KtIAllocPool;
class Kart;
class NetworkMessageRouter;
struct GameValueControlCurve;
struct NetworkMessage;

// Flags set, kinds moved by a game value (or a constant), and kinds reset on removal.
class PlayModifierRule : public PlayModifier {
public:
  enum Op : uint8_t { kNone, kAdd, kMultiply };
  struct Row {
    const char* name;
    uint32_t category;
    int8_t flag;        // set on apply, reset on remove; -1 none
    int8_t kind;        // moved on apply, reset on remove; -1 none
    Op op;
    const char* value;  // under "play_modifiers.modifiers."; null: the constant
    float constant;
    int8_t resetOnly;   // reset on remove with nothing applied; -1 none
  };
  explicit PlayModifierRule(const Row& row) : m_row(row) { setName(row.name), category = row.category; }
  void loadValues() override;
  void apply(PlayModifierData& data) override;
  void remove(PlayModifierData& data) override;

private:
  Row m_row;
  const GameValueEntry* m_value = nullptr;
};

// While the kart runs at the minimum speed, a timer per kart fills up to the time limit; at the
// limit a balloon is launched at the balloon chance and the timer starts again.
class ClowningAround : public PlayModifier {
public:
  static constexpr uint32_t kKarts = 12;
  ClowningAround() { setName("ClowningAround"); }
  void loadValues() override;
  void updateEntrant(Entrant& entrant, float dt) override;
  void apply(PlayModifierData&) override {
    for (float& t : timers) t = 0.0f;
  }
  // One kart's frame: true when a balloon is launched (the timer reached the limit and the draw
  // from the system's generator came within the chance).
  bool step(uint32_t kartIndex, float speed, float movement, float dt);
  float timers[kKarts] = {};
  uint32_t launches = 0;
  // The game values, read by loadValues (0 when missing).
  float minimumSpeed = 0.0f;
  float chance = 0.0f;
  float timeLimit = 0.0f;
};

// Karts within the minimum distance of the fan car are pushed away by the curve's share of the
// maximum force.
class FanCar : public PlayModifier {
public:
  FanCar() { setName("FanCar"); }
  void loadValues() override;
  void updateEntrant(Entrant& entrant, float dt) override;
  // The force at a distance (0 beyond the minimum distance).
  float forceAt(float distance) const;
  float minimumDistance = 0.0f;
  const GameValueControlCurve* curve = nullptr;  // "repell_force", sampled by distance over the minimum
  float maxForce = 0.0f;
};

// A horn near the kart scares it (a collision hit), then it ignores horns for its cooldown.
class ScaredyCat : public PlayModifier {
public:
  static constexpr uint32_t kKarts = 12;
  ScaredyCat();
  ~ScaredyCat() override;
  void loadValues() override;
  void apply(PlayModifierData& data) override;
  void remove(PlayModifierData& data) override;
  void update(float dt) override;
  // The scare reached the kart: "COLLISIONHIT" for it, and its cooldown starts.
  void onScared(Kart& kart);
  // Message 81 received: the scare of the kart it names (nothing for an index that names none).
  void onScareMessage(const NetworkMessage& message);
  float cooldowns[kKarts] = {};
  uint32_t uses = 0;
  uint32_t scares = 0;

  float minimumDistance = 0.0f;
  float cooldownTime = 0.0f;

private:
  void onHonk(MessageRecord* record);
  // Horns and scares are heard while an entrant has the modifier.
  void listen(bool on);
  MessageDelegate m_honk;
  NetworkMessageRouter* m_scareRouter = nullptr;  // where the scare's receiver is registered
};

namespace PlayModifiers {
constexpr uint32_t kCount = 26;
// The modifiers in their order, made in pool; false (those made freed, out cleared) without memory.
bool makeAll(KtIAllocPool* pool, PlayModifier* (&out)[kCount]);
void destroyAll(KtIAllocPool* pool, PlayModifier* (&modifiers)[kCount]);
// "play_modifiers.modifiers.<path>" as a number, 0 when missing.
float readValue(const GameValueEntry* entry);
} // namespace PlayModifiers
