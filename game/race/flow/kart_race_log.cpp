// The kart log's file, its lines and the karts' events it hears.
#include "race/flow/kart_race_log.h"

#include "base/core/kt_log.h"
#include "camera_audio/world_animation/spline_animation_component.h"
#include "kart/kart.h"
#include "kart/kart_handling.h"
#include "kart/kart_physics.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_manager.h"

#include <cmath>
#include <cstring>

namespace {
// Shared by every KartRaceLog of the process; an empty string means no log. A path over 511
// characters is cut by setPath.
char g_path[512] = {};

// The kart index and the other kart's of a two-kart message; false for one that does not hold.
bool pairOf(const MessageRecord* record, int32_t& kart, int32_t& other) {
  // The size is checked before the cast, so a shorter record is never read as a pair.
  if (record == nullptr || record->size < sizeof(KartPairMessage)) return false;
  const auto* pair = reinterpret_cast<const KartPairMessage*>(record);
  // Only the first kart's index is held to the range, because it indexes the per-kart arrays; the
  // other's is merely printed. The negative case is refused by the return below.
  if (pair->kart == nullptr || pair->other == nullptr || pair->kart->getIndex() >= KartRaceLog::kMaxKarts) return false;
  kart = pair->kart->getIndex();
  other = pair->other->getIndex();
  return kart >= 0;
}
} // namespace

void KartRaceLog::setPath(const char* path) {
  // A null path counts as empty. A log already open keeps its file, since open() returns before
  // looking at the path.
  std::snprintf(g_path, sizeof(g_path), "%s", path != nullptr ? path : "");
  KartSampleGrid::askRaceLog(g_path[0] != 0);
}

bool KartRaceLog::isAsked() { return g_path[0] != 0; }

KartRaceLog::~KartRaceLog() { close(); }

bool KartRaceLog::open() {
  // Opening again must not reach fopen: mode "w" would empty the file and lose the earlier races.
  if (m_file != nullptr) return true;
  if (!isAsked()) return false;
  m_file = std::fopen(g_path, "w");
  if (m_file == nullptr) {
    KtLog::warning("GAME", "Kart log: cannot write %s\n", g_path);
    return false;
  }
  // Subscribed only once the file is open, so a failed open leaves no delegate on the bus.
  subscribe(true);
  // These 26 columns follow the order of the format in writeFrame; change both together.
  std::fprintf(m_file, "time,kart,x,y,z,speed,airborne,boost,lap,lap_distance,position,wrong_way,reset,powerup,holder,used,"
                       "rocket,tailwind,advance,hit,bubble,slipstream,battery_charge,battery_level,fuel,race_time\n");
  std::fprintf(m_file, "# events: event,kart_contact,time,kart,other | event,wall_contact,time,kart,intensity | "
                       "event,jostle,time,kart,other | event,spline_jump,time,kart,phase,height over the path | "
                       "event,damage,time,kart,ratio | event,wet,time,kart,wet road,wet tyres | "
                       "event,placed,time,kart,why (reset, driver_reset, teleport, respawn, rebuilt),x,y,z | event,green,time\n");
  return true;
}

void KartRaceLog::close() {
  // The delegates call back into this object, so they must leave the bus before it is destroyed;
  // the destructor relies on this call.
  subscribe(false);
  if (m_file != nullptr) std::fclose(m_file);
  m_file = nullptr;
}

void KartRaceLog::beginRace(const KartSystem& system, int32_t karts) {
  for (int32_t i = 0; i < kMaxKarts; ++i) {
    // Slots without a kart get zeros, so nothing of a previous race remains in them.
    const Kart* kart = i < karts && i < system.getKartCount() ? system.getKart(i) : nullptr;
    m_placements[i] = kart != nullptr ? kart->getPlacements() : 0;  // the grid placing is not a jump
    // Contacts heard before the start are dropped rather than written with the first frame.
    m_events[i] = 0;
    m_jumpPhase[i] = 0;
    m_damage[i] = 0.0f;
    m_wetLogged[i] = 0;
  }
}

void KartRaceLog::green(float time) {
  if (m_file != nullptr) std::fprintf(m_file, "event,green,%.4f\n", time);
}

