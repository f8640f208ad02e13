// Race currencies: the wallets, the requests to the owning peer and their answers.
#include "progression/entrants/race_currencies.h"

#include "base/core/kt_log.h"
#include "framework/game_services.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "progression/entrants/entrant.h"

#include <algorithm>
#include <cstddef>

namespace {
using M = RaceCurrencyNetMessage;
constexpr uint32_t kChannel = 4;

NetField idField() { return netFieldUInt(offsetof(M, header.id), 255); }
// The number given to an integer field is the largest value it carries. Kart 12 is one past the
// last slot and is what kartIndex returns for no valid slot.
const NetField kValueSchema[] = {idField(), netFieldUInt(offsetof(M, kart), 12), netFieldUInt(offsetof(M, index), 6),
                                 netFieldRaw32(offsetof(M, value)), netFieldEnd()};
const NetField kAwardSchema[] = {idField(), netFieldUInt(offsetof(M, kart), 12), netFieldUInt(offsetof(M, index), 6),
                                 netFieldUInt(offsetof(M, amount), 16385), netFieldEnd()};
// Request ids wrap at 65535, so the bound of 65536 leaves room for one value that is not an issued
// id.
const NetField kSpendSchema[] = {idField(),
                                 netFieldUInt(offsetof(M, kart), 12),
                                 netFieldBool(offsetof(M, requireAfford)),
                                 netFieldUInt(offsetof(M, index), 6),
                                 netFieldUInt(offsetof(M, amount), 16384),
                                 netFieldUInt(offsetof(M, requestId), 65536),
                                 netFieldEnd()};
const NetField kResultSchema[] = {idField(), netFieldUInt(offsetof(M, kart), 12), netFieldUInt(offsetof(M, requestId), 65536),
                                  netFieldBool(offsetof(M, success)), netFieldEnd()};

// A null result, for an entrant without a player or profile, makes the wallet use its own amounts
// for stars.
ProfileExperience* profileOf(const Entrant* entrant) {
  if (entrant == nullptr || entrant->player == nullptr || entrant->player->profile == nullptr) return nullptr;
  return &entrant->player->profile->experience;
}

// The resource table's cap; a table without the row caps nothing.
uint32_t capOf(uint32_t index) {
  // The index goes straight into the table, so callers must have checked it against the number of
  // currencies. Without a players system there is no cap either.
  PlayersSystem* players = PlayersSystem::get();
  const uint32_t cap = players != nullptr ? players->tables().caps[index] : 0;
  return cap != 0 ? cap : 0xFFFFFFFFu;
}

// A negative slotIndex becomes a huge unsigned number, so it cannot match a kart number read from
// a message.
Entrant* entrantOfSlot(uint32_t slot) {
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next())
    if (static_cast<uint32_t>(entrant->slotIndex) == slot) return entrant;
  return nullptr;
}

// Awards and spends change saved stars: only the host, or the owning peer itself, may ask.
bool mayRequest(const Entrant& entrant, uint32_t sender) {
  NetworkMessaging& messaging = NetworkMessaging::get();
  if (!messaging.isSessionActive()) return true;
  const NetworkSessionView session = messaging.session();
  // The test against 0 keeps an entrant without a peer id from matching a sender of 0.
  return sender == session.hostPeer || sender == session.localPeer || (entrant.peerId != 0 && sender == entrant.peerId);
}
} // namespace

const NetField* RaceCurrencyNetMessage::schema(uint32_t id) {
  switch (id) {
  case RaceCurrencies::kValue: return kValueSchema;
  case RaceCurrencies::kAward: return kAwardSchema;
  case RaceCurrencies::kSpend: return kSpendSchema;
  case RaceCurrencies::kSpendResult: return kResultSchema;
  default: return nullptr;
  }
}

// Stars of an entrant with a profile live in that profile, and amounts is not consulted for them.
// The other currencies, and stars without a profile, come from amounts.
uint32_t RaceCurrencyWallet::get(uint32_t index) const {
  if (index >= kCurrencies) return 0;
  if (ProfileExperience* profile = index == kStars ? profileOf(owner) : nullptr) return profile->getResource(index);
  return amounts[index];
}

void RaceCurrencyWallet::award(uint32_t index, uint32_t amount) {
  if (index >= kCurrencies) return;
  if (ProfileExperience* profile = index == kStars ? profileOf(owner) : nullptr) return profile->addResource(index, amount);
  // The sum is made in 64 bits so that it cannot wrap before the cap is applied: 4294967290 plus
  // 10 would become 4 in 32 bits, but here stops at the cap.
  amounts[index] = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{amounts[index]} + amount, capOf(index)));
}

