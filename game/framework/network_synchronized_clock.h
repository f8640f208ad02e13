// The synchronised network clock as the game framework reads it. Until the network layer
// lands it is the local clock: the sum of the frames' real steps, which follows the wall clock
// in a real-time run and the frame count on the fixed step (so a race reads the same times
// whatever the machine's load).
#pragma once

class NetworkSynchronizedClock {
public:
  static NetworkSynchronizedClock& get();
  // Once per frame by GameModule, with the frame's real step in seconds.
  void update(double step) { m_seconds += step; }
  // Starts over from 0 (a race counts its times from its own start, not the program's).
  void restart() { m_seconds = 0; }
  double getSynchronizedSeconds() const { return m_seconds; }
  // Sets the clock until the next update (fixtures that step real time themselves).
  void setSeconds(double seconds) { m_seconds = seconds; }

private:
  double m_seconds = 0;
};
