// The kart nodes: a world object's kart (and its agreement across devices), a kart's place, the
// crowd's messages and the removal of a projectile by its object.
#include "race/scripting/kart_id_event_nodes.h"

#include "base/text/kt_hash.h"
#include "track/environment/crowd_system.h"
#include "events/kt_event_signal_context.h"
#include "framework/network/net_message_send_policy.h"
#include "framework/player.h"
#include "game_module.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "ui/scripting/visual_scripting_net_handler.h"
#include "ui/scripting/visual_scripting_system.h"
#include "weapons/weapons/race_system_weapons.h"
#include "weapons/weapons/weapon_powerup_component.h"
#include "world/kt_world_object_store.h"

#include <cstring>

namespace game {

namespace {
// A device that is not the host reports its own kart with this policy; the host's answer goes out
// with kReliableAll instead.
const NetMessageSendPolicy kReliableHost{0, NetMessageSendPolicy::kHost};
// Compared with gameRole(). Besides this role, applyKartIndex singles out role 2, which applies an
// index without sending anything.
constexpr int32_t kHost = 0;
// The crowd's time-trial message kinds.
constexpr int32_t kTimetrialGood = 9, kTimetrialBad = 10;
} // namespace

// Names are looked up by their djb2 hash, so the strings here must match the graph's names
// exactly. Registration comes last and its error code becomes the result of bind, which the synced
// node checks before it adds its own inputs.
KtErrorCode KartIDEventNode::bind(KtEventNodeSetup& setup) {
  // Kept as a pointer into the graph's data, so each trigger compares the id found there at that
  // moment.
  m_object = setup.findData<const KtWorldObjectId>(KtHash::djb2("ObjectID"));
  m_kartIndex = setup.findPort<int32_t>(KtHash::djb2("KartIndex"));
  m_isKart = setup.findOutputId(KtHash::djb2("IsKart"));
  m_isLocalKart = setup.findOutputId(KtHash::djb2("IsLocalKart"));
  m_isNotKart = setup.findOutputId(KtHash::djb2("IsNotKart"));
  (void)setup.bindInput(KtHash::djb2("GetKartIndex"), KtEventInputHandler::fromMember(this, &KartIDEventNode::onGetKartIndex));
  return registerWithSystem();
}

// Walks the karts and compares the raw bytes of each kart's object key with the id; the first
// match wins. Without a match the result is -1 and local is false, so callers must test the index
// before they use it.
int32_t KartIDEventNode::findKart(const KtWorldObjectId& id, bool& local) {
  local = false;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next())
    if (std::memcmp(it.current->getObjectKey(), id.bytes, sizeof(id.bytes)) == 0) {
      local = it.current->isLocal();
      return it.index;
    }
  return -1;
}

// Without an "ObjectID" nothing fires at all, not even "IsNotKart". An id that belongs to no kart
// fires "IsNotKart" and leaves "KartIndex" at its earlier value.
void KartIDEventNode::onGetKartIndex(KtEventSignalContext* context, uint32_t) {
  if (m_object == nullptr) return;
  bool local = false;
  const int32_t index = findKart(*m_object, local);
  if (index < 0) {
    (void)context->fireOutput(m_isNotKart);
    return;
  }
  // The port is written before the outputs fire, so nodes behind them read the new index. A local
  // kart fires both "IsKart" and "IsLocalKart".
  if (m_kartIndex) m_kartIndex.set(index);
  (void)context->fireOutput(m_isKart);
  if (local) (void)context->fireOutput(m_isLocalKart);
}

// Mixes three values that do not depend on memory addresses: the hash of string bucket 0, the
// node's offset from that bucket, and the image size. With a hash of 10 and an offset of 4, the
// second step gives 10 * 33 = 330, then 330 ^ 4 = 334.
uint32_t KartIDSyncEventNode::deriveKey(const KtEventNodeSetup& setup) {
  // The graph's names and the node's place in its image are the same on every device that loaded
  // the same graph, and differ between graphs and between nodes of one graph.
  const KtValuePackage* package = setup.getPackage();
  const uint8_t* strings = package != nullptr ? package->getBucketData(0) : nullptr;
  // Without the strings or the node's section there is no offset to take, so the node gets kNoKey.
  if (strings == nullptr || setup.getNode().section == nullptr) return kNoKey;
  uint32_t key = KtHash::djb2Bytes(strings, package->getElementCount(0));
  key = key * 33u ^ static_cast<uint32_t>(setup.getNode().section - strings);
  key = key * 33u ^ package->getImageSize();
  // kNoKey is reserved for "no key"; a mix that happens to equal it has its lowest bit flipped.
  return key == kNoKey ? key ^ 1u : key;
}

