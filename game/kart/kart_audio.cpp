// The kart's sounds: the wrappers over the game's sound-event player, the boost whoosh, brake,
// collision and pick-up chain sounds, the engine loop and revs, and the ground surface, landing
// and wet-weather sounds. Every sound event number here is the game's sound-event table's.
#include "kart/kart_audio.h"

#include "base/core/kt_log.h"
#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/audio_viewport_router.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "track/surface_material_properties.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr int32_t N = KartAudio::kNone;
constexpr double kHalfPiDouble = 1.5707963267948966;

// A NaN comes out as 1, because fmin keeps the argument that is a number.
float clamp01(float v) { return std::fmax(0.0f, std::fmin(1.0f, v)); }
bool hasEntrant(const Kart* kart) { return kart != nullptr && kart->getEntrant() != nullptr; }
} // namespace

KartAudio::KartAudio() : m_viewportDelegate(MessageDelegate::Callback::fromMember(this, &KartAudio::onViewportChanged)) {}

// shutdown returns at once when there is no kart, so the surface is shut down here as well. A
// repeat does nothing, since the first call clears the wet flag and the subscription hashes.
KartAudio::~KartAudio() {
  shutdown();
  surface.shutdown();
}

// The owner must not be null: its entrant id is read here for the object names. Call shutdown
// before initialising again, because the sound object pointers are overwritten without being
// released.
void KartAudio::initialise(Kart* owner) {
  kart = owner;
  surface.initialise(owner);
  engine.initialise(owner);
  active = true;
  boostSoundOn = boostSoundFading = brakeSoundOn = teleportDetached = false;
  boostIntensity = 0.0f;
  boostLevel = 0;
  // No collision or pick-up chain sound yet: the first of each plays at once and starts at the bottom.
  kartCollisionSoundTimer = pickupChainTimer = 1.0f;
  pickupChainStep = 0;
  // Wide enough for a ten-digit id: "Kart_4294967295_secondary" is 25 characters plus the
  // terminator.
  char name[32];
  if (AudioEventPlayer* player = AudioEventPlayer::get()) {
    std::snprintf(name, sizeof(name), "Kart_%u_primary", owner->getEntrantId());
    primarySound = player->createSoundObject(name, -1, 0, 0);
    std::snprintf(name, sizeof(name), "Kart_%u_secondary", owner->getEntrantId());
    secondarySound = player->createSoundObject(name, -1, 0, 0);
  }
  if (MessageSystem* bus = MessageSystem::get()) (void)bus->subscribe("VIEWPORTCHANGED", &m_viewportDelegate);
}

// The order matters: stop still posts on the kart's sound objects, so it runs before they are
// released, and the kart pointer is cleared last because the posts and the router need it. With
// that pointer null, a second call returns at once.
void KartAudio::shutdown() {
  if (kart == nullptr) return;
  stop();
  surface.shutdown();
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (player != nullptr) {
    player->releaseSoundObject(primarySound);
    player->releaseSoundObject(secondarySound);
  }
  AudioViewportRouter* router = AudioViewportRouter::get();
  if (router != nullptr) router->forgetKart(kart);
  if (teleportSound != nullptr) {
    if (router != nullptr) (void)router->removeEmitter(teleportSound, 0);  // may not be listed
    if (player != nullptr) player->releaseSoundObject(teleportSound);
  }
  primarySound = secondarySound = teleportSound = nullptr;
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && m_viewportDelegate.hash != 0)
    bus->unsubscribe(m_viewportDelegate.hash, &m_viewportDelegate);
  m_viewportDelegate.hash = 0;
  kart = nullptr;
}

// Gives 0 without a player or a kart, otherwise the player's own result. The engine takes a
// nonzero result as proof that a loop started.
int32_t KartAudio::postEvent(int32_t a, int32_t b, int32_t c, int32_t d, int32_t reservoir, int32_t p, int32_t q, uint8_t flag,
                             bool secondary) {
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (player == nullptr || kart == nullptr) return 0;
  return player->postEvent(a, b, c, d, reservoir, p, q, kart->getEntrant(), nullptr, flag, secondary ? secondarySound : primarySound);
}

