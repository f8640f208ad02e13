// The device record: the machine name's id and performance tier (0 oldest .. 3 newest).
#pragma once

#include <cstdint>

struct KtDevice {
  int32_t id = -1;  // -1 until identified
  int32_t tier = 0;
  char machineName[256] = {};
  uint64_t physicalMemory = 0;  // bytes

  // The process-wide record, identified on the first successful call (never null).
  static KtDevice* getInfo();
  // Makes getInfo answer for this machine name instead of the host's (null: the host's again).
  // Clears the record; meant for start-up and tests, before other threads read it.
  static void setMachineNameOverride(const char* name);
  // Id and tier of a machine name: the table's row, else by its prefix (ids 22-25, tier 3).
  static void classify(const char* machineName, int32_t& id, int32_t& tier);
  // The name the analytics report for an id; the machine name for ids without one.
  static const char* deviceName(int32_t id, const char* machineName);
};
