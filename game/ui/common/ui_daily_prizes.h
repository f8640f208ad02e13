// The daily prizes as the UI prices them: the daily-prize table implements it, and the first one
// made is the process's until it goes.
#pragma once

#include <cstdint>

class UiDailyPrizes {
public:
  // Null before the unlock system makes the table and after it goes.
  static UiDailyPrizes* get() { return s_current; }

  // The gems extending the streak costs on day (five prices; day 0's when out of range).
  virtual int32_t getExtendPrice(uint32_t day) const = 0;

protected:
  UiDailyPrizes() = default;
  ~UiDailyPrizes() = default;
  static void setCurrent(UiDailyPrizes* prizes) { s_current = prizes; }

private:
  static inline UiDailyPrizes* s_current = nullptr;
};