// Reads four ids from the array, so the caller must supply that many.
int32_t KartAudio::postRawEvent(const uint32_t ids[4], int32_t reservoir, int32_t p, int32_t q, uint8_t flag, bool secondary) {
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (player == nullptr || kart == nullptr) return 0;
  return player->postRawEvent(ids[0], ids[1], ids[2], ids[3], reservoir, p, q, kart->getEntrant(), nullptr, flag,
                              secondary ? secondarySound : primarySound);
}

void KartAudio::setParameter(int32_t index, float value, bool secondary) {
  if (AudioEventPlayer* player = AudioEventPlayer::get(); player != nullptr && kart != nullptr)
    player->setParameter(index, value, kart->getEntrant(), secondary ? secondarySound : primarySound);
}

void KartAudio::setSwitch(int32_t group, uint32_t value, bool secondary) {
  if (AudioEventPlayer* player = AudioEventPlayer::get(); player != nullptr && kart != nullptr)
    player->setSwitch(group, value, kart->getEntrant(), secondary ? secondarySound : primarySound);
}

void KartAudio::addToRouter(int32_t category) {
  if (AudioViewportRouter* router = AudioViewportRouter::get())
    (void)router->addEmitter(primarySound, category);  // a full router logs; the kart is heard unrouted
}

void KartAudio::removeFromRouter(int32_t category) {
  if (AudioViewportRouter* router = AudioViewportRouter::get()) (void)router->removeEmitter(primarySound, category);  // may be absent
}

// The boost ends first because endBoost may start a rev spike, which needs a running engine. It
// also leaves the boost fading, so later updates still bring its intensity down to 0.
void KartAudio::stop() {
  if (boostSoundOn) endBoost();
  if (brakeSoundOn) {
    brakeSoundOn = false;
    postEvent(186, N, 186, N, 7, 2, 3);
  }
  engine.stop();
  removeFromRouter(12);
}

void KartAudio::start() {
  // The engine answers 1 only when it started now with the positional slot selected. A call while
  // it is already running gives 0 and adds nothing to the router.
  if (engine.start() == 1) addToRouter(12);
}

void KartAudio::setActive(bool on) {
  if (on) {
    start();
  } else {
    stop();
  }
  active = on;
}

void KartAudio::onViewportChanged(MessageRecord* record) {
  struct Payload {
    MessageRecord header;
    const RaceEntrantSlot* a;
    const RaceEntrantSlot* b;
  };
  // The size is checked before the cast, so a record too short for the two slot pointers is never
  // read past its end.
  if (kart == nullptr || kart->getEntrant() == nullptr || record->size < sizeof(Payload)) return;
  const auto* p = reinterpret_cast<const Payload*>(record);
  // The change concerns this kart when either of the two slots is its own entrant.
  if (p->a != kart->getEntrant() && p->b != kart->getEntrant()) return;
  if (engine.refreshListeners() == 1) {
    addToRouter(12);
  } else {
    removeFromRouter(12);
  }
}

