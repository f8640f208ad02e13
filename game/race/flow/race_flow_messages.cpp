// The race flow's messages over the field schemas, and the checks an order passes before it is applied.
#include "race/flow/race_flow_messages.h"

#include "base/core/kt_log.h"
#include "framework/network/network_messaging.h"

#include <cmath>
#include <cstddef>

namespace {
using Request = RaceFlowRequestMessage;
using Order = RaceFlowStateMessage;
// Of the header only the id is listed, so deliverLocally is not carried by these fields. The state
// fields reach up to kRaceFlowNoState, the value an unset message holds.
const NetField g_requestSchema[] = {netFieldUInt(offsetof(Request, header.id), 255),
                                    netFieldUInt(offsetof(Request, fromState), kRaceFlowNoState),
                                    netFieldUInt(offsetof(Request, requestedState), kRaceFlowNoState),
                                    netFieldUInt(offsetof(Request, peerId), 65535), netFieldEnd()};
const NetField g_orderSchema[] = {netFieldUInt(offsetof(Order, header.id), 255),
                                  netFieldUInt(offsetof(Order, newState), kRaceFlowNoState),
                                  netFieldFloat(offsetof(Order, enterTime)), netFieldEnd()};

// Fills out before the id is checked, so after a failure its contents must not be used; onRequest
// and onOrder both return at once.
template <typename M> KtErrorCode decodeFields(const NetworkMessage& message, M& out, const char* name) {
  if (KtErrorCode code = NetFieldSchema::fromBytes(message.payload, &out, M::schema(), name)) return code;
  if (out.header.id != M::kId)
    return KT_FAIL(KtErr::kMalformed, "RaceFlowSystem: %s carries id %u", name, out.header.id);
  return 0;
}
} // namespace

const NetField* RaceFlowRequestMessage::schema() { return g_requestSchema; }
const NetField* RaceFlowStateMessage::schema() { return g_orderSchema; }

// The states are not checked here: onRequest drops a stale fromState, and a requestedState out of
// range is refused when the resulting order is decoded.
KtErrorCode RaceFlowMessages::decode(const NetworkMessage& message, RaceFlowRequestMessage& out) {
  return decodeFields(message, out, "race-flow request 104");
}

KtErrorCode RaceFlowMessages::decode(const NetworkMessage& message, const NetworkMessaging& network, RaceFlowStateMessage& out) {
  if (KtErrorCode code = decodeFields(message, out, "race-flow order 105")) return code;
  if (out.newState >= kRaceFlowStateCount)
    return KT_FAIL(KtErr::kInvalid, "RaceFlowSystem: order 105 names state %u, dropped", out.newState);
  // Comparisons with NaN are false, and no clock passes infinity, so getTimeInState would stay at
  // 0 and the race time with it.
  if (!std::isfinite(out.enterTime))
    return KT_FAIL(KtErr::kInvalid, "RaceFlowSystem: order 105 carries a time that is not a number, dropped");
  const NetworkSessionView session = network.session();
  // Offline, this device's own orders come back through the same handler, so the local peer is the
  // expected sender.
  const uint32_t authority = session.active ? session.hostPeer : session.localPeer;
  if (message.sender != authority)
    return KT_FAIL(KtErr::kInvalid, "RaceFlowSystem: order 105 from peer %u, not the host %u, dropped", message.sender,
                   authority);
  return 0;
}
