// The crowds' messages: candidates by priority, their parameters from the game values, the
// national and seasonal timers and the idle animations.
#include "track/environment/crowd_system.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/time/kt_time.h"
#include "camera_audio/audio/bus_subscriptions.h"
#include "framework/database/database.h"
#include "framework/database/event_database_entries.h"
#include "framework/game_module.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/race_flow_queries.h"
#include "framework/race_flow_requests.h"
#include "progression/entrants/entrant.h"
#include "track/environment/environment_system.h"
#include "track/environment/scenery_components.h"

#include <cstdio>

// Bus events and countdown timers feed raise(), which keeps a single candidate in m_slots[0];
// update() then draws its parameters afresh for each crowd, plays it and empties the slot.
// activate() reads the seasonal date ranges that seasonalStep() later compares with today's date.
// Race initialisation hands over the crowd list and arms the timers, and race uninitialisation
// drops the list and stops them. Idle animations and a crowd's own triggered messages skip the
// slot and go straight to that crowd. The order of the event, handler and kind name tables carries
// meaning, because they are matched by index.
KT_DEFINE_TYPE(CrowdSystem, "CrowdSystem", &GameSubsystem::s_typeInfo);

namespace {
constexpr int32_t kRaceFlowRunning = 4;  // the race flow's running state
// Same order as the handler table in the constructor: entry i is the event for delegate i, so both
// tables must change together.
constexpr const char* kEvents[10] = {"STARTLIGHTSCHANGED",         "RACE_FLOW_BEGIN",      "RACE_FLOW_START",
                                     "RACE_FLOW_RESTART",          "RACE_EVENT_DRIVER_FINISHED",
                                     "TRACKPOSITIONCHANGED",       "TIMETRIALLAP",         "ELIMINATIONSTARTED",
                                     "RACE_FLOW_INITIALISE",       "RACE_FLOW_UNINITIALISE"};
// Indexed by kind, so the order must follow the k constants of the class, for example 7
// "Elimination" and 17 "Lap Record". The strings are also the instance names looked up in
// "crowds.crowdmessages".
constexpr const char* kNamed[19] = {"Countdown", "StartRace",      "Halloween",      "Christmas", "Valentine",
                                    "Chinese New Year", "Over",   "Elimination",    "Pole",      "Timetrial Good",
                                    "Timetrial Bad", "Team 01",   "Team 02",        "Team 03",   "Team 04",
                                    "Team 05",   "Team 06",        "Lap Record",     "Credits"};

// The name must be one the game values hold, since the result of the lookup is dereferenced at
// once; the same goes for integer().
float number(const char* name) { return GameValueFloat::readNumber(GameValueDatabase::findValue(name)->value); }
int32_t integer(const char* name) { return GameValueInt::read(GameValueDatabase::findValue(name)->value); }

template <class T>
const T* payload(const MessageRecord* record) {
  // A record shorter than T yields null, which the handlers treat as nothing to do. The cast
  // relies on T starting with its MessageRecord header.
  return record != nullptr && record->size >= sizeof(T) ? static_cast<const T*>(static_cast<const void*>(record)) : nullptr;
}
} // namespace

GameSubsystem* CrowdSystem::make(KtIAllocPool* heap) { return ktPoolNew<CrowdSystem>(heap); }

CrowdSystem::CrowdSystem() {
  using C = MessageDelegate::Callback;
  void (CrowdSystem::*handlers[10])(MessageRecord*) = {
      &CrowdSystem::onLights,          &CrowdSystem::onBegin,         &CrowdSystem::onStart,
      &CrowdSystem::onRestart,         &CrowdSystem::onDriverFinished, &CrowdSystem::onPositionChanged,
      &CrowdSystem::onTimeTrialLap,    &CrowdSystem::onEliminationStarted, &CrowdSystem::onRaceInitialise,
      &CrowdSystem::onRaceUninitialise};
  for (uint32_t i = 0; i < 10; ++i) m_delegates[i].callback = C::fromMember(this, handlers[i]);
  // -1 means not looked up yet; 0 could not serve, because it is a valid instance index.
  for (int32_t& index : m_instances) index = -1;
}

// The callbacks are bound to this object, so they must leave the bus before it is gone.
CrowdSystem::~CrowdSystem() { unsubscribeDelegates(m_delegates, 10); }

