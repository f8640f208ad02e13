// The multiplayer championship score table and its message 90.
#include "race/flow/race_score_system.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "progression/entrants/entrant.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {
// Keeps a running points total for the local peer and shares it with the session, while
// remembering what other peers last reported. Outgoing, addScore and resetScores change localScore
// and then call send, which a session change also triggers. Incoming, the router hands message 90
// to onScore, which decodes it and passes it to record. getScoreOfPeer joins the two sides,
// reading localScore for the local peer and the table for others. initialise has to run before
// reports can arrive, and shutdown undoes its handler and session subscription.
RaceScoreSystem* g_scores = nullptr;
constexpr uint32_t kChannel = 5;

// The score bound of 1000 stays above kMaxScore, so a capped local score of 999 fits the field.
const NetField g_scoreSchema[] = {netFieldUInt(offsetof(RaceScoreMessage, header.id), 255),
                                  netFieldUInt(offsetof(RaceScoreMessage, peerId), 65535),
                                  netFieldUInt(offsetof(RaceScoreMessage, score), 1000), netFieldEnd()};
} // namespace

const NetField* RaceScoreMessage::schema() { return g_scoreSchema; }

// Returns nonzero on failure, and out is meaningful only when the result is 0. The id inside the
// payload is checked as well, although the router has already matched the message by its own id.
KtErrorCode RaceScoreMessage::decode(const NetworkMessage& message, RaceScoreMessage& out) {
  if (KtErrorCode code = NetFieldSchema::fromBytes(message.payload, &out, schema(), "championship score 90")) return code;
  if (out.header.id != kId) return KT_FAIL(KtErr::kMalformed, "RaceScoreSystem: message 90 carries id %u", out.header.id);
  return 0;
}

RaceScoreSystem::RaceScoreSystem() { g_scores = this, setCurrent(this); }

// Shutting down first removes the handler and the delegate, both of which are bound to this
// object. The global is cleared only if it still points here, so destroying an older system does
// not hide a newer one.
RaceScoreSystem::~RaceScoreSystem() {
  (void)shutdown();
  if (g_scores == this) g_scores = nullptr, setCurrent(nullptr);
}

GameSubsystem* RaceScoreSystem::make(KtIAllocPool* heap) { return ktPoolNew<RaceScoreSystem>(heap); }

RaceScoreSystem* RaceScoreSystem::get() { return g_scores; }

KtErrorCode RaceScoreSystem::initialise() {
  // A messaging object set before this call is kept.
  if (network == nullptr) network = &NetworkMessaging::get();
  // On failure m_registered stays false, so a later shutdown does not unregister a handler this
  // object never installed.
  if (KtErrorCode code = network->router().registerHandler(
          RaceScoreMessage::kId, NetworkMessageRouter::Handler::fromMember(this, &RaceScoreSystem::onScore)))
    return KT_FAIL(code, "RaceScoreSystem: cannot register message 90");
  m_registered = true;
  // A hash of 0 means not subscribed, which keeps a second initialise from subscribing twice.
  // Failure here is only a warning, because score changes are still sent without it.
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && sessionDelegate.hash == 0)
    if (bus->subscribe("NetworkSessionChanged", &sessionDelegate) != 0)
      KtLog::warning("GAME", "RaceScoreSystem: session changes will not resend the score\n");
  KtDebugConsole& console = KtDebugConsole::instance();
  // While the console is not ready the flag stays false and a later initialise tries again. Once
  // tried, the command is not registered a second time, even if the attempt failed.
  if (!m_commandRegistered && console.isInitialised()) {
    if (KtErrorCode code = console.registerCommand("multiplayer_score_render", "Enable/disable rendering of multiplayer score data",
                                                   "%s[enable|disable|1|0]",
                                                   KtConsoleHandler::fromMember(this, &RaceScoreSystem::onRenderCommand),
                                                   KtConsoleCompletion{}))
      (void)KT_FAIL(code, "RaceScoreSystem: cannot register multiplayer_score_render");
    m_commandRegistered = true;
  }
  enabled = 1;
  return 0;
}