void RaceCurrencyWallet::spend(uint32_t index, uint32_t amount) {
  if (index >= kCurrencies) return;
  if (ProfileExperience* profile = index == kStars ? profileOf(owner) : nullptr) {
    (void)profile->spendResource(index, amount, true);
    return;
  }
  // Testing first keeps the unsigned subtraction from wrapping: spending 5 from 3 leaves 0. A
  // spend that does not require the full amount can get here short.
  amounts[index] = amount > amounts[index] ? 0 : amounts[index] - amount;
}

RaceCurrencies& RaceCurrencies::operator=(const RaceCurrencies& other) {
  if (this == &other) return *this;
  Entrant* const self = owner;
  localOwner = other.localOwner;
  owned = other.owned;
  mirror = other.mirror;
  for (uint32_t i = 0; i < kMaxPending; ++i) pending[i] = other.pending[i];
  pendingCount = other.pendingCount;
  nextRequestId = other.nextRequestId;
  // Set again after the wallets are copied, so that this object stays tied to its own entrant and
  // not to the one copied from.
  setOwner(self);
  return *this;
}

void RaceCurrencies::setLocalOwner(bool local) {
  // Only the change from mirror to owner copies the amounts, so the balance last received carries
  // on. Repeating the call while already owner must not do it, or an old mirror would overwrite
  // newer amounts.
  if (localOwner == 0 && local) {
    for (uint32_t i = 0; i < RaceCurrencyWallet::kCurrencies; ++i) owned.amounts[i] = mirror.get(i);
    setReadableStars(owned);
  }
  localOwner = local ? 1 : 0;
}

// Ignored on a device that does not own the wallet; its copy changes through applyMirror.
void RaceCurrencies::setValue(uint32_t index, uint32_t value) {
  if (localOwner == 0 || index >= RaceCurrencyWallet::kCurrencies) return;
  owned.amounts[index] = value;
  if (index == RaceCurrencyWallet::kStars) setReadableStars(owned);
  sendValue(index);
}

void RaceCurrencies::requestAward(uint32_t index, uint32_t amount) {
  // the race flow raises the finishing flag exactly while it posts the finish
  if (owner != nullptr && owner->score.finished != 0 && UiFlow::instance().raceFinishing == 0) return;
  RaceCurrencyNetMessage message(kAward);
  message.kart = kartIndex();
  message.index = index;
  // Held to the largest amount the award schema carries: 20000 becomes 16385. This happens before
  // the route is chosen, so offline awards have the same limit.
  message.amount = std::min<uint32_t>(amount, 16385);
  sendToOwner(message);
}

void RaceCurrencies::requestSpend(uint32_t index, uint32_t amount, const Callback& callback, bool requireAfford) {
  if (owner != nullptr && owner->score.finished != 0) return;
  // Without a callback the request keeps this id, which tells applySpend to send no answer, and no
  // pending entry is made.
  uint32_t id = kNoAnswer;
  if (!callback.isEmpty()) {
    id = nextRequestId;
    nextRequestId = (id + 1) & 0xFFFFu;
    if (pendingCount == kMaxPending) {
      KtLog::outputArgs("GAME", "RaceCurrencies: slot %u has %u spends open; request %u refused\n", kartIndex(), kMaxPending, id);
      // With no room to remember the request, it is refused at once and never sent, so nothing is
      // spent without its caller hearing of it.
      callback(0);
      return;
    }
    // The entry must be stored before sending. Offline, sendToOwner runs the spend and its answer
    // before it returns, and applySpendResult has to find the callback here.
    pending[pendingCount++] = Pending{id, callback, 0.0f};
  }
  RaceCurrencyNetMessage message(kSpend);
  message.kart = kartIndex();
  message.requireAfford = requireAfford ? 1 : 0;
  message.index = index;
  message.amount = std::min<uint32_t>(amount, 16384);
  message.requestId = id;
  sendToOwner(message);
}

void RaceCurrencies::update(float dt) {
  for (uint32_t i = 0; i < pendingCount;) {
    pending[i].age += dt;
    if (pending[i].age < kPendingTimeout) {
      ++i;
      continue;
    }
    KtLog::outputArgs("GAME", "RaceCurrencies: spend %u of slot %u unanswered; refused\n", pending[i].requestId, kartIndex());
    // The index is not advanced after a time-out: applySpendResult removes the entry, so the next
    // one now sits at i. The loop reads pendingCount afresh each time, so a callback may add a
    // request.
    applySpendResult(pending[i].requestId, false);
  }
}