// Runs the timers, ramps and brake sound first, then moves the sound objects, and after that
// updates the surface and engine, so the events those two post come from this update's position.
void KartAudio::update(float dt) {
  if (kart == nullptr) return;
  pickupChainTimer += dt;
  KtVector4 position = kart->getPhysics().getTransform().col[3];
  position.w = 0.0f;
  // This may run on every update, since endBoost returns at once when the boost sound is off. The
  // teleport sets the same flag, so its ramp lasts only while one of these three conditions holds.
  if (kart->getActiveBoost(nullptr, nullptr) == 0 && !kart->isSplineJumpActive() && !kart->isHeld()) endBoost();
  if (boostSoundOn) {
    // Two units a second: silence to full takes half a second. The fade starts from the level
    // reached, so a boost of 0.2 s climbs to 0.4 and fades out in another 0.2 s.
    boostIntensity = clamp01(boostIntensity + 2.0f * dt);
    setParameter(4, boostIntensity);
  } else if (boostSoundFading) {
    boostIntensity = clamp01(boostIntensity - 2.0f * dt);
    setParameter(4, boostIntensity);
    // The exact comparison works because the clamp returns 0 itself. The final 0 has already been
    // sent by then.
    if (boostIntensity == 0.0f) boostSoundFading = false;
  }
  const KartHandling& h = kart->getHandling();
  // Braking sounds when the brake outweighs the throttle: throttle 0.3 and brake 0.5 give -0.2.
  // The airborne flag is the one left by the previous update, as the surface is updated further
  // down.
  if (!surface.airborne && kart->getSpeedRatio() > 0.0f && !kart->isHeld() && h.throttleInput - h.brakeInput < 0.0f) {
    if (!brakeSoundOn) {
      brakeSoundOn = true;
      postEvent(185, 186, N, N, 7, 2, 3);
    }
    const bool rough = (surface.frontSurfaceA != nullptr && surface.frontSurfaceA->roughGround != 0) ||
                       (surface.frontSurfaceB != nullptr && surface.frontSurfaceB->roughGround != 0);
    // Sent on every update while braking, so the sound follows the ground; one front wheel on
    // rough ground is enough.
    setSwitch(2, rough ? kRoughBrake : kSmoothBrake);
  } else if (brakeSoundOn) {
    brakeSoundOn = false;
    postEvent(186, N, N, N, 7, 2, 3);
  }
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (player != nullptr) {
    player->moveSoundObject(primarySound, position);
    player->moveSoundObject(secondarySound, position);
  }
  surface.update(position, dt);
  engine.update(dt);
  if (kart->getEntrant() != nullptr && kart->getEntrant()->viewportMask != 0)
    if (const AudioViewportRouter* router = AudioViewportRouter::get()) setParameter(7, router->nearbyIntensity());
  // Once detached, the teleport sound stays where it was last placed while the kart moves on.
  if (player != nullptr && teleportSound != nullptr && !teleportDetached) player->moveSoundObject(teleportSound, position);
  kartCollisionSoundTimer += dt;
}

// The whoosh starts once per boost, but the level cue plays on every call, so a boost that rises
// from level 1 to 2 adds cue 166 over the running sound.
void KartAudio::setBoostLevel(uint32_t level) {
  boostLevel = level;
  if (!hasEntrant(kart)) return;
  if (!boostSoundOn) {
    postEvent(161, 162, 163, 164, 2, 1, 2);
    postEvent(178, N, 180, N, 1, 2, 3);
    boostSoundOn = true;
    boostSoundFading = false;
  }
  // Levels 0 and 1 share cue 165, and a level above 3 has no cue.
  const int32_t cue = level == 3 ? 167 : level == 2 ? 166 : level <= 1 ? 165 : N;
  if (cue != N) postEvent(cue, N, 168, N, 2, 1, 2);
}

// The flag check lets update and stop call this freely: the stop events and the rev spike happen
// once per boost.
void KartAudio::endBoost() {
  if (!boostSoundOn || !hasEntrant(kart)) return;
  postEvent(162, N, 164, N, 2, 1, 2);
  postEvent(179, N, 179, N, 1, 2, 3);
  boostSoundOn = false;
  boostSoundFading = true;
  const KartClassParameters& p = kart->getParameters();
  engine.startRpmSpike(p.getFloat(KartParam::audio_KG_audioOverdriveRPMSpike), p.getFloat(KartParam::audio_KG_audioOverdriveRPMSpikeLength),
                       p.getFloat(KartParam::audio_KG_audioOverdriveRPMSpikeMidPoint));
}

