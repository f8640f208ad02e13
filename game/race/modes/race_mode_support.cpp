// What the race-mode systems share.
#include "race/modes/race_mode_support.h"

#include "base/core/kt_log.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/game_clock.h"
#include "framework/game_stand_in_systems.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/osd_screen_fade_data.h"
#include "framework/player.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "ui/common/ui_common.h"

#include <cstdio>

namespace RaceModeSupport {
namespace {
// A missing entry and an entry without a value both come out as null, so the readers below have
// one case to cover with their fallback.
const GameValue* valueOf(const char* name) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  return entry != nullptr ? entry->value : nullptr;
}
} // namespace

float readFloat(const char* name) { return GameValueFloat::readNumber(valueOf(name), 0.0f); }

int32_t readInt(const char* name) {
  const GameValue* value = valueOf(name);
  // The type is tested first because a float value has to be read as a float. The cast then cuts
  // toward zero, so 2.9 gives 2 and -2.9 gives -2.
  if (value != nullptr && value->getType() == GameValueType::kFloat) return static_cast<int32_t>(GameValueFloat::read(value));
  return GameValueInt::read(value, 0);
}

bool readBool(const char* name) { return GameValueBool::read(valueOf(name), false); }

float listAt(const GameValueEntry* entry, uint32_t index) {
  const GameValue* value = entry != nullptr ? entry->value : nullptr;
  // The value may hold either kind of list, so the float list is tried first and the int list
  // next. The index is checked against the list's own count before the element is touched.
  if (const KtVector<float>* list = GameValueFloatList::getList(value)) return index < list->count() ? (*list)[index] : 0.0f;
  if (const KtVector<int32_t>* list = GameValueIntList::getList(value))
    return index < list->count() ? static_cast<float>((*list)[index]) : 0.0f;
  return 0.0f;
}

int32_t playerCount() {
  int32_t n = 0;
  // Entrants without a player add 0, so the result can be smaller than the number of entrants in
  // the race.
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) n += it.get()->player != nullptr ? 1 : 0;
  return n;
}

const GameValueEntry* rulesField(const char* path, const char* type, const char* field) {
  GameValueCollection rules(GameValueDatabase::instance(), path, type);
  // Exactly four players pick instance 1; three or five pick instance 0. The players are counted
  // again on every call, so the choice follows the entrants as they are at that moment.
  return rules.getInstance(playerCount() == 4 ? 1 : 0).getField(field);
}

void addPoints(Entrant* entrant, int32_t points) {
  // A finished score is closed in both directions: later gains and later losses are dropped alike.
  if (entrant == nullptr || entrant->score.finished != 0) return;
  // the entrant's perks scale what it earns; the race-mode score keeps the same figure
  points = EntrantScore::scalePoints(entrant, points);
  // The scaled figure is what lands here, so a caller that needs the exact change must compare the
  // score before and after. A figure that is zero after scaling is not passed on to the race
  // score.
  entrant->score.points += points;
  if (entrant->raceScore != nullptr && points != 0) entrant->raceScore->addScaledPoints(points, GameClock::getRaceTime());
}

void displayName(const Entrant& entrant, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return;
  // Emptying the buffer first makes an empty string mean that no name was found, which the test
  // after the player's name relies on.
  buffer[0] = '\0';
  if (entrant.player != nullptr) entrant.player->getName(buffer, size, true);
  if (buffer[0] != '\0') return;
  const UiCommon* common = UiCommon::instance();
  const char* driver = common != nullptr && entrant.driverRow != Entrant::kNoRow
                           ? common->getDriverDisplayNameByIndex(entrant.driverRow, 1, static_cast<int32_t>(entrant.femaleVariant))
                           : nullptr;
  if (driver != nullptr && driver[0] != '\0') {
    std::snprintf(buffer, size, "%s", driver);
    return;
  }
  entrant.getName(buffer, size, true);
}

void postOnScreenMessage(const Entrant* entrant, int32_t kind, uint8_t flag, const char* text, int32_t extraId) {
  // The header must stay the first member: post hands the bus its address together with the size
  // of the whole record. Text is cut to 63 characters and a terminator, and a null text travels as
  // an empty string.
  struct {
    MessageRecord header;
    const Entrant* entrant;
    int32_t kind;
    uint8_t flag;
    char text[64];
    int32_t extraId;
  } message{{}, entrant, kind, flag, {}, extraId};
  if (text != nullptr) std::snprintf(message.text, sizeof(message.text), "%s", text);
  post(message, "OSDONSCREENMESSAGE");
}

