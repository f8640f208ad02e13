// The special events as the UI asks for them: the event-generation table implements it, and the
// first one made is the process's until it goes.
#pragma once

#include <cstdint>

class Player;

class UiFeaturedEvents {
public:
  // Null before the unlock system makes the table and after it goes.
  static UiFeaturedEvents* get() { return s_current; }

  // Seconds until the next special event is due.
  virtual int32_t getTimeLeft(Player& player) = 0;
  // Fills the free slots the elapsed periods allow (all of them with force); the outputs receive
  // the last event generated. The number of events generated.
  virtual uint32_t refreshSpecialEvents(Player& player, int32_t* outClass, int32_t* outTrack, int32_t* outRaceMode,
                                        bool force) = 0;

protected:
  UiFeaturedEvents() = default;
  ~UiFeaturedEvents() = default;
  static void setCurrent(UiFeaturedEvents* events) { s_current = events; }

private:
  static inline UiFeaturedEvents* s_current = nullptr;
};
