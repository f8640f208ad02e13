// The perk machines that take part in the race: linked when a race flow initialises, updated
// every frame, cleared and unlinked when the race is torn down. Their instances come from one pool.
#pragma once

#include "base/core/kt_object_type_info.h"

#include <cstdint>

class KtIAllocPool;
class PerkProcessMachine;

class PerkProcessMachineRegistry {
  KT_DECLARE_ROOT_TYPE()

public:
  // The process's registry from now on (the first made while none is).
  explicit PerkProcessMachineRegistry(KtIAllocPool* instancePool = nullptr);
  virtual ~PerkProcessMachineRegistry();
  PerkProcessMachineRegistry(const PerkProcessMachineRegistry&) = delete;
  PerkProcessMachineRegistry& operator=(const PerkProcessMachineRegistry&) = delete;
  static PerkProcessMachineRegistry* get();

  // Every entrant's machine linked (one linked already is cleared first); a local player's
  // entrant gets its start flags and its outfit, livery, equipped perks and assists (AI and
  // remote entrants get none here).
  void prepare();
  void update(float dt);
  // Flag 0 cleared, every machine cleared and unlinked.
  void clear();
  // At the head; nothing for a machine already linked.
  void link(PerkProcessMachine& machine);
  void unlink(PerkProcessMachine& machine);

  KtIAllocPool* pool = nullptr;  // "PERKS_RUNTIME"
  PerkProcessMachine* head = nullptr;  // the most recently linked
  uint32_t count = 0;
  bool disablePerkConfigurator = false;  // "Demo.DisablePerkConfigurator": no trees at all

private:
  void prepareLocal(PerkProcessMachine& machine);
};