// The teleport sound object is created on first use and kept for later teleports until shutdown
// releases it.
void KartAudio::startTeleport() {
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (teleportSound == nullptr && player != nullptr && kart != nullptr) {
    char name[32];
    std::snprintf(name, sizeof(name), "Kart_%u_teleport", kart->getEntrantId());
    teleportSound = player->createSoundObject(name, -1, 0, 0);
    if (AudioViewportRouter* router = AudioViewportRouter::get(); router != nullptr && teleportSound != nullptr)
      (void)router->addEmitter(teleportSound, 0);  // a full router logs
  }
  // A teleport sound exists only together with a kart, since shutdown clears both, so the kart
  // needs no check here.
  if (teleportSound != nullptr && player != nullptr) {
    player->postEvent(147, N, 149, N, 8, 1, 2, kart->getEntrant(), nullptr, 0, teleportSound);
  }
  teleportDetached = false;
  // Raises the boost intensity through update without posting the whoosh's start events.
  boostSoundOn = true;
  boostSoundFading = false;
}

// Sets the fade directly instead of calling endBoost, so no whoosh stop events and no rev spike
// come with it.
void KartAudio::endTeleport() {
  postEvent(148, N, 150, N, 8, 1, 2);
  boostSoundOn = false;
  boostSoundFading = true;
}

// On the ground the engine follows r directly. In the air it revs freely from r towards t, or
// towards 0 with the throttle off; the throttle is the one last given to setEngineLoad.
void KartAudio::setEngineRpm(float r, float t) {
  if (!engine.started) return;
  if (!surface.airborne) {
    engine.rpm = std::fmax(0.0f, std::fmin(18000.0f, r));
    // The flag is still set only on the first call after a flight, so the landing events post
    // once.
    if (engine.freeRevActive) postEvent(179, N, 181, N, 1, 2, 3);
    engine.freeRevActive = false;
    return;
  }
  const float target = engine.throttle > 0.0f ? t : 0.0f;
  // The same target again leaves the running rev alone; restarting it here would hold the phase
  // near 0 and the revs would never move.
  if (engine.freeRevActive && engine.targetRpm == target) return;
  engine.freeRevActive = true;
  // The spike and the free rev share the phase and the target, so only one of them may be active.
  engine.spikeActive = false;
  engine.phase = 0.0;
  engine.rpm = r;
  engine.targetRpm = target;
}

// Inputs of 0 and 0 give a load of 0.5, and 0 and 1 give 1. The stored load is not clamped, only
// the value sent. In the air parameter 2 is left to the engine's update.
void KartAudio::setEngineLoad(float a, float b) {
  if (!engine.started) return;
  engine.load = (a + b + 1.0f) / 2.0f;
  engine.throttle = b;
  if (!surface.airborne) setParameter(2, clamp01(engine.load));
}

// Silent during a boost. The first events go to the secondary object, which needs its own copy of
// the revs because update feeds parameter 0 to the primary one only.
void KartAudio::gearUp() {
  if (!engine.started || boostSoundOn) return;
  postEvent(178, N, 180, N, 1, 2, 3, 0, true);
  setParameter(0, engine.outputRpm, true);
  postEvent(183, N, 183, N, 1, 2, 3);
  // With the timer at 0, the next engine update finds it no larger than its own step and so posts
  // no throttle-off event straight after the gear change.
  engine.throttleOffTimer = 0.0;
}

void KartAudio::gearDown() {
  if (!engine.started || boostSoundOn) return;
  postEvent(179, N, 181, N, 1, 2, 3);
  postEvent(182, N, 182, N, 1, 2, 3);
  engine.throttleOffTimer = 0.0;
}