// Names above the fixed ones are formatted on first use into a static table, so the returned
// pointer stays valid. Kind 19 gives "TrackSpecific 01", 38 "TrackSpecific 20", 39 plain "Idle",
// 40 "Idle 02" and 58 "Idle 20".
const char* CrowdSystem::kindName(int32_t kind) {
  static char names[kKinds][20];
  if (kind < 0 || kind >= kKinds) return "";
  if (kind < kTrackSpecific) return kNamed[kind];
  // An empty first character marks a name that has not been built yet.
  if (names[kind][0] == '\0') {
    if (kind < kIdle) std::snprintf(names[kind], sizeof(names[kind]), "TrackSpecific %02d", kind - kTrackSpecific + 1);
    else if (kind == kIdle) std::snprintf(names[kind], sizeof(names[kind]), "Idle");
    else std::snprintf(names[kind], sizeof(names[kind]), "Idle %02d", kind - kIdle + 1);
  }
  return names[kind];
}

KtErrorCode CrowdSystem::initialise() {
  subscribeAll();
  return 0;
}

void CrowdSystem::subscribeAll() { subscribeDelegates(m_delegates, kEvents, 10, "CrowdSystem"); }

// Without the database or the instance the range stays all zero, which contains() rejects for any
// real month, so that season is simply never greeted.
CrowdSystem::DateRange CrowdSystem::readRange(const char* instance) const {
  DateRange range;
  const GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr) return range;
  uint8_t found = 0;
  GameValueCollection dates = GameValueCollection(values, "crowds.eventdates", "EventDate").findInstanceByName(instance, &found);
  if (found == 0) return range;
  range.startMonth = GameValueInt::read(dates.getField("startdate_month")->value);
  range.startDay = GameValueInt::read(dates.getField("startdate_day")->value);
  range.endMonth = GameValueInt::read(dates.getField("enddate_month")->value);
  range.endDay = GameValueInt::read(dates.getField("enddate_day")->value);
  return range;
}

void CrowdSystem::activate() {
  subscribeAll();
  m_christmas = readRange("christmas");
  m_halloween = readRange("halloween");
  m_valentine = readRange("valentine");
  tm local{};
  // A fixed calendar time takes precedence over the clock. tm_year counts from 1900, and if the
  // conversion fails m_year keeps its earlier value.
  if (KtTime::toLocalTime(m_calendarTime != 0 ? m_calendarTime : KtTime::getSeconds(), local) != 0) m_year = local.tm_year + 1900;
  const int32_t first = integer("crowds.parameters.chinesenewyear_first");
  const int32_t last = integer("crowds.parameters.chinesenewyear_last");
  // Only the years from first to last have an instance of their own, bounds included; others share
  // the default one. The name must be settled before readRange uses it below.
  if (m_year < first || m_year > last) std::snprintf(m_chineseNewYear, sizeof(m_chineseNewYear), "chinesenewyear_default");
  else std::snprintf(m_chineseNewYear, sizeof(m_chineseNewYear), "chinesenewyear_%d", m_year);
  m_newYear = readRange(m_chineseNewYear);
  enabled = 1;
}

// Both end days count as inside. With 24 October to 2 November, 31 October and 2 November pass and
// 3 November fails. The range has to lie within one calendar year: with startMonth 12 and endMonth
// 1 no month gets past the first test.
bool CrowdSystem::DateRange::contains(int32_t month, int32_t day) const {
  if (month < startMonth || month > endMonth) return false;
  if (month == startMonth && day < startDay) return false;
  return !(month == endMonth && day > endDay);
}

// The race application state's flag, or the race flow itself where a race runs without that state
// (the program's sample race).
bool CrowdSystem::raceRunning() const {
  const RaceFlowQueries* flow = RaceFlowQueries::get();
  return RaceFlowRequests::get().raceRunning || (flow != nullptr && flow->getRaceFlowState() == kRaceFlowRunning);
}

int32_t CrowdSystem::instanceOf(int32_t kind) {
  if (kind < 0 || kind >= kKinds) return -1;
  // The index is cached once found. A negative result leaves the entry negative, so the next call
  // searches again.
  if (m_instances[kind] < 0) {
    const GameValueDatabase* values = GameValueDatabase::instance();
    if (values == nullptr) return -1;
    m_instances[kind] = GameValueCollection(values, "crowds.crowdmessages", "CrowdMessage").indexOfInstance(kindName(kind));
  }
  return m_instances[kind];
}

