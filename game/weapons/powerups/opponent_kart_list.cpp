// The opponent list of a power-up use.
#include "weapons/powerups/opponent_kart_list.h"

#include "base/core/kt_log.h"
#include "kart/kart.h"
#include "kart/kart_system.h"

// Keeps the karts that a power-up use can still pick, in kart order, as a packed array of which
// the first count entries are valid. build fills it from the kart system, remove closes the gap a
// chosen kart leaves, and findOtherKart walks the kart system again to find those no longer
// listed, so build has to come first.
void OpponentKartList::build(Kart* originKart) {
  origin = current = originKart;
  count = 0;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    if (it.current == originKart) continue;
    // a race has twelve karts at most; more would not fit the list
    if (count == kMaxKarts) {
      KtLog::warning("GAME", "Opponents: more than %u other karts, kart %d is left out\n", kMaxKarts, it.current->getIndex());
      continue;
    }
    karts[count++] = it.current;
  }
  if (originKart != nullptr && originKart->getFireMode() >= 1 && originKart->getFireMode() <= 3) targetMode = static_cast<uint32_t>(originKart->getFireMode());
}

void OpponentKartList::remove(Kart* kart) {
  if (kart == origin) return;
  current = kart;
  for (uint32_t i = 0; i < count; ++i)
    if (karts[i] == kart) {
      // Shifting the rest down, instead of moving the last kart into the gap, keeps the kart
      // order.
      for (uint32_t j = i + 1; j < count; ++j) karts[j - 1] = karts[j];
      karts[--count] = nullptr;
      return;
    }
}

bool OpponentKartList::contains(const Kart* kart) const {
  for (uint32_t i = 0; i < count; ++i)
    if (karts[i] == kart) return true;
  return false;
}

Kart* OpponentKartList::findOtherKart(uint32_t n) const {
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    if (it.current == origin || contains(it.current)) continue;
    // The test uses n before lowering it: with karts 3 and 5 unlisted and n = 1, kart 3 lowers n
    // to 0 and kart 5 is returned.
    if (n-- == 0) return it.current;
  }
  return nullptr;
}