void KartRaceLog::writeFrame(const KartSystem& system, int32_t karts, float time, double raceTime) {
  if (m_file == nullptr) return;
  if (karts > kMaxKarts) karts = kMaxKarts;
  for (int32_t i = 0; i < karts && i < system.getKartCount(); ++i) {
    const Kart* kart = system.getKart(i);
    const KtVector4 p = kart->getPhysics().getTransform().col[3];
    const KtVector4 v = kart->getPhysics().getLinearVelocity();
    // 1 while the effect is active, 2 when launched but not active, else 0; active wins if both
    // hold.
    const int32_t rocket = kart->getBottleRocketEffect().active ? 1 : kart->getBottleRocketEffect().launched ? 2 : 0;
    // The dash keeps the column count the same for karts without an enabled tank.
    char fuel[16] = "-";  // only while the fuel race enables the kart's tank
    if (kart->getFuelModule().enabled) std::snprintf(fuel, sizeof(fuel), "%.3f", static_cast<double>(kart->getFuelModule().fuel));
    std::fprintf(m_file, "%.4f,%d,%.3f,%.3f,%.3f,%.3f,%d,%u,%d,%.2f,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%.2f,%d,%s,%.4f\n", time, i,
                 p.x, p.y, p.z, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), kart->getPhysics().inAir != 0 ? 1 : 0, kart->getBoostType(),
                 kart->getProgress().lap, kart->getProgress().lapDistance, kart->getRacePosition().position + 1, kart->getProgress().wrongWayShown,
                 kart->getProgress().resetPhase, kart->getPowerupModule().heldKind, kart->getPowerupModule().state,
                 kart->getPowerupModule().used ? 1 : 0, rocket, kart->getTailwindEffect().active ? 1 : 0, kart->getPositionAdvanceEffect().phase,
                 kart->getHitReaction(), kart->isBubbleActive() ? 1 : 0, kart->isSlipstreaming() != 0 ? 1 : 0,
                 static_cast<double>(kart->getBatteryPoint().charge), kart->getBatteryPoint().battery.level, fuel, raceTime);
  }
  // Comes last because it clears the contact flags gathered since the previous frame. It checks
  // neither the file nor the kart limit itself and relies on the checks above.
  writeEvents(system, karts, time);
}

void KartRaceLog::writeResults(const RaceManager& manager, const int32_t* laps) {
  if (m_file == nullptr) return;
  std::fprintf(m_file, "result,place,kart,laps,time,estimated,points\n");
  for (uint32_t n = 0; n < manager.results.count(); ++n) {
    const RaceResult& r = *manager.results.finalAt(n);
    // A result without an entrant is written as kart -1 with 0 laps, so laps is never read outside
    // its kMaxKarts range.
    const int32_t kart = r.entrant != nullptr ? r.entrant->slotIndex : -1;
    std::fprintf(m_file, "result,%u,%d,%d,%.4f,%u,%u\n", n + 1, kart, kart >= 0 && kart < kMaxKarts ? laps[kart] : 0,
                 static_cast<double>(r.finishTime), r.estimated, r.awardedPoints);
  }
  // Pushes the results out to the file now, as the log stays open for later races.
  std::fflush(m_file);
}

void KartRaceLog::subscribe(bool on) {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  const struct {
    const char* name;
    MessageDelegate* delegate;
  } kEvents[] = {{"KARTTOKARTCOLLISION", &m_kartContact}, {"COLLISIONWITHTERRAIN", &m_wallContact}, {"KART_JOSTLE", &m_jostle}};
  for (const auto& e : kEvents) {
    // The hash tells whether the delegate is on the bus, which makes a repeated open or close
    // harmless.
    if (on && e.delegate->hash == 0) {
      if (bus->subscribe(e.name, e.delegate) != 0) KtLog::warning("GAME", "Kart log: %s is not logged\n", e.name);
    } else if (!on && e.delegate->hash != 0) {
      bus->unsubscribe(e.delegate->hash, e.delegate);
      e.delegate->hash = 0;
    }
  }
}

void KartRaceLog::onKartContact(MessageRecord* record) {
  int32_t kart = 0, other = 0;
  if (!pairOf(record, kart, other)) return;
  // Contacts are only noted here and written by writeEvents with the frame's time. Several in one
  // frame give one line, naming the last other kart.
  m_events[kart] |= kKartContact;
  m_contactWith[kart] = other;
}

