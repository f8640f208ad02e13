// The race scores the pop-ups clear when a player leaves a session: the race-score system
// implements it and is the process's while it exists.
#pragma once

class UiRaceScores {
public:
  // Null without a race-score system.
  static UiRaceScores* get() { return s_current; }

  virtual void resetScores() = 0;

protected:
  UiRaceScores() = default;
  ~UiRaceScores() = default;
  static void setCurrent(UiRaceScores* scores) { s_current = scores; }

private:
  static inline UiRaceScores* s_current = nullptr;
};