// The sound plays on the other kart, with strength 0 to 10 taken from this kart's speed: a ratio
// of 0.65 gives 6.5.
void KartAudio::playKartCollision(Kart* other) {
  if (kartCollisionSoundTimer > 0.5f && other != nullptr && kart != nullptr) {
    const float v = std::fmax(0.0f, std::fmin(10.0f, 10.0f * kart->getSpeedRatio()));
    // An active tailwind on either kart drops the event, but the strength is still set.
    if (!kart->getTailwindEffect().active && !other->getTailwindEffect().active) other->getAudio().postEvent(144, N, 144, N, 7, 1, 3);
    other->getAudio().setParameter(1, v);
  }
  // Restarted even when nothing played, so karts that keep touching stay silent until there is a
  // gap of more than half a second between calls.
  kartCollisionSoundTimer = 0.0f;
}

void KartAudio::playPickupChain() {
  // A pick-up within a second of the last climbs one step, a later one starts again at 0. The cap
  // at 9 keeps the event within 130 to 139. The timer must be read before it is reset below.
  const int32_t step = pickupChainTimer < 1.0f ? std::min(pickupChainStep + 1, 9) : 0;
  pickupChainTimer = 0.0f;
  pickupChainStep = step;
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (player == nullptr || kart == nullptr) return;
  player->postEvent(130 + step, N, N, N, 9, 1, 2, kart->getEntrant(), nullptr, 0, nullptr);
}

// The engine.

uint32_t KartAudioEngine::computeMask() const {
  // The entrant must exist; start and the viewport handler check it before coming here.
  const uint32_t v = kart->getEntrant()->viewportMask;
  const AudioViewportRouter* router = AudioViewportRouter::get();
  const int32_t layout = router != nullptr ? router->viewportLayout : 0;
  // Bit n of the mask selects loop slot n, so 0x20 is slot 5, the positional loop, used when the
  // kart has no viewport.
  if (v == 0) return 0x20;
  if (layout == 0) return 0x01;
  return (v & 1u) != 0 ? 0x02 : 0;
}

int32_t KartAudioEngine::postSlotStart(uint32_t slot) {
  return kart->getAudio().postEvent(kStart[slot], kStop[slot], kStart[slot], kStop[slot], 1, 1, 2);
}

int32_t KartAudioEngine::start() {
  if (started || kart == nullptr || kart->getEntrant() == nullptr) return 0;
  listenerMask = computeMask();
  int32_t positional = 0;
  for (uint32_t slot = 0; slot < kSlots; ++slot) {
    if ((listenerMask >> slot & 1u) == 0) continue;
    // Without a player the post gives 0 and the engine stays unstarted, so a later start can try
    // again.
    if (postSlotStart(slot) != 0) started = true;
    if (slot == 5) positional = 1;
  }
  return started ? positional : 0;
}

// Compares the old and new masks, so a loop in both keeps playing without a restart. Going from
// 0x01 to 0x02 posts stop 142 for slot 0 and start 151 for slot 1.
int32_t KartAudioEngine::refreshListeners() {
  if (!started) return 0;
  const uint32_t mask = computeMask();
  int32_t result = 0;
  for (uint32_t slot = 0; slot < kSlots; ++slot) {
    const bool was = (listenerMask >> slot & 1u) != 0, now = (mask >> slot & 1u) != 0;
    if (was && now) {
      result = 1;
    } else if (was) {
      kart->getAudio().postEvent(kStop[slot], KartAudio::kNone, kStop[slot], KartAudio::kNone, 1, 1, 2);
    } else if (now) {
      postSlotStart(slot);
      if (slot == 5) result = 1;
    }
  }
  listenerMask = mask;
  return result;
}

// Posts the stops of the six slots whatever the mask says, so no loop depends on the mask being up
// to date.
void KartAudioEngine::stop() {
  if (!started) return;
  started = false;
  if (kart != nullptr && kart->getEntrant() != nullptr)
    for (uint32_t slot = 0; slot < kSlots; ++slot)
      kart->getAudio().postEvent(kStop[slot], KartAudio::kNone, kStop[slot], KartAudio::kNone, 1, 1, 2);
  listenerMask = 0;
}