// Points carry their sign; the trophy mode passes a negative number here for a loss.
void postScoreIncrease(const Entrant* entrant, int32_t points, const Entrant* other) {
  struct {
    MessageRecord header;
    const Entrant* entrant;
    int32_t points;
    const Entrant* other;
  } message{{}, entrant, points, other};
  post(message, "SCOREINCREASE");
}

void postScreenFade(const Entrant* entrant, float from, float to, float time) {
  OsdScreenFadeData fade;  // opaque black
  fade.entrant = entrant;
  fade.startOpacity = from;
  fade.targetOpacity = to;
  fade.duration = time;
  postScreenFadeRequest(fade);
}

void postSound(int32_t id, const Entrant* entrant, int32_t second) {
  // Without an audio player the sound is skipped without a report. The cast is there because the
  // call takes a non-const entrant.
  if (AudioEventPlayer* audio = AudioEventPlayer::get())
    (void)audio->postEvent(id, second, 409, 409, 9, 1, 3, const_cast<Entrant*>(entrant), nullptr, 0, nullptr, 1);
}

RaceManagerSystem* raceManager() {
  const KartSystem* system = KartSystem::get();
  return system != nullptr ? system->raceManager : nullptr;
}

int32_t raceFlowState() {
  const RaceManagerSystem* manager = raceManager();
  return manager != nullptr ? manager->getRaceFlowState() : 0;
}

float raceTime() {
  const RaceManagerSystem* manager = raceManager();
  // Falling back to the game clock still gives callers a time to subtract from, as the trophy
  // start timer does.
  return manager != nullptr ? manager->raceTime : GameClock::getRaceTime();
}

// The session is tested first, so a device playing alone decides without the host question being
// asked.
bool isAuthority(NetworkMessaging& network) { return !network.isSessionActive() || network.isGameHost(); }

Kart* leader() {
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next())
    if (it.current->getRacePosition().position == 0) return it.current;
  return nullptr;
}

int32_t kartCount() {
  int32_t n = 0;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) ++n;
  return n;
}

// With four karts the last has position 3 and the one before it position 2. If those two have
// covered 760 and 900, the gap of 140 exceeds a minimum of 100 and the answer is true; a gap of
// exactly 100 gives false. A lone kart is last, but no kart matches the second position, so the
// loop ends in false.
bool lastAndTooFarBehind(const Kart& kart, float minDistance) {
  if (!(minDistance > 0.0f) || kart.getRacePosition().position + 1 != kartCount()) return false;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next())
    if (it.current->getRacePosition().position + 2 == kartCount())
      return it.current->getRacePosition().raceDistance - kart.getRacePosition().raceDistance > minDistance;
  return false;
}

Entrant* entrantOfSlot(uint32_t slot) {
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
    if (static_cast<uint32_t>(it.get()->slotIndex) == slot) return it.get();
  return nullptr;
}

void subscribe(MessageDelegate* delegates, const char* const* names, uint32_t count, const char* owner) {
  MessageSystem* bus = MessageSystem::get();
  // A hash of 0 marks a delegate that is not subscribed, so calling this twice does not subscribe
  // one twice. names and delegates run in parallel. A refused name is logged and the rest are
  // still tried.
  for (uint32_t i = 0; i < count && bus != nullptr; ++i)
    if (delegates[i].hash == 0 && bus->subscribe(names[i], &delegates[i]) != 0)
      KtLog::warning("GAME", "%s: cannot hear \"%s\"\n", owner, names[i]);
}

void unsubscribe(MessageDelegate* delegates, uint32_t count) {
  MessageSystem* bus = MessageSystem::get();
  for (uint32_t i = 0; i < count; ++i) {
    // The hash is needed to find the subscription, so it is cleared after this call. It is cleared
    // without a bus too, which leaves the delegate ready for a later subscribe.
    if (delegates[i].hash != 0 && bus != nullptr) bus->unsubscribe(delegates[i].hash, &delegates[i]);
    delegates[i].hash = 0;
  }
}
} // namespace RaceModeSupport