// Runs on the owning device: credits the wallet, announces the pickup and then sends the new
// amount to the other peers.
void RaceCurrencies::applyAward(uint32_t index, uint32_t amount) {
  if (localOwner == 0 || index >= RaceCurrencyWallet::kCurrencies) return;
  owned.award(index, amount);
  if (index == RaceCurrencyWallet::kStars) setReadableStars(owned);
  PlayersSystem* players = PlayersSystem::get();
  Player* player = owner != nullptr ? owner->player : nullptr;
  if (player != nullptr && player->profile != nullptr && players != nullptr && players->getLeadPlayer() == player)
    player->profile->analytics.raceCurrencyAwards += amount;
  // The header has to come first, because post receives its address together with the size of the
  // whole struct.
  struct {
    MessageRecord header;
    Entrant* entrant;
    uint32_t index;
    uint32_t amount;
  } picked{{}, owner, index, amount};
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&picked.header, "RESOURCEPICKEDUP", sizeof(picked));
  postPerkEvent(owner, 41);
  KtLog::outputArgs("GAME", "RaceCurrencies: slot %u awarded %u of currency %u, now %u\n", kartIndex(), amount, index, owned.get(index));
  sendValue(index);
}

// Either refuses and leaves the wallet untouched, or spends and shares the new amount. The sender
// is needed only for the answer, which goes back to the peer that asked.
void RaceCurrencies::applySpend(uint32_t index, uint32_t amount, uint32_t requestId, bool requireAfford, uint32_t sender) {
  if (localOwner == 0 || index >= RaceCurrencyWallet::kCurrencies) return;
  if (requireAfford && !owned.canAfford(index, amount)) {
    // each gate a kart short of stars passes asks again for the same amount
    const uint64_t refusal = uint64_t{index} << 32 | amount;
    // The currency fills the upper 32 bits and the amount the lower ones, so one comparison covers
    // both. A repeat of the last refusal is logged only with frame traces on, but is still
    // answered.
    if (KtLog::frameTraces() || refusal != lastRefusal)
      KtLog::outputArgs("GAME", "RaceCurrencies: slot %u cannot spend %u of currency %u (has %u)\n", kartIndex(), amount, index,
                        owned.get(index));
    lastRefusal = refusal;
    if (requestId != kNoAnswer) answer(sender, requestId, false);
    return;
  }
  owned.spend(index, amount);
  if (index == RaceCurrencyWallet::kStars) setReadableStars(owned);
  KtLog::outputArgs("GAME", "RaceCurrencies: slot %u spent %u of currency %u, now %u\n", kartIndex(), amount, index, owned.get(index));
  sendValue(index);
  if (requestId != kNoAnswer) answer(sender, requestId, true);
  // Tested after the answer. When no session is active the answer runs the caller's callback
  // first, so the balance read here includes anything the callback changed.
  if (owned.get(index) == 0) postPerkEvent(owner, 42);
}

void RaceCurrencies::applySpendResult(uint32_t requestId, bool success) {
  for (uint32_t i = 0; i < pendingCount; ++i) {
    if (pending[i].requestId != requestId) continue;
    // The callback is copied and its entry removed before the call. The shift overwrites the slot,
    // and the callback may itself open a new spend or drop others, which must not meet a
    // half-changed list. An id with no entry, such as an answer after the time-out, is ignored.
    const Callback callback = pending[i].callback;
    for (uint32_t j = i + 1; j < pendingCount; ++j) pending[j - 1] = pending[j];
    --pendingCount;
    callback(success ? 1 : 0);
    return;
  }
}

// Drops the entries without calling them, for an object that must not be called any more. A spend
// already sent is not withdrawn; its answer will simply find no entry.
void RaceCurrencies::forgetCallbacksOf(const void* object) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < pendingCount; ++i)
    if (pending[i].callback.object() != object) pending[kept++] = pending[i];
  pendingCount = kept;
}

void RaceCurrencies::applyMirror(uint32_t index, uint32_t value) {
  if (localOwner != 0 || index >= RaceCurrencyWallet::kCurrencies) return;
  // The old amount is read before it is replaced, since the perk events depend on the change: a
  // rise posts 41 and a fall to zero posts 42, as award and spend do on the owner.
  const uint32_t stored = mirror.get(index);
  if (stored < value) postPerkEvent(owner, 41);
  else if (stored != 0 && value == 0) postPerkEvent(owner, 42);
  mirror.amounts[index] = value;
  if (index == RaceCurrencyWallet::kStars) setReadableStars(mirror);
}

