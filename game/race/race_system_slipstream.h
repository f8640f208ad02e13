// The slipstream race system: which kart drives in which other's slipstream, the warm-up and
// cool-down of each kart's effect, and the "SLIPSTREAMING" message that tells the others.
#pragma once

#include "base/math/kt_vector4.h"
#include "framework/game_stand_in_systems.h"
#include "framework/message_system.h"

#include <cstdint>

class KtIAllocPool;
class Kart;

// One kart's slipstream bookkeeping: bit j of a mask names kart j as the kart ahead.
struct SlipstreamKartRecord {
  uint32_t state = 0;  // 1 while slipstreamMask is not 0
  uint32_t slipstreamMask = 0;  // kart j's zone holds this kart and both are fast enough
  uint32_t zoneMask = 0;        // kart j's zone holds this kart, speed not considered
  uint32_t previousZoneMask = 0;
  uint32_t previousSlipstreamMask = 0;
  float timer = 0.0f;  // pending warm-up or cool-down; 0 when nothing is pending
  uint8_t soundPlaying = 0;
};

// "SLIPSTREAMING": a kart's masks changed or its effect switched.
struct SlipstreamingMessage {
  MessageRecord header;
  uint32_t zoneMask = 0;
  uint32_t slipstreamMask = 0;
  uint8_t settled = 0;            // 1 when no warm-up or cool-down is pending after this frame
  uint8_t kartSlipstreaming = 0;  // the kart's effect after this frame
  Kart* kart = nullptr;
};

// Decides every frame which karts drive in which others' slipstream (a cone behind each kart),
// switches each kart's effect on after a warm-up and off after a cool-down, posts every change
// as "SLIPSTREAMING" and runs the slipstream sound per kart.
class RaceSystemSlipstream : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr int32_t kMaxKarts = 12;
  RaceSystemSlipstream();
  ~RaceSystemSlipstream() override;
  // The process's slipstream race system, null when none exists.
  static RaceSystemSlipstream* get();
  // The maker the program installs for GameModule's "RaceSystemSlipstream"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // Tells the kart when its slipstream state differs from on; nothing for a null kart.
  static void setInSlipstream(Kart* kart, bool on);

  [[nodiscard]] KtErrorCode initialise() override;
  // Reads the seven game values (a missing one reads as 0).
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  void onRaceActivate() override { subscribe(true); }
  void onRaceDeactivate() override { subscribe(false); }
  // "RACE_FLOW_START" and "RACE_FLOW_RESTART" (the restart stops the running sounds and clears).
  void onRaceStart(MessageRecord* record);
  void onRaceRestart(MessageRecord* record);
  const SlipstreamKartRecord& record(int32_t index) const { return kartRecords[index]; }

  float initialDisabledTime = 0.0f;
  float minimumVelocity = 0.0f;
  float zoneRadius = 0.0f;
  float zoneAngle = 0.0f;  // full opening angle of the cone, degrees
  float coneOriginOffset = 0.0f;  // the cone's apex ahead of the leading kart
  float warmUpTime = 0.0f;
  float coolDownTime = 0.0f;
  float disabledTimer = 0.0f;

private:
  void onRaceOther(MessageRecord* record) { (void)record; }
  void subscribe(bool on);
  // Which kart lies in which kart's zone this frame (positions gathered per kart index).
  void measureZones(int32_t count);
  void stepKart(int32_t index, Kart* kart, float dt);
  static void postSound(Kart& kart, bool on);

  SlipstreamKartRecord kartRecords[kMaxKarts];
  MessageDelegate m_start{MessageDelegate::Callback::fromMember(this, &RaceSystemSlipstream::onRaceStart)};
  MessageDelegate m_restart{MessageDelegate::Callback::fromMember(this, &RaceSystemSlipstream::onRaceRestart)};
  MessageDelegate m_finished{MessageDelegate::Callback::fromMember(this, &RaceSystemSlipstream::onRaceOther)};
  MessageDelegate m_quit{MessageDelegate::Callback::fromMember(this, &RaceSystemSlipstream::onRaceOther)};
  // This frame's gathered karts, by kart index.
  KtVector4 m_position[kMaxKarts];
  KtVector4 m_direction[kMaxKarts];
  float m_speed[kMaxKarts] = {};
};
