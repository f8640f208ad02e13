// Score award messages: batching pending scores on the host, applying them on clients.
#include "progression/entrants/score_net_messages.h"

#include "base/core/kt_log.h"
#include "framework/game_clock.h"
#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"
#include "framework/kart_view.h"
#include "progression/entrants/entrant.h"

#include <algorithm>
#include <cstddef>

namespace {
// Carries race-mode scores from the game host to the other peers. On the host, update waits out
// the send interval, picks up to four entrants whose score is marked sendPending, packs their
// totals and awards into one message and clears the marks. onScoreAwards unpacks it slot by slot
// and hands each entrant's score its total and awards. Award display times cross as time left and
// are added to the receiver's own race time. The ids listed here share one receiver that only
// decodes.
constexpr uint32_t kOtherIds[] = {82, 83, 84, 85};

// Each array element is a field of its own, in the order of the message's members.
struct AwardSchema {
  // The id, two arrays of 4, three arrays of 6 and the end mark: 1 + 8 + 18 + 1 = 28 fields. The
  // constructor fills exactly these, so a new array must be counted here too.
  NetField fields[1 + 2 * ScoreAwardMessage::kSlots + 3 * ScoreAwardMessage::kAwards + 1];
  AwardSchema() {
    using M = ScoreAwardMessage;
    NetField* f = fields;
    *f++ = netFieldUInt(offsetof(M, header.id), 255);
    // The step of 4 is the byte size of one element.
    for (uint32_t i = 0; i < M::kSlots; ++i) *f++ = netFieldUInt(offsetof(M, kartIndex) + 4 * i, 12);
    for (uint32_t i = 0; i < M::kSlots; ++i) *f++ = netFieldUInt(offsetof(M, total) + 4 * i, 100000);
    for (uint32_t i = 0; i < M::kAwards; ++i) *f++ = netFieldInt(offsetof(M, awardPoints) + 4 * i, -10000, 10000);
    // The range admits 4, one past the last slot; the receiver compares with slots 0 to 3, so such
    // an award matches none.
    for (uint32_t i = 0; i < M::kAwards; ++i) *f++ = netFieldUInt(offsetof(M, awardSlot) + 4 * i, 4);
    for (uint32_t i = 0; i < M::kAwards; ++i)
      *f++ = netFieldQuantised(offsetof(M, awardTimeLeft) + 4 * i, 0.0f, M::kMaxTimeLeft, 0.1f);
    *f = netFieldEnd();
  }
};
// Filled by its constructor at start-up, so schema() must not be called from another file's static
// initialisation.
const AwardSchema g_awardSchema;

using O = ScoreNetOtherMessage;
const NetField g_schema82[] = {netFieldUInt(offsetof(O, header.id), 255), netFieldU16(offsetof(O, first)),
                               netFieldU16(offsetof(O, second)), netFieldEnd()};
const NetField g_schema83[] = {netFieldUInt(offsetof(O, header.id), 255), netFieldU16(offsetof(O, first)),
                               netFieldU16(offsetof(O, second)), netFieldBool(offsetof(O, flag)), netFieldEnd()};
const NetField g_schemaIdOnly[] = {netFieldUInt(offsetof(O, header.id), 255), netFieldEnd()};
} // namespace

ScoreAwardMessage::ScoreAwardMessage() {
  // Slots that update leaves untouched keep this index, and receivers skip them.
  for (uint32_t& index : kartIndex) index = KartView::kNoKart;
}

const NetField* ScoreAwardMessage::schema() { return g_awardSchema.fields; }

const NetField* ScoreNetOtherMessage::schema(uint32_t id) {
  switch (id) {
  case 82: return g_schema82;
  case 83: return g_schema83;
  case 84:
  case 85: return g_schemaIdOnly;
  default: return nullptr;
  }
}

KtErrorCode ScoreNetMessages::registerHandlers(NetworkMessageRouter& router) {
  using Handler = NetworkMessageRouter::Handler;
  for (uint32_t id : kOtherIds)
    if (KtErrorCode code = NetMessageCategoryRegistry::bind(router, id, Handler::fromMember(this, &ScoreNetMessages::onOther))) return code;
  return NetMessageCategoryRegistry::bind(router, kAward, Handler::fromMember(this, &ScoreNetMessages::onScoreAwards));
}

void ScoreNetMessages::unregisterHandlers(NetworkMessageRouter& router) {
  for (uint32_t id : kOtherIds) NetMessageCategoryRegistry::unbind(router, id);
  NetMessageCategoryRegistry::unbind(router, kAward);
}