void CrowdSystem::raise(int32_t kind) {
  const int32_t index = instanceOf(kind);
  if (index < 0) return;
  GameValueCollection message =
      GameValueCollection(GameValueDatabase::instance(), "crowds.crowdmessages", "CrowdMessage").getInstance(index);
  const int32_t priority = GameValueInt::read(message.getField("message_priority")->value);
  // An empty slot has priority -1, so a message of priority 0 or more gets in. With 5 pending, a 4
  // is dropped and another 5 replaces it.
  if (priority < m_slots[0].priority) return;  // ties: the later wins
  // The lifetime also tells update() that something is pending: only a value above 0 is shown and
  // then cleared there.
  m_slots[0] = {kind, priority, GameValueFloat::readNumber(message.getField("message_lifetime")->value)};
}

// The kind's parameters drawn for one crowd into out; false without an instance.
bool CrowdSystem::buildRequest(int32_t kind, int32_t* force, CrowdPlayRequest* out) {
  const int32_t index = instanceOf(kind);
  if (index < 0) return false;
  GameValueCollection m = GameValueCollection(GameValueDatabase::instance(), "crowds.crowdmessages", "CrowdMessage").getInstance(index);
  auto f = [&m](const char* field) { return GameValueFloat::readNumber(m.getField(field)->value); };
  // Each call takes a new random number, which is why crowds given the same kind differ from one
  // another.
  auto range = [&](const char* low, const char* high) { return m_random.rangeFloat(f(low), f(high)); };
  out->from = static_cast<uint32_t>(GameValueInt::read(m.getField("from")->value));
  out->to = static_cast<uint32_t>(GameValueInt::read(m.getField("to")->value));
  out->repeatable = GameValueBool::read(m.getField("repeatable")->value);
  out->vector = {range("animationx_min", "animationx_max"), range("animationy_min", "animationy_max"),
                 range("animationz_min", "animationz_max"), range("animationw_min", "animationw_max")};
  out->delay = range("delay_min", "delay_max");
  out->holdTime = range("timestill_min", "timestill_max");
  out->noiseScale = range("noisescale_min", "noisescale_max");
  out->frameDuration = range("frameduration_min", "frameduration_max");
  out->swipeDuration = range("swipeduration_min", "swipeduration_max");
  out->occupyingTime = range("occupyingtime_min", "occupyingtime_max");
  // Built from the upper limits instead of the drawn values, so it covers the longest case and is
  // equal for all crowds of a kind. Maxima of 0.1 for the frame, 2 for the swipe and 0.5 for the
  // noise give 0.1 + 2 x 1.5 = 3.1.
  out->extraHoldTime = f("frameduration_max") + f("swipeduration_max") * (1.0f + f("noisescale_max"));
  *force = GameValueInt::read(m.getField("force")->value);
  return true;
}

// Plays at once, without regard to the pending message or its priority.
void CrowdSystem::showMessageOnCrowd(CrowdComponent* crowd, int32_t kind) {
  CrowdPlayRequest request;
  int32_t force = 0;
  if (crowd != nullptr && buildRequest(kind, &force, &request)) crowd->playAnimation(request, force);
}

void CrowdSystem::showIdleMessage(CrowdComponent* crowd) {
  // Without idle messages there is no range to draw from.
  const int32_t count = integer("crowds.parameters.idle_number");
  // There are 59 - 39 = 20 idle kinds; a larger configured number is refused rather than clamped,
  // and the crowd then gets nothing.
  if (count <= 0 || count > kKinds - kIdle) return;
  showMessageOnCrowd(crowd, kIdle + m_random.rangeInt(0, count));
}

// Every crowd, each with its own draw; national colours stand still for 20 s at once.
void CrowdSystem::showOnAll(int32_t kind, bool national) {
  // Without a crowd list the count is 0, so the message is logged and played nowhere.
  const uint32_t n = m_crowds != nullptr ? m_crowds->count() : 0;
  KtLog::outputArgs("GAME", "Crowds: \"%s\" on %u crowds\n", kindName(kind), n);
  for (uint32_t i = 0; i < n; ++i) {
    CrowdPlayRequest request;
    int32_t force = 0;
    // The kind is the same for every crowd, so a missing instance would fail for the rest as well
    // and the loop can end.
    if (!buildRequest(kind, &force, &request)) return;
    // Set after buildRequest, which would otherwise overwrite these values; the animation vector,
    // delay and durations stay as drawn.
    if (national) force = 2, request.holdTime = 20.0f, request.occupyingTime = 20.0f;
    (*m_crowds)[i]->playAnimation(request, force);
  }
}

