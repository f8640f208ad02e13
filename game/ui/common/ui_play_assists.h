// The play assists as the UI pays for and swaps them: the play-assist table implements it.
#pragma once

#include <cstdint>

class Player;

class UiPlayAssists {
public:
  // The unlock system's table, or a process table while none runs; null until a play-assist
  // table has been made.
  static UiPlayAssists* get() { return s_source != nullptr ? &s_source() : nullptr; }

  virtual uint32_t countEquipped(const Player* player) const = 0;
  // 1 on success; an assist already in any slot is refused.
  virtual int32_t equipInSlot(Player* player, uint32_t slot, int32_t assist) = 0;
  virtual int32_t unequipSlot(Player* player, uint32_t slot) = 0;
  virtual uint32_t getEquippedCost(const Player* player) = 0;
  virtual bool canAffordEquipped(const Player* player) = 0;
  // Spends the equipped assists' cost in Stars, nothing when onlyCheck; 0 when the Stars fall short.
  virtual int32_t payForEquipped(Player* player, bool onlyCheck) = 0;

protected:
  UiPlayAssists() = default;
  ~UiPlayAssists() = default;
  // The tables name how the process's one is found as they are made.
  static void setSource(UiPlayAssists& (*source)()) { s_source = source; }

private:
  static inline UiPlayAssists& (*s_source)() = nullptr;
};
