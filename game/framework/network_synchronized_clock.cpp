// The stand-in synchronised clock: the frames' real steps summed.
#include "network_synchronized_clock.h"

NetworkSynchronizedClock& NetworkSynchronizedClock::get() {
  static NetworkSynchronizedClock clock;
  return clock;
}

