// Launch records: built for a use, and to and from their wire form.
#include "kart/weapon_launch_record.h"

#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_system.h"

namespace {
// Builds the record of a power-up use and converts it to and from the wire form. Karts travel as
// net indices, and the receiver rebuilds the opponents from its own kart system through build,
// then applies the sent target and words.
uint32_t netIndex(const Kart* kart) { return KartNetMessages::getKartNetIndex(kart); }
// The wire's words are ranged by the schema; a record built here keeps them in range too.
uint32_t limit(uint32_t value, uint32_t max) { return value > max ? max : value; }
} // namespace

WeaponLaunchRecord WeaponLaunchRecord::build(Kart& kart, int32_t kind, float time) {
  WeaponLaunchRecord record;
  record.owner = record.target = &kart;
  record.kind = kind;
  record.reserved = time;
  // A mode outside 0 to 4 becomes 0, not the nearest bound: 7 gives 0, while limit would give 4.
  record.ownerMode = static_cast<uint32_t>(kart.getFireMode() >= 0 && kart.getFireMode() <= 4 ? kart.getFireMode() : 0);
  for (KartIterator it = KartIterator::first(); it.current != nullptr && record.opponentCount < kMaxOpponents; it.next())
    if (it.current != &kart) record.opponents[record.opponentCount++] = it.current;
  return record;
}

void WeaponLaunchRecord::removeOpponent(const Kart* kart) {
  for (uint32_t i = 0; i < opponentCount; ++i) {
    if (opponents[i] != kart) continue;
    // Closing the gap keeps the order: A, B, C without A becomes B, C and a null, with a count of
    // 2.
    for (uint32_t j = i + 1; j < opponentCount; ++j) opponents[j - 1] = opponents[j];
    opponents[--opponentCount] = nullptr;
    return;
  }
}

WeaponLaunchRecord WeaponLaunchRecord::fromNetRecord(const NetUseRecord& net) {
  Kart* owner = KartNetMessages::getKartByNetIndex(net.ownerIndex);
  if (owner == nullptr) return WeaponLaunchRecord{};
  WeaponLaunchRecord record = build(*owner, kPowerupNone, 0.0f);
  // If the target is missing or is the owner, build's default stands: the target is the owner and
  // no opponent is removed.
  if (Kart* target = KartNetMessages::getKartByNetIndex(net.targetIndex); target != nullptr && target != owner) {
    record.target = target;
    record.removeOpponent(target);
  }
  record.kind = static_cast<int32_t>(limit(net.kind, kPowerupNone));
  record.ownerMode = limit(net.ownerMode, 4);
  record.extra = limit(net.extra, 6);
  record.netTag = net.netTag;
  return record;
}

NetUseRecord WeaponLaunchRecord::toNetRecord() const {
  NetUseRecord net;
  net.ownerIndex = netIndex(owner);
  net.targetIndex = target == nullptr || target == owner ? KartNetMessages::kNoKart : netIndex(target);
  // The signed kind is checked before the cast, so a negative one is sent as kPowerupNone.
  net.kind = static_cast<uint32_t>(kind >= 0 && kind <= kPowerupNone ? kind : kPowerupNone);
  net.ownerMode = limit(ownerMode, 4);
  net.extra = limit(extra, 6);
  net.netTag = limit(netTag, 65536);
  return net;
}
