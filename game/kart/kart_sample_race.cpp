// The program's sample race: entrants for the grid karts, a touch-wheel human and scripted
// drivers on the centre line, and the kart log.
#include "kart/kart_sample_race.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "game_module.h"
#include "input/device_game_system.h"
#include "input/touch_analogue_stick.h"
#include "input/touch_controls_handler.h"
#include "kart/kart.h"
#include "kart/kart_system.h"

#include <cmath>
#include <cstring>

namespace {
// Runs a small race on the first grid karts. enable() keeps the request and log path for the
// process; the first update() that finds karts calls start(), and from then on each update passes
// the touch wheel to kart 0's glue and writes one log row per kart. The other karts get followLine
// as their scripted driver, with a throttle as its context. Karts and the AI manager hold pointers
// into this object, so shutdown() must take them back before it is destroyed.
bool g_enabled = false;
char g_logPath[512] = {};

// The centre line's points (x, z pairs, in driving order) from the game values; null without.
const KtVector<float>* centreLine() {
  const GameValueEntry* entry = GameValueDatabase::findValue("tracks.kart_test.centre_line");
  const KtVector<float>* line = entry != nullptr ? GameValueFloatList::getList(entry->value) : nullptr;
  return line != nullptr && line->count() >= 6 ? line : nullptr;
}
} // namespace

void KartSampleRace::enable(const char* logPath) {
  g_enabled = true;
  // Emptied first so that a null path turns the log off; a path over 511 characters is cut to fit.
  g_logPath[0] = 0;
  if (logPath != nullptr) std::snprintf(g_logPath, sizeof(g_logPath), "%s", logPath);
}

bool KartSampleRace::isEnabled() { return g_enabled; }

KartSampleRace::~KartSampleRace() {
  if (m_log != nullptr) std::fclose(m_log);
}

// Steers toward the centre-line point 20 m ahead of the nearest one.
void KartSampleRace::followLine(void* context, const Kart& kart, AIManagerSystem::Outputs& out) {
  // Set before the line is looked up, so a kart without a centre line still drives on.
  out.throttle = *static_cast<const float*>(context);
  const KtVector<float>* line = centreLine();
  if (line == nullptr) return;
  const KtMatrix4 body = kart.physics.getTransform();
  const float px = body.col[3].x, pz = body.col[3].z;
  const uint32_t points = line->count() / 2;
  uint32_t nearest = 0;
  float best = 1e30f;
  for (uint32_t i = 0; i < points; ++i) {
    const float dx = (*line)[2 * i] - px, dz = (*line)[2 * i + 1] - pz;
    if (dx * dx + dz * dz < best) best = dx * dx + dz * dz, nearest = i;
  }
  // Two points on is 20 m only while the points lie 10 m apart; the remainder wraps from the last
  // point to the first.
  const uint32_t target = (nearest + 2) % points;
  const float dx = (*line)[2 * target] - px, dz = (*line)[2 * target + 1] - pz;
  const KtVector4 f = body.col[2];
  // Facing +z with the target 1 m toward +x and 10 m ahead, atan2 gives about 0.1, so the steer is
  // about -0.2. Full lock is reached at 0.5 radians, roughly 29 degrees.
  const float angle = -std::atan2(f.z * dx - f.x * dz, f.x * dx + f.z * dz);
  out.steer = std::fmax(-1.0f, std::fmin(1.0f, 2.0f * angle));
}

void KartSampleRace::start(KartSystem& system) {
  if (system.raceManager != nullptr) system.raceManager->raceFlowState = 4;  // running: the start may boost
  m_player.controller = 1;
  m_player.controlScheme = 2;  // the touch wheel
  for (int32_t i = 0; i < kKarts; ++i) {
    Kart* kart = system.getKart(i);
    if (kart == nullptr) continue;
    Entrant& e = m_entrants[i];
    e.slotIndex = i;
    e.id = 100 + static_cast<uint32_t>(i);
    e.player = i == 0 ? &m_player : nullptr;
    kart->setEntrant(&e, true, true);
    kart->entrantId = e.id;
    kart->loadParameters();
    kart->setControlsEnabled(1);
    kart->startRace();
    kart->input.autoAccelerate = true;
    kart->input.reset();
    if (i == 0) {
      kart->input.glue = &m_glue;
    } else if (system.aiManager != nullptr) {
      // followLine reads the throttle through this pointer at each call, so m_throttles must
      // outlive the registration.
      system.aiManager->setScriptedDriver(i, &KartSampleRace::followLine, &m_throttles[i]);
    }
  }
  if (centreLine() == nullptr) KtLog::warning("GAME", "Kart sample race: no centre line; the scripted drivers go straight\n");
  if (g_logPath[0] != 0) {
    m_log = std::fopen(g_logPath, "w");
    // The race goes on without a log; a null m_log is what update() and shutdown() test.
    if (m_log == nullptr) {
      KtLog::warning("GAME", "Kart sample race: cannot write the kart log %s\n", g_logPath);
    } else {
      std::fprintf(m_log, "time,kart,x,y,z,speed,airborne,boost\n");
    }
  }
  KtLog::outputArgs("GAME", "Kart sample race: %d karts, kart 0 on the touch wheel, the others scripted\n",
                    system.getKartCount() < kKarts ? system.getKartCount() : kKarts);
}

void KartSampleRace::update(KartSystem& system, GameModule* game, float dt) {
  if (!m_started) {
    // Waits for the karts to spawn. The clock below does not run until then, so log times count
    // from the race's start.
    if (system.getKartCount() == 0) return;
    m_started = true;
    start(system);
  }
  m_time += dt;
  DeviceGameSystem* devices = game != nullptr ? game->getDeviceGameSystem() : nullptr;
  TouchControlsHandler* touch = devices != nullptr ? devices->getTouchControls() : nullptr;
  // Falls back to 0 whenever a link of the touch chain is missing, so the wheel never keeps an old
  // angle.
  m_glue.touchWheel = touch != nullptr && touch->getStick() != nullptr ? touch->getStick()->getSteering() : 0.0f;
  if (m_log == nullptr) return;
  for (int32_t i = 0; i < kKarts && i < system.getKartCount(); ++i) {
    const Kart* kart = system.getKart(i);
    const KtVector4 p = kart->physics.getTransform().col[3];
    const KtVector4 v = kart->physics.getLinearVelocity();
    std::fprintf(m_log, "%.4f,%d,%.3f,%.3f,%.3f,%.3f,%d,%u\n", m_time, i, p.x, p.y, p.z,
                 std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), kart->physics.inAir != 0 ? 1 : 0, kart->boostType);
  }
}

void KartSampleRace::shutdown(KartSystem& system) {
  for (int32_t i = 0; i < kKarts; ++i) {
    Kart* kart = system.getKart(i);
    // Only a kart still holding this race's entrant is let go; one that was given another keeps
    // it, and its glue.
    if (kart != nullptr && kart->entrant == &m_entrants[i]) {
      kart->setEntrant(nullptr, false, true);
      kart->input.glue = nullptr;
    }
    if (system.aiManager != nullptr) system.aiManager->setScriptedDriver(i, nullptr, nullptr);
  }
  if (m_log != nullptr) std::fclose(m_log);
  // Nulled so the destructor does not close the file a second time.
  m_log = nullptr;
  m_started = false;
}
