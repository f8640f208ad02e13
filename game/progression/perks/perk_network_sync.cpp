// The perk messages' senders on the perks' side, and the readable values' rate-limited stream.
#include "progression/perks/perk_network_sync.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_nodes.h"
#include "progression/perks/perk_net_messages.h"

namespace {
// Decides for each perk change whether it travels as a message or is applied directly to the
// entrant's machine. Direct application is the fallback when the handlers were not taken or the
// messages cannot name an entrant, so perks keep working on this device. Readable values take
// another path: storeReadableValue writes them at once and asks the row's ticket for a send, and
// sendReadableValues, called with the frame's time, sends them at the paced rate.
PerkNetworkSync* s_sync = nullptr;

// Whether the messages can name the entrant: listed under its id, and the id within the wire's range.
bool addressable(const Entrant& entrant) {
  // The limit equals the largest entrant id in the message schemas: 12 can be sent, 13 cannot. The
  // pointer comparison below then refuses an entrant whose id is listed for a different object.
  if (entrant.id > 12) return false;
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* e = it.get(); it.next())
    if (e->id == entrant.id) return e == &entrant;
  return false;
}

// Without the limiter: its kind's interval (milliseconds, as the limiter reads it), 0.1 s
// without the game value.
float sendInterval() {
  const GameValueEntry* rate = GameValueDatabase::findValue("network.send_rate_limiting.perk_readable_values.send_rate_0");
  // A game value of 250 gives 0.25 s; a missing, zero or negative one falls through to 0.1 s.
  const float ms = rate != nullptr ? GameValueFloat::readNumber(rate->value, 0.0f) : 0.0f;
  return ms > 0.0f ? ms / 1000.0f : 0.1f;
}
} // namespace

PerkNetworkSync::PerkNetworkSync(NetworkMessaging* messagingToUse) : m_messaging(messagingToUse) {
  // A failure is not fatal. m_registered stays false, which sends every later change down the
  // direct path.
  if (KtErrorCode code = PerkNetMessages::registerHandlers(messaging().router()))
    KtLog::warning("GAME", "Perks: the perk messages' handlers are taken (%s)\n", KtError::name(code));
  else m_registered = true;
  if (s_sync == nullptr) s_sync = this;
  reset();
}

PerkNetworkSync::~PerkNetworkSync() {
  // Handlers are given back only if this object took them; otherwise it would remove those of
  // another owner. The messaging must still exist at this point.
  if (m_registered) PerkNetMessages::unregisterHandlers(messaging().router());
  if (s_sync == this) s_sync = nullptr;
}

PerkNetworkSync* PerkNetworkSync::get() { return s_sync; }

NetworkMessaging& PerkNetworkSync::messaging() const { return m_messaging != nullptr ? *m_messaging : NetworkMessaging::get(); }

void PerkNetworkSync::reset() {
  for (auto& row : valueMirror)
    for (float& v : row) v = 0.0f;
  // With its ticket unregistered an entrant is passed over by sendReadableValues until
  // storeReadableValue registers the ticket again.
  for (NetRateLimitTicket& ticket : valueTickets) ticket.unregister();
}

void PerkNetworkSync::sendFlag(Entrant& entrant, uint32_t bit, bool value) {
  // bits past the wire's 77 stay on this device
  if (!m_registered || bit > 77 || !addressable(entrant)) return entrant.perkMachine.flags.readable.deliver(bit, value);
  PerkNetMessages::sendFlag(entrant, bit, value, &messaging());
}

void PerkNetworkSync::sendCountedFlag(const Entrant& entrant, uint32_t index, bool raised) {
  // No direct path is needed: the caller's own block holds the change already, and the message
  // serves the other devices only.
  if (m_registered && addressable(entrant)) PerkNetMessages::sendRemoteFlag(entrant, index, raised, &messaging());
}

void PerkNetworkSync::storeReadableValue(Entrant& entrant, uint32_t index, float value) {
  if (index >= kValues) return;
  // The value is written before the row is checked, so an entrant outside the 12 rows still has
  // its value here and merely is not streamed.
  entrant.perkMachine.values.readable.values[index] = value;
  const uint32_t row = static_cast<uint32_t>(entrant.slotIndex);
  if (row >= kRows) return;
  valueMirror[row][index] = value;
  NetRateLimitTicket& ticket = valueTickets[row];
  ticket.registerPaced(kTicketKind);
  if (ticket.queued == 0) ticket.requestSend();  // a queued one waits for its kind's next grant
}

void PerkNetworkSync::sendValue(Entrant& entrant, uint32_t slot, float value) {
  PerkPropertyValueSlot* target = entrant.perkMachine.values.writable.getSlot(slot);
  if (target == nullptr) return;
  if (!m_registered || !addressable(entrant)) return target->deliver(value);
  PerkNetMessages::sendPropertyValue(entrant, slot, value, &messaging());
}

void PerkNetworkSync::sendEffectStart(Entrant& target, const PerkEffect& effect, const Entrant& owner, int32_t value) {
  // The wire carries 0 to 8, so a value such as 9 or -1 starts the effect directly on this
  // device's machine instead of being cut to the range.
  if (!m_registered || !addressable(target) || !addressable(owner) || value < 0 || value > 8)
    return target.perkMachine.startEffect(&effect, const_cast<Entrant*>(&owner), value);
  PerkNetMessages::sendApplyFrom(target, effect.id, owner, static_cast<uint32_t>(value), &messaging());
}

void PerkNetworkSync::sendIcon(Entrant& entrant, const PerkEffect* effect, float age, bool paused) {
  if (!m_registered || !addressable(entrant)) return entrant.perkMachine.setIcon(effect, age, paused);
  PerkNetMessages::sendTimed(entrant, effect != nullptr ? effect->id : PerkNetMessage::kNoPerk, age, paused, &messaging());
}

void PerkNetworkSync::sendInstant(Entrant& target, const Entrant& source, const PerkInstant& instant) {
  if (!m_registered || !addressable(target) || !addressable(source))
    return target.perkMachine.executeInstant(&instant, const_cast<Entrant*>(&source));
  PerkNetMessages::sendTarget(target, source, instant.id, &messaging());
}

void PerkNetworkSync::sendReadableValues(float dt) {
  if (!m_registered || !messaging().isSessionActive()) return;
  const float interval = sendInterval();
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next()) {
    // The slot index is checked first because it indexes valueTickets below; the cast turns a
    // negative one into a large number that fails the same test.
    if (static_cast<uint32_t>(entrant->slotIndex) >= kRows || !entrant->perkMachine.isSimulatedHere() || !addressable(*entrant)) continue;
    NetRateLimitTicket& ticket = valueTickets[entrant->slotIndex];
    if (ticket.registered == 0) continue;
    ticket.pace(dt, interval);
    if (ticket.maySend == 0) continue;
    // The message reads the machine's current values, so several stores between two sends go out
    // as one message with the latest of them.
    PerkNetMessages::sendReadableValues(*entrant, &messaging());
    ++readableValueSends;
    ticket.markSent();
    // the limiter's ticket waits for the next change; a self-paced one keeps its pace
    if (ticket.queued != 0) ticket.unregister();
  }
}
