// The slipstream race system: cones behind the karts, the warm-up and cool-down per kart, the
// "SLIPSTREAMING" posts and the slipstream sound.
#include "race/race_system_slipstream.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/message_subscriptions.h"
#include "kart/kart.h"
#include "kart/kart_parameter_table.h"
#include "kart/kart_system.h"

#include <cmath>

// Finds which karts drive in another kart's wake and switches their slipstream state after a
// delay. Each update first stores position, speed and direction for all karts, then rebuilds the
// bit masks in measureZones, and last lets stepKart run each kart's timer, flag, message and
// sound. The records carry masks and timers from one frame to the next, and their index is the
// kart's index. A race start or restart holds all of this back for initialDisabledTime.
KT_DEFINE_TYPE(RaceSystemSlipstream, "SlipstreamSystem", &RaceGameSubsystem::s_typeInfo);

namespace {
RaceSystemSlipstream* g_slipstreamRace = nullptr;

struct SlipstreamVec {
  float x, y, z;
};

SlipstreamVec slipstreamSub(const SlipstreamVec& a, const SlipstreamVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float slipstreamDot(const SlipstreamVec& a, const SlipstreamVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The zero vector stays zero.
SlipstreamVec slipstreamNormalised(const SlipstreamVec& v) {
  const float length = std::sqrt(slipstreamDot(v, v));
  // Written as a negation so that a NaN length gives the zero vector as well.
  if (!(length > 0.0f)) return {0.0f, 0.0f, 0.0f};
  return {v.x / length, v.y / length, v.z / length};
}
SlipstreamVec slipstreamOf(const KtVector4& v) { return {v.x, v.y, v.z}; }
} // namespace

RaceSystemSlipstream::RaceSystemSlipstream() { g_slipstreamRace = this; }

RaceSystemSlipstream::~RaceSystemSlipstream() {
  subscribe(false);
  if (g_slipstreamRace == this) g_slipstreamRace = nullptr;
}

RaceSystemSlipstream* RaceSystemSlipstream::get() { return g_slipstreamRace; }

GameSubsystem* RaceSystemSlipstream::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemSlipstream>(heap); }

void RaceSystemSlipstream::setInSlipstream(Kart* kart, bool on) {
  // The setter is reached only on a real change, so callers may repeat the same state freely.
  if (kart != nullptr && (kart->isSlipstreaming() != 0) != on) kart->setSlipstreaming(on);
}

KtErrorCode RaceSystemSlipstream::initialise() {
  if (KtErrorCode code = RaceGameSubsystem::initialise()) return code;
  for (SlipstreamKartRecord& record : kartRecords) record = SlipstreamKartRecord{};
  return 0;
}

void RaceSystemSlipstream::activate() {
  initialDisabledTime = KartParameterTable::readNamed("slipstream.initialDisabledTime");
  minimumVelocity = KartParameterTable::readNamed("slipstream.minumumVelocity");
  zoneRadius = KartParameterTable::readNamed("slipstream.zoneRadius");
  zoneAngle = KartParameterTable::readNamed("slipstream.zoneAngle");
  coneOriginOffset = KartParameterTable::readNamed("slipstream.coneOriginOffset");
  warmUpTime = KartParameterTable::readNamed("slipstream.warmUpTime");
  coolDownTime = KartParameterTable::readNamed("slipstream.coolDownTime");
}

void RaceSystemSlipstream::subscribe(bool on) {
  const MessageSubscription kEvents[] = {
      {"RACE_FLOW_START", &m_start}, {"RACE_FLOW_RESTART", &m_restart}, {"RACE_FLOW_FINISHED", &m_finished}, {"RACE_FLOW_QUIT", &m_quit}};
  subscribeMessages(kEvents, 4, on, "RaceSystemSlipstream");
}

void RaceSystemSlipstream::onRaceStart(MessageRecord*) { disabledTimer = initialDisabledTime; }

void RaceSystemSlipstream::onRaceRestart(MessageRecord*) {
  disabledTimer = initialDisabledTime;
  KartSystem* karts = KartSystem::get();
  for (int32_t i = 0; i < kMaxKarts; ++i) {
    Kart* kart = karts != nullptr ? karts->getKart(i) : nullptr;
    // The sound has to be stopped before the record is cleared, because soundPlaying is the only
    // note that it is on.
    if (kartRecords[i].soundPlaying != 0 && kart != nullptr) postSound(*kart, false);
    kartRecords[i] = SlipstreamKartRecord{};  // the karts' own flags are their restart's business
  }
}

void RaceSystemSlipstream::postSound(Kart& kart, bool on) {
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (player == nullptr) return;
  constexpr int32_t kNone = 409;
  (void)player->postEvent(on ? 25 : 26, on ? 26 : kNone, kNone, kNone, 5, 1, 3, kart.getEntrant(), nullptr, 0, nullptr, 1);
}

void RaceSystemSlipstream::measureZones(int32_t count) {
  // zoneAngle is the full opening in degrees, and a dot product of unit vectors is compared with
  // the cosine of half of it: 60 degrees gives cos 30, about 0.866.
  const float cosHalf = std::cos(zoneAngle * 3.14159265f / 180.0f * 0.5f);
  for (int32_t i = 0; i < count; ++i) {
    const SlipstreamVec pi = slipstreamOf(m_position[i]), di = slipstreamOf(m_direction[i]);
    // Kart i is the follower and j the one ahead; bit j in record i means that i is in j's cone.
    // Both orders of a pair are tested.
    for (int32_t j = 0; j < count; ++j) {
      if (i == j) continue;
      const SlipstreamVec pj = slipstreamOf(m_position[j]), dj = slipstreamOf(m_direction[j]);
      const SlipstreamVec d = slipstreamSub(pj, pi);
      const float length = std::sqrt(slipstreamDot(d, d));
      if (!(length <= zoneRadius)) continue;  // NaN fails too
      // With a positive offset the cone's tip lies in front of kart j, so the cone already has
      // some width at the kart itself.
      const SlipstreamVec apex{pj.x + coneOriginOffset * dj.x, pj.y + coneOriginOffset * dj.y, pj.z + coneOriginOffset * dj.z};
      // Example: j at the origin drives along +z with an offset of 2, and i is at (1, 0, -6). The
      // way to the tip is (-1, 0, 8), its dot with j's direction is about 0.992, and that lies
      // inside a 60 degree cone.
      if (!(slipstreamDot(dj, slipstreamNormalised(slipstreamSub(apex, pi))) >= cosHalf)) continue;
      // Rules out a kart between j and the tip. At z = 1 in the same example the cone test passes,
      // but the way to j points backwards and gives -1.
      if (!(slipstreamDot(dj, slipstreamNormalised(d)) >= 0.0f)) continue;
      // Both must head roughly the same way. A standing kart has a zero direction, so it neither
      // gives nor receives a slipstream.
      if (!(slipstreamDot(di, dj) > 0.0f)) continue;
      kartRecords[i].zoneMask |= 1u << j;
      // The speed test applies only to this mask, so slipstreamMask is always a subset of
      // zoneMask: a slow kart can be in the zone without gaining from it.
      if (m_speed[i] >= minimumVelocity && m_speed[j] >= minimumVelocity) kartRecords[i].slipstreamMask |= 1u << j;
    }
  }
}

KtErrorCode RaceSystemSlipstream::update(float dt) {
  // Nothing is measured during the hold, including the frame in which the timer runs out.
  if (disabledTimer > 0.0f) {
    disabledTimer -= dt;
    return 0;
  }
  KartSystem* karts = KartSystem::get();
  if (karts == nullptr) return 0;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    const Kart& kart = *it.current;
    const int32_t i = kart.getIndex();
    // The index addresses fixed arrays, so a kart outside them takes no part.
    if (i < 0 || i >= kMaxKarts) continue;
    m_position[i] = kart.getPhysics().getTransform().col[3];
    // A remote kart's velocity comes from its newest network state, and its speed is that vector's
    // length.
    const KtVector4 velocity = kart.isLocal() ? kart.getHandling().velocity : kart.getNetSmoothing().getNewestVelocity();
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    // a kart simulated here is as fast as it drives forward: sliding or reversing does not count
    m_speed[i] = kart.isLocal() ? kart.getSpeed() : speed;
    m_direction[i] = speed > 0.0f ? KtVector4{velocity.x / speed, velocity.y / speed, velocity.z / speed, 0.0f} : KtVector4{};
  }
  int32_t count = karts->getKartCount();
  if (count <= 0) return 0;
  // Only slots 0 to count - 1 are compared below, so the karts' indices are expected to be dense
  // from 0.
  if (count > kMaxKarts) count = kMaxKarts;
  for (int32_t i = 0; i < count; ++i) {
    SlipstreamKartRecord& record = kartRecords[i];
    // The old masks are saved before clearing, because measureZones only sets bits and stepKart
    // compares old with new.
    record.previousZoneMask = record.zoneMask;
    record.previousSlipstreamMask = record.slipstreamMask;
    record.zoneMask = record.slipstreamMask = 0;
  }
  // All masks are complete before the first kart is stepped.
  measureZones(count);
  for (int32_t i = 0; i < count; ++i) stepKart(i, karts->getKart(i), dt);
  return 0;
}

