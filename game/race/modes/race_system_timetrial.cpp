// The time trial's boosts and total racing's badge points.
#include "race/modes/race_system_timetrial.h"

#include "base/core/memory/kt_pool_new.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "race/modes/race_mode_support.h"
#include "weapons/powerups/powerup_manager.h"

// Gives karts an overdrive power-up at the race start and on later laps, and turns awarded badges
// into score. The boosts are subscribed while their race is active. The badge listener lives from
// initialise to shutdown, but its tuning is looked up in activate, so a badge heard before then
// finds null points and earns nothing. Handlers that read a message's fields check the record's
// size first, then pass them to a method that can also be called directly.
KT_DEFINE_TYPE(RaceSystemTimetrial, "TimetrialSystem", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceSystemTotalRacing, "RaceSystemTotalRacing", &RaceGameSubsystem::s_typeInfo);

namespace {
// In the order of m_events, start first and lap change second, because both arrays go to subscribe
// together.
const char* const kTimetrialEvents[2] = {"RACE_FLOW_START", "RACE_EVENT_LAP_COUNT_CHANGED"};
constexpr int32_t kOverdriveKind = 5;
} // namespace

// The delegates are members bound to this object, so they must leave the message system before it
// goes, even if the race was never deactivated.
RaceSystemTimetrial::~RaceSystemTimetrial() { RaceModeSupport::unsubscribe(m_events, 2); }

GameSubsystem* RaceSystemTimetrial::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemTimetrial>(heap); }

void RaceSystemTimetrial::onRaceActivate() { RaceModeSupport::subscribe(m_events, kTimetrialEvents, 2, "RaceSystemTimetrial"); }

void RaceSystemTimetrial::onRaceDeactivate() { RaceModeSupport::unsubscribe(m_events, 2); }

int32_t RaceSystemTimetrial::giveBoost(Kart* kart) {
  PowerupManager* powerups = PowerupManager::get();
  if (kart == nullptr || powerups == nullptr) return 0;
  // A kart without an entrant or without modifiers counts as racing with pick-ups.
  if (kart->getEntrant() != nullptr && kart->getEntrant()->playModifierData.getFlag(PlayModifierData::kNoPickups)) return 0;
  return powerups->givePowerup(*kart, kOverdriveKind, 0, 0);
}

void RaceSystemTimetrial::onRaceStart(MessageRecord*) {
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) (void)giveBoost(it.current);
}

void RaceSystemTimetrial::onLapChanged(MessageRecord* record) {
  struct Lap {
    MessageRecord header;
    Kart* kart;
    int32_t lap;
  };
  // A record too short to hold the kart and lap is dropped before the cast reads past its end.
  if (record->size < sizeof(Lap)) return;
  const auto* lap = reinterpret_cast<const Lap*>(record);
  // The start gave the first lap's boost.
  if (lap->lap > 1 && lap->kart != nullptr && lap->kart->isLocal()) (void)giveBoost(lap->kart);
}

RaceSystemTotalRacing::~RaceSystemTotalRacing() { (void)shutdown(); }

GameSubsystem* RaceSystemTotalRacing::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemTotalRacing>(heap); }

KtErrorCode RaceSystemTotalRacing::initialise() {
  static const char* const kAward[1] = {"AWARDBADGE"};
  RaceModeSupport::subscribe(&m_award, kAward, 1, "RaceSystemTotalRacing");
  return 0;
}

KtErrorCode RaceSystemTotalRacing::shutdown() {
  RaceModeSupport::unsubscribe(&m_award, 1);
  return 0;
}

void RaceSystemTotalRacing::activate() {
  m_positionFactors = GameValueDatabase::findValue("total_racing.total_racing.points_multiplier");
  m_minDistance = RaceModeSupport::readFloat("kart_global.race.12th_pos_min_distance_to_score");
  GameValueCollection badges(GameValueDatabase::instance(), "unlocks.unlockables", "Badge");
  const int32_t count = badges.getCount();
  // Every slot is written, so a second activation with fewer badges leaves no old entries: with 40
  // badges, slots 40 to 63 become null.
  for (uint32_t i = 0; i < kMaxBadges; ++i)
    badgePoints[i] = static_cast<int32_t>(i) < count ? badges.getInstance(static_cast<int32_t>(i)).findField("TotalRacingPoints") : nullptr;
}

int32_t RaceSystemTotalRacing::awardBadge(Entrant* entrant, const Entrant* other, uint32_t badge) {
  if (entrant == nullptr || badge >= kMaxBadges) return 0;
  // A badge without its points awards nothing.
  const int32_t points = badgePoints[badge] != nullptr ? GameValueInt::read(badgePoints[badge]->value, 0) : 0;
  if (points == 0) return 0;
  // Team 0 means no team: two entrants of team 0 still earn from each other, two of team 2 do not.
  if (other != nullptr && entrant->team != 0 && entrant->team == other->team) return 0;
  if (entrant->score.finished != 0) return 0;
  if (entrant->kart != nullptr && RaceModeSupport::lastAndTooFarBehind(*entrant->kart, m_minDistance)) return 0;
  const int32_t position = entrant->score.position;
  const float factor = position >= 0 ? RaceModeSupport::listAt(m_positionFactors, static_cast<uint32_t>(position)) : 0.0f;
  // The cast cuts towards zero: 25 points at factor 0.5 give 12, and 3 points at 0.3 give 0, which
  // ends below without score message or sound.
  const int32_t award = static_cast<int32_t>(static_cast<float>(points) * factor);
  RaceModeSupport::addPoints(entrant, award);
  if (award < 1) return award;
  RaceModeSupport::postScoreIncrease(entrant, award, nullptr);
  RaceModeSupport::postSound(140, entrant);
  struct {
    MessageRecord header;
    const Entrant* entrant;
    int32_t position;
    float factor;
    int32_t badgePoints;
    int32_t award;
  } shown{{}, entrant, position, factor, points, award};
  RaceModeSupport::post(shown, "OSDTOTALRACINGPOINTS");
  return award;
}

void RaceSystemTotalRacing::onAwardBadge(MessageRecord* record) {
  struct Award {
    MessageRecord header;
    Entrant* entrant;
    const Entrant* other;
    int32_t badge;
  };
  // The enabled test sits here, so a direct call of awardBadge works even while the system is
  // disabled.
  if (enabled == 0 || record->size < sizeof(Award)) return;
  const auto* award = reinterpret_cast<const Award*>(record);
  if (award->badge >= 0) (void)awardBadge(award->entrant, award->other, static_cast<uint32_t>(award->badge));
}