// The base bind finds the ports and outputs and registers the node; if it fails, no key is derived
// and the net handler never hears of the node.
KtErrorCode KartIDSyncEventNode::bind(KtEventNodeSetup& setup) {
  if (KtErrorCode code = KartIDEventNode::bind(setup)) return code;
  m_context = setup.getContext();
  // onGetKartIndex is virtual, so this handler reaches the synced override although it is named
  // through the base class. The cast makes the object's type agree with the member pointer.
  const auto get = KtEventInputHandler::fromMember(static_cast<KartIDEventNode*>(this), &KartIDEventNode::onGetKartIndex);
  (void)setup.bindInput(KtHash::djb2("ObjectID"), get);
  (void)setup.bindInput(KtHash::djb2("Reset"), KtEventInputHandler::fromMember(this, &KartIDSyncEventNode::onReset));
  // The key is set before addNode, so the net handler is never given a node whose key is still to
  // come.
  netKey = deriveKey(setup);
  if (VisualScriptingSystem* hub = system())
    if (VisualScriptingNetHandler* net = hub->netHandler()) (void)net->addNode(this);
  return 0;
}

// Undoes the addNode of bind before the base class unbinds; a missing system or net handler is
// skipped, as it is there.
KtErrorCode KartIDSyncEventNode::unbind() {
  if (VisualScriptingSystem* hub = system())
    if (VisualScriptingNetHandler* net = hub->netHandler()) (void)net->removeNode(this);
  return VisualScriptingSystemNode::unbind();
}

// Unlike the base version, a match does not fire directly: applyKartIndex decides whether this
// device answers, asks the host or stays silent. "IsNotKart" remains a purely local answer.
void KartIDSyncEventNode::onGetKartIndex(KtEventSignalContext* context, uint32_t) {
  if (m_object == nullptr) return;
  bool local = false;
  const int32_t index = findKart(*m_object, local);
  if (index < 0) {
    (void)context->fireOutput(m_isNotKart);
    return;
  }
  applyKartIndex(index, local);
}

// Role 2 applies the index at once. The host does so only for a kart driven on it, after telling
// all peers. Another device sends its own kart's index to the host and returns; m_synced and the
// outputs then wait for onKartIndexMessage. For example, local kart 3 on such a device sends 3 and
// fires nothing yet.
void KartIDSyncEventNode::applyKartIndex(int32_t kartIndex, bool local) {
  const int32_t role = gameRole();
  if (role != 2) {
    if (!local) return;  // the kart's own device speaks for it
    if (role != kHost) {
      VisualScriptingNetHandler::sendKartId(kReliableHost, netKey, static_cast<uint8_t>(kartIndex));
      return;
    }
    VisualScriptingNetHandler::sendKartId(NetMessageSendPolicy::kReliableAll, netKey, static_cast<uint8_t>(kartIndex));
  }
  m_synced = kartIndex;
  if (m_kartIndex) m_kartIndex.set(m_synced);
  // This runs inside an input handler, so the outputs are left to the propagation already under
  // way.
  fireIsKart(local, false);
}

// On the host this is a device's report, which it passes on to all peers before applying it;
// elsewhere it is the host's answer. "IsLocalKart" does not fire on this path.
void KartIDSyncEventNode::onKartIndexMessage(int32_t kartIndex) {
  m_synced = kartIndex;
  if (gameRole() == kHost)
    VisualScriptingNetHandler::sendKartId(NetMessageSendPolicy::kReliableAll, netKey, static_cast<uint8_t>(kartIndex));
  if (m_kartIndex) m_kartIndex.set(kartIndex);
  fireIsKart(false, true);
}

// Uses the context stored by bind because a network message brings none of its own. With now set,
// the outputs are propagated here, as no graph signal is running that would carry them on.
void KartIDSyncEventNode::fireIsKart(bool local, bool now) {
  if (m_context == nullptr) return;
  (void)m_context->fireOutput(m_isKart);
  if (local) (void)m_context->fireOutput(m_isLocalKart);
  if (now) (void)m_context->propagate();
}

KtErrorCode KartEventNode::bind(KtEventNodeSetup& setup) {
  m_kartIndex = setup.findPort<int32_t>(KtHash::djb2("KartIndex"));
  m_racePosition = setup.findPort<int32_t>(KtHash::djb2("RacePosition"));
  m_out = setup.findOutputId(KtHash::djb2("Out"));
  (void)setup.bindInput(KtHash::djb2("In"), KtEventInputHandler::fromMember(this, &KartEventNode::onIn));
  return registerWithSystem();
}

// "RacePosition" is written before "Out" fires. If a port, the kart system or the kart is missing,
// it keeps its earlier value.
void KartEventNode::onIn(KtEventSignalContext* context, uint32_t) {
  KartSystem* karts = KartSystem::get();
  if (m_kartIndex && m_racePosition && karts != nullptr)
    if (const Kart* kart = karts->getKart(m_kartIndex.get())) m_racePosition.set(kart->getRacePosition().position);
  (void)context->fireOutput(m_out);
}