// Each test guards the next step: the id picks the schema, the slot finds the racer, and then the
// index and the sender are checked before a wallet is touched.
void RaceCurrencies::onMessage(const NetworkMessage& message) {
  RaceCurrencyNetMessage read(message.id);
  const NetField* schema = RaceCurrencyNetMessage::schema(message.id);
  if (schema == nullptr || NetFieldSchema::fromBytes(message.payload, &read, schema, "RaceCurrencies") != 0) return;
  Entrant* entrant = entrantOfSlot(read.kart);
  if (entrant == nullptr) return;  // no such racer here: nothing to change
  RaceCurrencies& currencies = entrant->currencies;
  // the schema lets index reach 6; the wallets have six currencies
  if (message.id != kSpendResult && read.index >= RaceCurrencyWallet::kCurrencies) {
    KtLog::outputArgs("GAME", "RaceCurrencies: message %u names currency %u; dropped\n", message.id, read.index);
    return;
  }
  if ((message.id == kAward || message.id == kSpend) && !mayRequest(*entrant, message.sender)) {
    KtLog::outputArgs("GAME", "RaceCurrencies: message %u for slot %u from peer %u, neither host nor owner; dropped\n", message.id,
                      read.kart, message.sender);
    return;
  }
  switch (message.id) {
  case kValue: currencies.applyMirror(read.index, read.value); break;
  case kAward: currencies.applyAward(read.index, read.amount); break;
  case kSpend: currencies.applySpend(read.index, read.amount, read.requestId, read.requireAfford != 0, message.sender); break;
  // Only a spend result can get here, because an id without a schema was dropped above.
  default: currencies.applySpendResult(read.requestId, read.success != 0); break;
  }
}

uint32_t RaceCurrencies::kartIndex() const {
  return owner != nullptr && owner->slotIndex >= 0 && owner->slotIndex < 12 ? static_cast<uint32_t>(owner->slotIndex) : 12;
}

void RaceCurrencies::setReadableStars(const RaceCurrencyWallet& wallet) {
  // Perks read the stars as a float, which is exact up to 16777216.
  if (owner != nullptr) owner->perkMachine.values.readable.setValue(1, static_cast<float>(wallet.get(RaceCurrencyWallet::kStars)));
}

void RaceCurrencies::sendValue(uint32_t index) {
  NetworkMessaging& messaging = NetworkMessaging::get();
  if (!messaging.isSessionActive()) return;  // no other peer mirrors it
  RaceCurrencyNetMessage message(kValue);
  message.kart = kartIndex();
  message.index = index;
  // Read through get, so stars held in a profile are sent with their profile amount.
  message.value = owned.get(index);
  messaging.sendToAll(kValue, NetFieldSchema::toBytes(&message, kValueSchema), kChannel, false);
}

void RaceCurrencies::sendToOwner(const RaceCurrencyNetMessage& message) {
  NetworkMessaging& messaging = NetworkMessaging::get();
  if (!messaging.isSessionActive()) {
    // offline the owner is this device: its handler runs at once
    if (message.header.id == kAward) applyAward(message.index, message.amount);
    else applySpend(message.index, message.amount, message.requestId, message.requireAfford != 0, 0);
    return;
  }
  const uint32_t peer = owner != nullptr ? owner->peerId : 0;
  if (peer != 0 && !messaging.session().hasPeer(peer)) {
    KtLog::outputArgs("GAME", "RaceCurrencies: slot %u has no peer in the session; message %u not sent\n", kartIndex(), message.header.id);
    return;  // a spend waits for its time-out
  }
  // The schema is looked up by the message's id, so awards and spends share this path.
  messaging.sendToPeer(peer, message.header.id, NetFieldSchema::toBytes(&message, RaceCurrencyNetMessage::schema(message.header.id)), kChannel, true);
}

void RaceCurrencies::answer(uint32_t sender, uint32_t requestId, bool success) {
  NetworkMessaging& messaging = NetworkMessaging::get();
  // With no session the asker is this same object, so the result goes straight to its pending
  // list.
  if (!messaging.isSessionActive()) return applySpendResult(requestId, success);
  RaceCurrencyNetMessage message(kSpendResult);
  // The asking peer uses this slot to find the same entrant, whose pending list holds the request.
  message.kart = kartIndex();
  message.requestId = requestId;
  message.success = success ? 1 : 0;
  messaging.sendToPeer(sender, kSpendResult, NetFieldSchema::toBytes(&message, kResultSchema), kChannel, true);
}
