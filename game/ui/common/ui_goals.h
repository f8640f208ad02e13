// The goals as the goal pill shows and skips them: the goal table of the unlock system that is
// the process's implements it, from when that system is made until it goes.
#pragma once

#include <cstdint>

class Player;

class UiGoals {
public:
  // Null without an unlock system.
  static UiGoals* get() { return s_current; }
  static void install(UiGoals* goals) { s_current = goals; }

  virtual const char* getGoalLocTag(uint32_t bits0) const = 0;
  virtual int32_t getGoalNumberModifier(uint32_t bits0) const = 0;
  virtual bool isSkipAvailable() const = 0;
  virtual uint32_t getSkipPrice(uint32_t slot) const = 0;
  virtual bool canAffordSkip(const Player& player, uint32_t slot) const = 0;
  // 1 when the slot's goal was skipped (and replaced), 0 when the player cannot pay.
  virtual int32_t skipGoal(Player& player, uint32_t slot) = 0;

protected:
  UiGoals() = default;
  ~UiGoals() = default;

private:
  static inline UiGoals* s_current = nullptr;
};