// "KartIndex" and "RequestAnimation" are required by checkMessage; "MessageType" is optional and
// only reports the kind that matched.
KtErrorCode CrowdEventNode::bind(KtEventNodeSetup& setup) {
  m_kartIndex = setup.findPort<int32_t>(KtHash::djb2("KartIndex"));
  m_messageType = setup.findPort<int32_t>(KtHash::djb2("MessageType"));
  m_request = setup.findOutputId(KtHash::djb2("RequestAnimation"));
  // Three inputs are known by their hashes only.
  (void)setup.bindInput(0x509CE295u, KtEventInputHandler::fromMember(this, &CrowdEventNode::onNothing));
  (void)setup.bindInput(0xF54377F7u, KtEventInputHandler::fromMember(this, &CrowdEventNode::onTimeTrial));
  (void)setup.bindInput(0xA8D66DA8u, KtEventInputHandler::fromMember(this, &CrowdEventNode::onLapRecord));
  (void)setup.bindInput(0xCDCE41B8u, KtEventInputHandler::fromMember(this, &CrowdEventNode::onSeasonal));
  return registerWithSystem();
}

// Follows the kart to its entrant and the entrant's slot, then compares that slot's crowd message
// with kind. A missing link gives false, and nothing is written or fired before the match, so
// callers can try several kinds in turn.
bool CrowdEventNode::checkMessage(KtEventSignalContext* context, int32_t kind) {
  KartSystem* karts = KartSystem::get();
  VisualScriptingSystem* hub = system();
  // The owner hands out its crowd system under another type; the cast yields null if it is not a
  // CrowdSystem, which the next check catches.
  const CrowdSystem* crowd = hub != nullptr && hub->owner != nullptr ? dynamic_cast<const CrowdSystem*>(hub->owner->getCrowdSystem()) : nullptr;
  if (!m_kartIndex || m_request < 0 || karts == nullptr || crowd == nullptr) return false;
  const Kart* kart = karts->getKart(m_kartIndex.get());
  const Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
  if (entrant == nullptr || entrant->player == nullptr) return false;
  // the entrant's own racer slot: the pending message is the crowds', not this racer's
  if (crowd->racerMessage(entrant->slotIndex).kind != kind) return false;
  if (m_messageType) m_messageType.set(kind);
  (void)context->fireOutput(m_request);
  return true;
}

// A slot's message has one kind, so the search stops at the first match and one trigger fires at
// most one request.
void CrowdEventNode::onSeasonal(KtEventSignalContext* context, uint32_t) {
  for (int32_t kind : {CrowdSystem::kHalloween, CrowdSystem::kChineseNewYear, CrowdSystem::kChristmas, CrowdSystem::kValentine})
    if (checkMessage(context, kind)) return;
}

void CrowdEventNode::onLapRecord(KtEventSignalContext* context, uint32_t) { (void)checkMessage(context, CrowdSystem::kLapRecord); }

// With kind 10 pending, the check for 9 fails without side effects; the check for 10 then sets
// "MessageType" to 10 and fires.
void CrowdEventNode::onTimeTrial(KtEventSignalContext* context, uint32_t) {
  for (int32_t kind : {kTimetrialGood, kTimetrialBad})
    if (checkMessage(context, kind)) return;
}

KtErrorCode HomingProjectileKillEventNode::bind(KtEventNodeSetup& setup) {
  m_object = setup.findData<const KtWorldObjectId>(KtHash::djb2("ObjectID"));
  (void)setup.bindInput(KtHash::djb2("TestAndKill"),
                        KtEventInputHandler::fromMember(this, &HomingProjectileKillEventNode::onTestAndKill));
  return registerWithSystem();
}

// Searches the registered weapons type by type, 1 before 0 before 2, and removes at most one. No
// match does nothing, and the graph gets no signal either way.
void HomingProjectileKillEventNode::onTestAndKill(KtEventSignalContext*, uint32_t) {
  RaceSystemWeapons* weapons = RaceSystemWeapons::get();
  if (m_object == nullptr || weapons == nullptr) return;
  for (int32_t type : {1, 0, 2}) {
    const KtVector<WeaponPowerupComponent*>* live = weapons->getRegistered(type);
    if (live == nullptr) continue;
    // the search ends at the first match, before despawning changes the list
    for (uint32_t i = 0; i < live->count(); ++i) {
      WeaponPowerupComponent* weapon = (*live)[i];
      // A registered weapon may have no instance or no world object; it has no id to compare and
      // is passed over.
      const KtWorldObjectRecord* object = weapon->instance != nullptr ? weapon->instance->object : nullptr;
      if (object == nullptr || !(object->id == *m_object)) continue;
      weapon->despawn();
      return;
    }
  }
}

} // namespace game