void CrowdSystem::initialiseRace(const KtVector<CrowdComponent*>* crowds, const char* trackCountry) {
  // Only the pointer is kept, so the list must stay alive until onRaceUninitialise clears it.
  m_crowds = crowds;
  m_countryTimer = number("crowds.parameters.trackspecific_starttime");
  m_seasonTimer = number("crowds.parameters.realworld_starttime");
  m_teamTimer = number("crowds.parameters.teamracing_starttime");
  m_creditsTimer = number("crowds.parameters.credits_starttime");
  m_countryIndex = m_seasonMessage = m_teamIndex = m_creditsIndex = -1;
  m_raceOverShown = false;
  m_eliminationTimer = 0.0f;
  const GameValueDatabase* values = GameValueDatabase::instance();
  // The row in "tracks.Countries" doubles as the offset into the track-specific kinds: row 0 is
  // kind 19, "TrackSpecific 01", and row 19 is kind 38. The table's order therefore decides which
  // colours a country gets. An unknown country leaves -1 and no national message.
  if (trackCountry != nullptr && values != nullptr)
    m_countryIndex = GameValueCollection(values, "tracks.Countries", "Country").indexOfInstance(trackCountry);
  KtLog::outputArgs("GAME", "Crowds: %u crowds, country %s (%d)\n", crowds != nullptr ? crowds->count() : 0,
                    trackCountry != nullptr ? trackCountry : "none", m_countryIndex);
  if (m_countryIndex >= 0) refreshCrowds();
}

void CrowdSystem::refreshCrowds() {
  for (uint32_t i = 0; m_crowds != nullptr && i < m_crowds->count(); ++i) (*m_crowds)[i]->reset();
  if (m_countryIndex >= 0) {
    raise(kTrackSpecific + m_countryIndex);
    // Shown here directly instead of at the next update. What goes out is whatever holds the slot
    // after raise(), so a waiting message of higher priority is shown in place of the colours.
    if (m_slots[0].kind != kNone) showOnAll(m_slots[0].kind, true);
  }
  // Clears the slot even when no country is known, so a message raised before the refresh does not
  // appear after it.
  m_slots[0] = Slot{};
}

void CrowdSystem::seasonalStep(float t) {
  // A timer at or below 0 is switched off; only the last line of this method arms it again.
  if (m_seasonTimer <= 0.0f) return;
  m_seasonTimer -= t;
  if (m_seasonTimer > 0.0f) return;
  // The calendar is consulted only until a season is found; later expiries repeat the same
  // message.
  if (m_seasonMessage < 0) {
    ++m_seasonalChecks;
    tm local{};
    if (KtTime::toLocalTime(m_calendarTime != 0 ? m_calendarTime : KtTime::getSeconds(), local) == 0) return;
    // tm_mon counts from 0, so 25 December is stored as 25 and 12.
    m_today[0] = local.tm_mday, m_today[1] = local.tm_mon + 1;
    const std::pair<const DateRange*, int32_t> ranges[] = {
        {&m_christmas, kChristmas}, {&m_halloween, kHalloween}, {&m_valentine, kValentine}, {&m_newYear, kChineseNewYear}};
    // The first matching range wins, so the order of the list settles overlaps: a day in both the
    // Valentine and the New Year range shows Valentine.
    for (const auto& [range, kind] : ranges)
      if (m_seasonMessage < 0 && range->contains(m_today[1], m_today[0])) m_seasonMessage = kind;
    if (m_seasonMessage < 0) return;  // the timer stays expired: no second check this race
  }
  raise(m_seasonMessage);
  m_seasonTimer = number("crowds.parameters.realworld_refreshtime");
}

KtErrorCode CrowdSystem::update(float dt) {
  if (const RaceFlowQueries* flow = RaceFlowQueries::get()) {
    m_facts.raceManager = true;
    m_facts.raceTime = flow->getTimeSinceEnter();
  }
  // A step of 0 freezes the country, season and elimination timers while no race runs; a pending
  // message is still shown.
  const float t = raceRunning() ? dt : 0.0f;
  if (m_countryTimer > 0.0f) {
    m_countryTimer -= t;
    // Without a country the timer is not rearmed and stays expired for the rest of the race.
    if (m_countryTimer <= 0.0f && m_countryIndex >= 0) {
      raise(kTrackSpecific + m_countryIndex);
      m_countryTimer = number("crowds.parameters.trackspecific_refreshtime");
    }
  }
  seasonalStep(t);
  if (m_eliminationTimer > 0.0f) {
    m_eliminationTimer -= t;
    if (m_eliminationTimer <= 0.0f) raise(kElimination);
  }
  // Comes after the timers, so a message they raise goes out in the same update, while one raised
  // from the bus waits for the next.
  if (m_slots[0].lifetime > 0.0f) {
    showOnAll(m_slots[0].kind, false);
    m_slots[0] = Slot{};
  }
  uint32_t entrants = 0;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) ++entrants;
  for (uint32_t i = 1; i <= entrants && i < kSlots; ++i) {
    if (m_slots[i].lifetime <= 0.0f) continue;
    m_slots[i].lifetime -= dt;
    if (m_slots[i].lifetime <= 0.0f) m_slots[i] = Slot{};
  }
  return 0;
}

