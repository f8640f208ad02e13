// The roster record's side of its links.
#include "race_entrant_slot.h"

#include "player.h"

#include "base/core/memory/kt_pool_new.h"

void RaceEntrantSlot::unlinkAll() {
  // only a full entrant is linked back from its player
  if (Entrant* self = asEntrant(); self != nullptr && player != nullptr && player->entrant == self) player->entrant = nullptr;
  player = nullptr;
}

void RaceEntrantSlot::Release::operator()(RaceEntrantSlot* record) const {
  if (record == nullptr) return;
  KtIAllocPool* heap = record->allocator;
  if (heap == nullptr) {
    delete record;
    return;
  }
  void* block = dynamic_cast<void*>(record);  // the whole record's block, whatever class it is
  record->~RaceEntrantSlot();
  ktPoolFree(heap, block);
}