void KartRaceLog::onWallContact(MessageRecord* record) {
  if (record == nullptr || record->size < sizeof(KartTerrainCollisionMessage)) return;
  const auto* hit = reinterpret_cast<const KartTerrainCollisionMessage*>(record);
  if (hit->kart == nullptr || hit->kart->getIndex() < 0 || hit->kart->getIndex() >= kMaxKarts) return;
  const int32_t i = hit->kart->getIndex();
  // Keeps the frame's hardest hit: 3.0 then 1.5 logs 3.0. Without the flag set the stored value
  // belongs to an earlier frame and is replaced.
  m_wallIntensity[i] = (m_events[i] & kWallContact) != 0 ? std::fmax(m_wallIntensity[i], hit->intensity) : hit->intensity;
  m_events[i] |= kWallContact;
}

void KartRaceLog::onJostle(MessageRecord* record) {
  int32_t kart = 0, other = 0;
  if (!pairOf(record, kart, other)) return;
  m_events[kart] |= kJostle;
  m_jostledWith[kart] = other;
}

// Event lines start with "event" so a kart's frame lines stay the ones whose second field is
// its index.
void KartRaceLog::writeEvents(const KartSystem& system, int32_t karts, float time) {
  for (int32_t i = 0; i < karts && i < system.getKartCount(); ++i) {
    const Kart* kart = system.getKart(i);
    if ((m_events[i] & kKartContact) != 0) std::fprintf(m_file, "event,kart_contact,%.4f,%d,%d\n", time, i, m_contactWith[i]);
    if ((m_events[i] & kWallContact) != 0) std::fprintf(m_file, "event,wall_contact,%.4f,%d,%.2f\n", time, i, m_wallIntensity[i]);
    if ((m_events[i] & kJostle) != 0) std::fprintf(m_file, "event,jostle,%.4f,%d,%d\n", time, i, m_jostledWith[i]);
    m_events[i] = 0;
    // Bit 1 is the wet road and bit 2 the wet tyres, so 2 prints as "0,1". A line is written only
    // when the pair changes.
    const uint8_t wet = static_cast<uint8_t>((kart->isRoadWet() ? 1 : 0) | (kart->hasWetTyres() ? 2 : 0));
    if (wet != m_wetLogged[i]) {
      m_wetLogged[i] = wet;
      std::fprintf(m_file, "event,wet,%.4f,%d,%d,%d\n", time, i, wet & 1, wet >> 1);
    }
    // Compares the running count, so two placements within one frame give one line with the last
    // reason.
    if (kart->getPlacements() != m_placements[i]) {
      static const char* const kWhy[] = {"none", "reset", "driver_reset", "teleport", "respawn", "rebuilt"};
      m_placements[i] = kart->getPlacements();
      const KtVector4 p = kart->getPhysics().getTransform().col[3];
      std::fprintf(m_file, "event,placed,%.4f,%d,%s,%.3f,%.3f,%.3f\n", time, i, kWhy[kart->getLastPlacement()], p.x, p.y, p.z);
    }
    // Any change of the ratio is logged, a fall as well as a rise.
    if (kart->getDamage().getDamageRatio() != m_damage[i]) {
      m_damage[i] = kart->getDamage().getDamageRatio();
      std::fprintf(m_file, "event,damage,%.4f,%d,%.3f\n", time, i, m_damage[i]);
    }
    const int32_t phase = kart->isOnJumpSpline() ? 1 : kart->isSplineJumpActive() ? 2 : 0;
    // Skips only karts that were idle last frame too. Phases 0, 1, 1, 2, 0, 0 write on_path twice,
    // handed_back, landed once, then nothing.
    if (phase == 0 && m_jumpPhase[i] == 0) continue;
    static const char* const kPhases[] = {"landed", "on_path", "handed_back"};
    if (kart->getSplineJumpSpline() != nullptr) {
      // The parameter is capped at 1, so a kart past the end of the path is measured against its
      // last point: 1.2 reads the point at 1.0.
      KtVector4 point;
      (void)kart->getSplineJumpSpline()->evaluate(std::fmin(1.0f, kart->getHandling().splineJumpParameter), point);
      std::fprintf(m_file, "event,spline_jump,%.4f,%d,%s,%.3f\n", time, i, kPhases[phase],
                   kart->getPhysics().getTransform().col[3].y - point.y);
    } else {
      // With no spline to measure from, the height is a dash and the phase is still logged.
      std::fprintf(m_file, "event,spline_jump,%.4f,%d,%s,-\n", time, i, kPhases[phase]);
    }
    // Stored after the line is written, since the test above needs the previous frame's phase to
    // notice a landing.
    m_jumpPhase[i] = phase;
  }
}
