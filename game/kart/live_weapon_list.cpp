// The installed live weapons and their counts.
#include "kart/live_weapon_list.h"

namespace {
const LiveWeaponList* g_list = nullptr;
} // namespace

// With liveCount at 16 and extraLive at 1 this returns 17, so the result must not bound an index
// into live.
int32_t LiveWeaponList::getLiveCount(int32_t type) const {
  return type >= 0 && type < kTypes ? static_cast<int32_t>(liveCount[type]) + extraLive[type] : 0;
}

void LiveWeaponList::install(const LiveWeaponList* list) { g_list = list; }

const LiveWeaponList* LiveWeaponList::installed() { return g_list; }