// The peak is relative to the current revs, so a negative spike makes a dip. The phase counts
// seconds here, whereas in a free rev it runs from 0 to 1.
void KartAudioEngine::startRpmSpike(float spike, float length, float midpoint) {
  if (!started) return;
  spikeActive = true;
  targetRpm = rpm + spike;
  spikeLength = length;
  spikeMidPoint = midpoint;
  phase = 0.0;
  freeRevActive = false;
}

void KartAudioEngine::update(float dt) {
  if (!started) return;
  KartAudio& audio = kart->getAudio();
  double out = rpm;
  if (freeRevActive) {
    // Reaching a nonzero target takes half a second, falling to 0 takes two. The sine moves fast
    // at first and then eases: from 9000 towards 12000, 0.25 s gives phase 0.5 and about 11121.
    // The starting revs stay in rpm throughout.
    phase = std::fmin(1.0, std::fmax(0.0, phase + (targetRpm == 0.0f ? 0.5 : 2.0) * dt));
    out = rpm + std::sin(phase * kHalfPiDouble) * (targetRpm - rpm);
  }
  if (spikeActive) {
    phase += dt;
    // A spike whose length does not pass its midpoint has no fall: from the midpoint on it is over
    // (kart classes without the spike's tuning give 0 for both).
    double g = 0.0;
    // g climbs to 1 at the midpoint and then falls back. With length 1, midpoint 0.25 and a spike
    // of 2000 over 8000, 0.625 s gives g = 0.5 and about 9414. A midpoint of 0 never enters this
    // branch, so nothing is divided by it.
    if (phase < spikeMidPoint) {
      g = phase / spikeMidPoint;
    } else if (spikeLength > spikeMidPoint) {
      g = 1.0 - (phase - spikeMidPoint) / (spikeLength - spikeMidPoint);
    }
    out = rpm + std::sin(g * kHalfPiDouble) * (targetRpm - rpm);
    if (phase > spikeLength) spikeActive = false;
  }
  // Kept as well as sent, because gearUp copies it to the secondary object.
  outputRpm = static_cast<float>(out);
  audio.setParameter(0, outputRpm);
  throttleOffTimer += dt;
  // The timer grows only while the throttle is on. On release it exceeds one step and event 184
  // plays; after that it restarts from 0 on each update, only equals the step, and the event does
  // not repeat.
  if (throttle < 0.1f) {
    if (throttleOffTimer > dt) audio.postEvent(184, KartAudio::kNone, 184, KartAudio::kNone, 1, 2, 3);
    throttleOffTimer = 0.0;
  }
  sputterCooldown -= dt;
  // The chance is half a percent per update, so it depends on the update rate: at 60 a second,
  // about one every 3.3 seconds while the other conditions hold. The random number is drawn last,
  // only when they do.
  if (kart->getDamage().getState() == 0 && sputterCooldown <= 0.0 && !spikeActive && !freeRevActive && Utils::randomFloat(0.0f, 100.0f) < 0.5f) {
    audio.postEvent(143, KartAudio::kNone, 143, KartAudio::kNone, 1, 2, 3);
    startRpmSpike(-5000.0f, 0.2f, 0.1f);
    blipTimer = 0.5;
    phase = 1.0;  // past the spike's length: it runs for this update only
    sputterCooldown = 0.5;
  }
  // In the air setEngineLoad does not send parameter 2, so it comes from the phase: 0.6 at the
  // start of a free rev, 0.5 at its end. The same happens for half a second after a sputter.
  if (audio.surface.airborne || blipTimer > 0.0) {
    if (blipTimer > 0.0) blipTimer -= dt;
    audio.setParameter(2, static_cast<float>(0.6 - 0.1 * phase));
  }
}

// The surface part.