KtErrorCode RaceScoreSystem::shutdown() {
  // m_registered implies that network is set, since initialise fills it before registering.
  if (m_registered) network->router().unregisterHandler(RaceScoreMessage::kId);
  m_registered = false;
  if (sessionDelegate.hash != 0) {
    if (MessageSystem* bus = MessageSystem::get()) bus->unsubscribe(sessionDelegate.hash, &sessionDelegate);
    sessionDelegate.hash = 0;
  }
  return 0;
}

void RaceScoreSystem::send() {
  NetworkMessaging& messaging = network != nullptr ? *network : NetworkMessaging::get();
  const uint32_t peer = messaging.localPeerId();
  if (peer == 0) return;  // offline: nobody to tell
  RaceScoreMessage message;
  message.peerId = peer;
  message.score = localScore;
  messaging.sendToAll(RaceScoreMessage::kId, NetFieldSchema::toBytes(&message, RaceScoreMessage::schema()), kChannel, false);
}

void RaceScoreSystem::resetScores() {
  localScore = 0;
  send();
}

// Computer drivers have no player and are filtered out here together with remote entrants, whose
// own devices report their scores.
void RaceScoreSystem::addScore(const Entrant* entrant, uint32_t points) {
  if (entrant == nullptr || entrant->player == nullptr || entrant->isRemote()) return;
  // The second test catches unsigned wraparound. 990 + 20 gives 1010 and is capped to 999; 10 +
  // 0xFFFFFFFF wraps to 9, which is below 10, and is capped too.
  const uint32_t total = localScore + points;
  localScore = total > kMaxScore || total < localScore ? kMaxScore : total;
  send();
}

uint32_t RaceScoreSystem::getScoreOfPeer(uint32_t peerId) const {
  const NetworkMessaging& messaging = network != nullptr ? *network : NetworkMessaging::get();
  // Peer 0 means offline, so it must not match a local id of 0 and return the local score.
  if (peerId != 0 && peerId == messaging.localPeerId()) return localScore;
  for (uint32_t i = 0; i < m_peerCount; ++i)
    if (peerScores[i].peerId == peerId) return peerScores[i].score;
  return 0;
}

uint32_t RaceScoreSystem::getScoreOfPlayer(const Player& player) const {
  // 0 names no session peer, though a report may carry it
  return player.networkId != 0 ? getScoreOfPeer(player.networkId) : 0;
}

// Moves the reporting peer to the front and keeps one entry per peer id. With A, B, C in the
// table, a report from C gives C, A, B.
void RaceScoreSystem::record(uint32_t peerId, uint32_t score) {
  uint32_t from = m_peerCount;
  for (uint32_t i = 0; i < m_peerCount; ++i)
    if (peerScores[i].peerId == peerId) from = i;
  if (from == m_peerCount) {
    if (m_peerCount < kMaxPeers) ++m_peerCount;
    from = m_peerCount - 1;  // a full table lets its oldest entry fall off
  }
  // Runs from the back so that each entry is copied before it is overwritten; entries behind from
  // keep their places.
  for (uint32_t i = from; i > 0; --i) peerScores[i] = peerScores[i - 1];
  peerScores[0] = {peerId, score};
}

void RaceScoreSystem::onScore(const NetworkMessage& message) {
  RaceScoreMessage score;
  if (RaceScoreMessage::decode(message, score) == 0) record(score.peerId, score.score);
}

int RaceScoreSystem::onRenderCommand(const KtConsoleArgs&, const char* line) {
  char word[16] = {};
  char extra[2] = {};
  // The widths leave room for the terminators. The second conversion exists to detect surplus
  // text: "enable now" yields 2 and is refused, as are a null or blank line.
  const int words = line != nullptr ? std::sscanf(line, "%15s %1s", word, extra) : 0;
  if (words != 1) return KtErr::kInvalid;
  if (std::strcmp(word, "enable") == 0 || std::strcmp(word, "1") == 0) {
    renderScores = 1;
  } else if (std::strcmp(word, "disable") == 0 || std::strcmp(word, "0") == 0) {
    renderScores = 0;
  } else {
    KtDebugConsole::instance().print("Invalid argument");
    return KtErr::kInvalid;
  }
  return 0;
}