// The bus.

void CrowdSystem::onLights(MessageRecord* record) {
  struct Lights {
    MessageRecord header;
    uint32_t light;
  };
  // Only the lowest bit counts: a light value of 3 raises the countdown, 2 does not.
  if (const Lights* lights = payload<Lights>(record); lights != nullptr && (lights->light & 1u) != 0) raise(kCountdown);
}

void CrowdSystem::onBegin(MessageRecord*) { raise(kCountdown); }
void CrowdSystem::onStart(MessageRecord*) { raise(kStartRace); }
void CrowdSystem::onRestart(MessageRecord*) { refreshCrowds(); }

void CrowdSystem::onDriverFinished(MessageRecord*) {
  // Only the first finisher raises the message; initialiseRace() clears the flag for the next
  // race.
  if (m_raceOverShown) return;
  m_raceOverShown = true;
  raise(kOver);
}

void CrowdSystem::onPositionChanged(MessageRecord* record) {
  struct Position {
    MessageRecord header;
    void* kart;
    int32_t previous;
    int32_t current;
  };
  const Position* p = payload<Position>(record);
  // Positions count from 0, so only a kart that has just taken the lead gets past this line.
  if (p == nullptr || !m_facts.raceManager || p->current != 0 || !raceRunning() || !m_facts.polePositionMode) return;
  // Lead changes before the configured delay are ignored. raceTime is the value stored by the last
  // update().
  if (m_facts.raceTime >= number("pole_position_rules.pole_position_rule.race_start_delay")) raise(kPole);
}

void CrowdSystem::onTimeTrialLap(MessageRecord* record) {
  const CrowdTimeTrialLapEvent* lap = payload<CrowdTimeTrialLapEvent>(record);
  if (lap != nullptr && m_facts.timeTrialMode && lap->record != 0) raise(kLapRecord);
}

void CrowdSystem::onEliminationStarted(MessageRecord* record) {
  const CrowdEliminationStartedEvent* e = payload<CrowdEliminationStartedEvent>(record);
  if (e == nullptr) return;
  // The message is due elimination_time seconds ahead of the elimination. A countdown of 30 with a
  // lead of 5 gives 25; a countdown of 3 gives -2 and is raised to 0.1, because update() ignores a
  // timer that is not above 0. A new event overwrites a timer still running.
  const float timer = e->countdown - number("crowds.parameters.elimination_time");
  m_eliminationTimer = timer > 0.1f ? timer : 0.1f;
}

void CrowdSystem::onRaceInitialise(MessageRecord*) {
  GameSubsystem* system = owner != nullptr ? owner->getEnvironmentSystem() : nullptr;
  // The owner hands back the base type, so the type is checked before the downcast; any other
  // system counts as no environment and leaves the race without crowds.
  EnvironmentSystem* environment = system != nullptr && KtObjectTypeInfo::isA(system->getType(), &EnvironmentSystem::s_typeInfo)
                                       ? static_cast<EnvironmentSystem*>(system)
                                       : nullptr;
  const char* country = nullptr;
  const Database* database = Database::instance();
  const TrackDatabaseEntry* track = database != nullptr ? database->findTrack(CurrentRaceSettings::getCurrent().trackName) : nullptr;
  if (track != nullptr && track->base != nullptr) country = GameValueString::read(track->base->countryName->value);
  initialiseRace(environment != nullptr ? &environment->crowdList() : nullptr, country);
}

// The crowd list belongs to the environment, so the pointer must not outlast the race. Timers at 0
// are off until the next initialiseRace().
void CrowdSystem::onRaceUninitialise(MessageRecord*) {
  m_crowds = nullptr;
  m_countryIndex = m_seasonMessage = m_teamIndex = m_creditsIndex = -1;
  m_countryTimer = m_seasonTimer = m_teamTimer = m_creditsTimer = m_eliminationTimer = 0.0f;
}