KartAudioSurface::KartAudioSurface()
    : m_wetStart(MessageDelegate::Callback::fromMember(this, &KartAudioSurface::onWetWeatherStart)),
      m_wetEnd(MessageDelegate::Callback::fromMember(this, &KartAudioSurface::onWetWeatherEnd)) {}

KartAudioSurface::~KartAudioSurface() { shutdown(); }

// The switch starts at 0, so the first surface with a nonzero material always sends its own.
void KartAudioSurface::initialise(Kart* owner) {
  kart = owner;
  frontSurfaceA = frontSurfaceB = nullptr;
  airborne = wet = underCover = surfaceLoopOn = false;
  airTime = peakHeight = wetTime = 0.0f;
  pendingSurfaceSwitch = surfaceSwitch = 0;
  if (MessageSystem* bus = MessageSystem::get()) {
    (void)bus->subscribe("WETWEATHERSTART", &m_wetStart);
    (void)bus->subscribe("WETWEATHEREND", &m_wetEnd);
  }
}

void KartAudioSurface::shutdown() {
  // Wet weather ends while the kart can still post the stop events. The handler does not read its
  // record, so null will do.
  if (wet && kart != nullptr) onWetWeatherEnd(nullptr);
  if (MessageSystem* bus = MessageSystem::get()) {
    if (m_wetStart.hash != 0) bus->unsubscribe(m_wetStart.hash, &m_wetStart);
    if (m_wetEnd.hash != 0) bus->unsubscribe(m_wetEnd.hash, &m_wetEnd);
  }
  m_wetStart.hash = m_wetEnd.hash = 0;
}

// The flag keeps start and stop events paired, so update may ask for either state repeatedly.
void KartAudioSurface::stopLoop() {
  if (!surfaceLoopOn) return;
  surfaceLoopOn = false;
  kart->getAudio().postEvent(188, KartAudio::kNone, 190, KartAudio::kNone, 7, 1, 3);
}

void KartAudioSurface::startLoop() {
  if (surfaceLoopOn) return;
  surfaceLoopOn = true;
  kart->getAudio().postEvent(187, 188, 189, 190, 7, 1, 3);
}

// With both surfaces forgotten, the next ground contact counts as a change and can start the loop
// again.
void KartAudioSurface::forget() { frontSurfaceA = frontSurfaceB = nullptr; }