void RaceSystemSlipstream::stepKart(int32_t index, Kart* kart, float dt) {
  SlipstreamKartRecord& record = kartRecords[index];
  bool changed = record.zoneMask != record.previousZoneMask || record.slipstreamMask != record.previousSlipstreamMask;
  const uint32_t newState = record.slipstreamMask != 0 ? 1u : 0u;
  bool expired = false;
  // Each change between slipstream and none restarts the timer with the delay for the new
  // direction. With a warm-up of 1 s and a cool-down of 0.5 s, a kart that leaves after 0.4 s
  // never gets the effect: the timer starts again at 0.5 and expires with an empty mask.
  if (newState != record.state) {
    record.state = newState;
    record.timer = newState != 0 ? warmUpTime : coolDownTime;
    changed = true;
    // a delay that is not positive applies at once
    if (!(record.timer > 0.0f)) {
      record.timer = 0.0f;
      expired = true;
    }
  }
  // Stays 1 unless a delay is still running after this frame, which tells listeners whether the
  // masks and the kart's flag have come to agree.
  uint8_t settled = 1;
  if (record.timer > 0.0f) {
    record.timer -= dt;
    if (record.timer <= 0.0f) {
      record.timer = 0.0f;
      expired = true;
    } else {
      settled = 0;
    }
  }
  if (expired) {
    const bool on = record.slipstreamMask != 0;
    if (kart != nullptr && (kart->isSlipstreaming() != 0) != on)
      KtLog::outputArgs("GAME", "Slipstream: kart %d %s\n", static_cast<int>(index), on ? "on" : "off");
    setInSlipstream(kart, on);
    changed = true;
  }
  // Timer and state are advanced even for an empty slot; only the message and the sound need a
  // kart.
  if (kart == nullptr) return;
  if (changed) {
    if (MessageSystem* bus = MessageSystem::get()) {
      SlipstreamingMessage message;
      message.zoneMask = record.zoneMask;
      message.slipstreamMask = record.slipstreamMask;
      message.settled = settled;
      // Read after setInSlipstream, so the message carries the flag as it stands after an expiry
      // in this frame.
      message.kartSlipstreaming = kart->isSlipstreaming() != 0 ? 1 : 0;
      message.kart = kart;
      bus->post(&message.header, "SLIPSTREAMING", sizeof(message));
    }
  }
  // The sound follows the kart's own flag rather than the record's state, so a change made
  // elsewhere is picked up here too.
  const uint8_t effect = kart->isSlipstreaming() != 0 ? 1 : 0;
  if (effect != record.soundPlaying) {
    postSound(*kart, effect != 0);
    record.soundPlaying = effect;
  }
}
