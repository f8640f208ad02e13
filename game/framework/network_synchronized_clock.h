// The synchronised network clock as the game framework reads it. Until the network layer
// lands it is the local monotonic clock since the process began.
#pragma once

class NetworkSynchronizedClock {
public:
  static NetworkSynchronizedClock& get();
  // Once per frame by GameModule.
  void update();
  double getSynchronizedSeconds() const { return m_seconds; }
  // Sets the clock until the next update (fixtures that step real time themselves).
  void setSeconds(double seconds) { m_seconds = seconds; }

private:
  double m_seconds = 0;
};