void KartAudioSurface::update(const KtVector4& position, float dt) {
  if (kart != nullptr && kart->getEntrant() != nullptr) {
    KartAudio& audio = kart->getAudio();
    if (kart->getPhysics().inAir != 0 || kart->isHeld()) {
      forget();
      stopLoop();
      if (wet) audio.postEvent(77, N, 79, N, 7, 2, 3);
      airborne = true;
      // Time spent held is not flight: the count restarts from 0, so a kart set straight down on
      // the ground plays no landing sound.
      if (kart->isHeld()) {
        airTime = peakHeight = 0.0f;
      } else {
        // The first frame of a flight starts the peak where the kart is.
        peakHeight = airTime > 0.0f ? std::fmax(peakHeight, position.y) : position.y;
        airTime += dt;
      }
    } else {
      if (airTime > 0.0f) {
        // A flight of 1.3 s needs a fall of more than 1.5 from its peak to be heard; one of 2.1 s
        // is heard whatever the height.
        if (airTime > 1.2f && (peakHeight - position.y > 1.5f || airTime > 2.0f)) audio.postEvent(91, N, N, N, 7, 2, 3);
        airTime = peakHeight = 0.0f;
      }
      const SurfaceMaterialProperties* now[2] = {};
      for (int32_t w = 0; w < 2; ++w)
        if (kart->getPhysics().ground[w].valid != 0) now[w] = kart->getPhysics().ground[w].surface;
      if (now[0] != nullptr || now[1] != nullptr) {
        // The flag clears only when a wheel reports a surface, not as soon as the flight ends, so
        // the loop restarts with something to sound on.
        if (airborne) {
          airborne = false;
          startLoop();
          if (wet) audio.postEvent(76, 77, 78, 79, 7, 2, 3);
        }
        const SurfaceMaterialProperties** stored[2] = {&frontSurfaceA, &frontSurfaceB};
        bool changed = false;
        for (int32_t w = 0; w < 2; ++w) {
          if (now[w] == *stored[w]) continue;
          *stored[w] = now[w];
          // A wheel leaving its surface, or joining the one the other wheel already sounds, changes nothing.
          if (now[w] == nullptr || (now[w] == *stored[1 - w] && now[w]->audioSurfaceMaterial == surfaceSwitch)) continue;
          // When both wheels change in one update, the second has the last word.
          pendingSurfaceSwitch = now[w]->audioSurfaceMaterial;
          // Material 0 has no loop. If the other wheel then brings a nonzero material, the loop is
          // started again below.
          if (pendingSurfaceSwitch == 0) stopLoop();
          changed = true;
        }
        if (changed && pendingSurfaceSwitch != 0) {
          startLoop();
          // The last switch sent is remembered even while the loop is stopped, so returning to the
          // same material restarts the loop without sending it again.
          if (pendingSurfaceSwitch != surfaceSwitch) {
            surfaceSwitch = pendingSurfaceSwitch;
            audio.setSwitch(0, surfaceSwitch);
          }
        }
        if (wet) {
          const TrackSpaceVolume* volume = kart->getProgress().getCurrentVolume();
          const bool covered = volume != nullptr && volume->getUnderCover() != 0;
          // Events post only on entering and leaving cover. A kart with no current volume counts
          // as uncovered.
          if (covered && !underCover) {
            audio.postEvent(5, 6, N, N, 7, 2, 3, 1);
            underCover = true;
          } else if (!covered && underCover) {
            audio.postEvent(6, N, N, N, 7, 2, 3, 1);
            underCover = false;
          }
        }
      } else if (frontSurfaceA != nullptr || frontSurfaceB != nullptr) {
        // On the ground but with no surface under either front wheel: the loop stops, and
        // forgetting the surfaces keeps this from running again on the next update.
        forget();
        stopLoop();
      }
    }
  }
  if (wet) wetTime += dt;
  // Only the kart with index 0 plays event 30, once for every ten seconds of wet weather. For the
  // others the time simply grows until the weather ends.
  if (kart != nullptr && kart->getIndex() == 0 && wetTime >= 10.0f) {
    kart->getAudio().postEvent(30, N, N, N, 7, 2, 3);
    wetTime = 0.0f;
  }
}

void KartAudioSurface::onWetWeatherStart(MessageRecord*) {
  if (wet || kart == nullptr) return;
  wet = true;
  KartAudio& audio = kart->getAudio();
  audio.postEvent(27, N, N, N, 7, 1, 3);
  if (AudioEventPlayer* player = AudioEventPlayer::get()) {
    // Posted for the entrant but without a sound object, unlike the events around it, which go to
    // the kart's primary one.
    player->postEvent(28, 29, N, N, 7, 2, 3, kart->getEntrant(), nullptr, 1, nullptr);
  }
  audio.postEvent(76, 77, 78, 79, 7, 2, 3);
}

// Also called by shutdown. The wet check makes a second call do nothing.
void KartAudioSurface::onWetWeatherEnd(MessageRecord*) {
  if (!wet || kart == nullptr) return;
  KartAudio& audio = kart->getAudio();
  audio.postEvent(6, N, N, N, 7, 2, 3, 1);
  audio.postEvent(77, N, 79, N, 7, 2, 3);
  wet = underCover = false;
  if (AudioEventPlayer* player = AudioEventPlayer::get()) {
    player->postEvent(29, N, N, N, 7, 2, 3, kart->getEntrant(), nullptr, 1, nullptr);
  }
  // The next wet spell counts its ten seconds from the beginning.
  wetTime = 0.0f;
}