void ScoreNetMessages::update(float dt) {
  // Role 0 is the game host; other peers do not even run the timer.
  if (netGameRole() != 0) return;
  sendTimer += dt;
  if (!(sendTimer > kSendInterval)) return;
  Entrant* pending[ScoreAwardMessage::kSlots] = {};
  uint32_t count = 0;
  // the four earliest pending changes; an equal time goes after the one already taken
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    Entrant* entrant = it.get();
    if (entrant->raceScore == nullptr || entrant->raceScore->sendPending == 0) continue;
    // Insertion by pendingSince: with 1.0 and 3.0 held, an entrant of 2.0 moves at from 2 to 1 and
    // the 3.0 shifts to index 2.
    uint32_t at = count;
    while (at > 0 && pending[at - 1]->raceScore->pendingSince > entrant->raceScore->pendingSince) --at;
    // Four are held and none is later than this one; it stays marked and waits for another
    // message.
    if (at == ScoreAwardMessage::kSlots) continue;
    if (count < ScoreAwardMessage::kSlots) ++count;
    // count has already grown unless the list was full. When full, the last entry is overwritten;
    // its entrant keeps its mark for a later message.
    std::move_backward(pending + at, pending + count - 1, pending + count);
    pending[at] = entrant;
  }
  // Leaves sendTimer running, so the first change after a quiet spell goes out at the next update.
  if (count == 0) return;
  ScoreAwardMessage message;
  const float now = GameClock::getRaceTime();
  uint32_t awards = 0;
  for (uint32_t slot = 0; slot < count; ++slot) {
    EntrantScore& score = *pending[slot]->raceScore;
    message.kartIndex[slot] = KartView::netIndex(pending[slot]->kart);
    // The wire field is unsigned, so a total below 0 is sent as 0.
    message.total[slot] = static_cast<uint32_t>(score.total < 0 ? 0 : score.total);
    // All slots share the six award places, earliest pending entrant first. Awards beyond them are
    // not sent later, as awardCount is cleared below; the total is sent either way.
    for (uint32_t k = 0; k < score.awardCount && awards < ScoreAwardMessage::kAwards; ++k, ++awards) {
      message.awardPoints[awards] = score.awards[k].points;
      message.awardSlot[awards] = slot;
      const float left = score.awards[k].showUntil - now;
      message.awardTimeLeft[awards] = left < 0.0f ? 0.0f : std::min(left, ScoreAwardMessage::kMaxTimeLeft);
    }
    // Reached only for entrants in this message, so those left out stay pending.
    score.sendPending = 0;
    score.pendingSince = 0.0f;
    score.awardCount = 0;
  }
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll,
                                   NetFieldSchema::toBytes(&message, ScoreAwardMessage::schema()));
  // Restarts from 0 without carrying over the excess, so two messages are always more than
  // kSendInterval apart.
  sendTimer = 0.0f;
}

void ScoreNetMessages::onScoreAwards(const NetworkMessage& received) {
  ScoreAwardMessage message;
  if (NetFieldSchema::fromBytes(received.payload, &message, ScoreAwardMessage::schema(), "score awards") != 0) return;
  const float now = GameClock::getRaceTime();
  for (uint32_t slot = 0; slot < ScoreAwardMessage::kSlots; ++slot) {
    Kart* kart = KartView::byNetIndex(message.kartIndex[slot]);
    Entrant* entrant = kart != nullptr ? KartView::get()->entrantOf(*kart) : nullptr;
    EntrantScore* score = entrant != nullptr ? entrant->raceScore : nullptr;
    // Covers empty slots as well as entrants without a score.
    if (score == nullptr) continue;
    int32_t points[ScoreAwardMessage::kAwards];
    float showUntil[ScoreAwardMessage::kAwards];
    uint32_t n = 0;
    for (uint32_t k = 0; k < ScoreAwardMessage::kAwards; ++k) {
      // The points test is needed besides the slot test: an unused award has slot 0 and would
      // otherwise count as slot 0's.
      if (message.awardPoints[k] == 0 || message.awardSlot[k] != slot) continue;
      points[n] = message.awardPoints[k];
      // With 1.5 s left and a race time of 40.0 here, the award shows until 41.5.
      showUntil[n++] = now + message.awardTimeLeft[k];
    }
    // Also called with n at 0, since a total can change without an award to show.
    score->applyNetworkScore(static_cast<int32_t>(message.total[slot]), points, showUntil, n);
  }
}

void ScoreNetMessages::onOther(const NetworkMessage& received) {
  ScoreNetOtherMessage message(received.id);
  const NetField* schema = ScoreNetOtherMessage::schema(received.id);
  // read to refuse what does not hold; nothing changes either way
  if (schema != nullptr) (void)NetFieldSchema::fromBytes(received.payload, &message, schema, "score message");
}
