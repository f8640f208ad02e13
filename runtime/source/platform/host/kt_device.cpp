// The device table: exact machine names first, then the three name prefixes.
#include "platform/host/kt_device.h"

#include "base/core/kt_string.h"

#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Works out which device the program runs on and caches the answer in one global. getInfo takes
// the machine name from uname, or from the override if one is set, and classify turns it into an
// id and a tier through the table.
struct Row {
  const char* machine;
  int32_t id;
  int32_t tier;
};

constexpr Row kRows[] = {
    {"iPhone1,1", 0, 0},  {"iPhone1,2", 1, 0},  {"iPhone2,1", 2, 0},  {"iPhone3,1", 3, 0},  {"iPhone3,2", 3, 0},
    {"iPhone3,3", 3, 0},  {"iPhone4,1", 4, 1},  {"iPhone5,1", 5, 2},  {"iPhone5,2", 5, 2},  {"iPhone5,3", 6, 2},
    {"iPhone5,4", 6, 2},  {"iPhone6,1", 7, 3},  {"iPhone6,2", 7, 3},  {"iPod1,1", 8, 0},    {"iPod2,1", 9, 0},
    {"iPod3,1", 10, 0},   {"iPod4,1", 11, 0},   {"iPod5,1", 12, 1},   {"iPad1,1", 13, 0},   {"iPad2,1", 14, 1},
    {"iPad2,2", 14, 1},   {"iPad2,3", 14, 1},   {"iPad2,4", 14, 1},   {"iPad2,5", 15, 1},   {"iPad2,6", 15, 1},
    {"iPad2,7", 15, 1},   {"iPad3,1", 16, 1},   {"iPad3,2", 16, 1},   {"iPad3,3", 16, 1},   {"iPad3,4", 17, 2},
    {"iPad3,5", 17, 2},   {"iPad3,6", 17, 2},   {"iPad4,1", 18, 3},   {"iPad4,2", 18, 3},   {"iPad4,3", 18, 3},
    {"iPad4,4", 19, 3},   {"iPad4,5", 19, 3},   {"iPad4,6", 19, 3},   {"i386", 20, 3},      {"x86_64", 21, 3},
};

// Indexed by the ids 0 to 19 in kRows, so the order here must follow them; other ids make
// deviceName return the machine name.
constexpr const char* kNames[] = {"iPhone 3", "iPhone 3G", "iPhone 3GS", "iPhone 4", "iPhone 4S", "iPhone 5",
                                  "iPhone 5C", "iPhone 5S", "iPod 1", "iPod 2", "iPod 3", "iPod 4", "iPod 5",
                                  "iPad 1", "iPad 2", "iPad Mini", "iPad 3", "iPad 4", "iPad 5", "iPad Mini Retina"};

KtDevice g_device;
char g_override[256];

} // namespace

void KtDevice::classify(const char* machineName, int32_t& id, int32_t& tier) {
  for (const Row& row : kRows) {
    if (KtString::compare(row.machine, machineName) == 0) {
      id = row.id;
      tier = row.tier;
      return;
    }
  }
  // Names not in the table get the top tier used here, and their prefix picks the id: "iPhone9,1"
  // gives id 22, tier 3.
  tier = 3;
  if (KtString::compareN(machineName, "iPhone", 6) == 0) id = 22;
  else if (KtString::compareN(machineName, "iPod", 4) == 0) id = 23;
  else if (KtString::compareN(machineName, "iPad", 4) == 0) id = 24;
  else id = 25;
}

const char* KtDevice::deviceName(int32_t id, const char* machineName) {
  if (id >= 0 && id < static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0]))) return kNames[id];
  return machineName;
}

KtDevice* KtDevice::getInfo() {
  // An id of -1 means not filled in yet. A failed system query leaves it so, and the next call
  // tries again.
  if (g_device.id != -1) return &g_device;
  utsname info;
  if (uname(&info) != 0) return &g_device;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return &g_device;
  const char* machine = g_override[0] ? g_override : info.machine;
  int32_t id = -1, tier = 0;
  classify(machine, id, tier);
  KtString::copyBounded(g_device.machineName, machine, sizeof(g_device.machineName));
  g_device.physicalMemory = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
  g_device.tier = tier;
  // Set last, since the id is what marks the cache as filled.
  g_device.id = id;
  return &g_device;
}

void KtDevice::setMachineNameOverride(const char* name) {
  g_override[0] = 0;
  if (name) KtString::copyBounded(g_override, name, sizeof(g_override));
  // Clearing the cache makes the next getInfo classify again; a null or empty name goes back to
  // the one from uname.
  g_device = KtDevice{};
}
