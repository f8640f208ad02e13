// NetworkTimeRequest: one asynchronous question to the time service; the answer (calendar
// seconds) and its flag are plain words the asker reads on a later frame. A stand-in over the
// host's time source until the online services land.
#pragma once

#include <cstdint>

class NetworkTimeRequest {
public:
  // Asks again (a pending answer is forgotten); the answer arrives with the next poll.
  void start();
  // Delivers the answer of a started request, if the source gives one.
  void poll();
  int32_t getTime() const { return answeredTime; }
  bool isAnswered() const { return answered; }
  // Requests started since construction.
  uint32_t getStartCount() const { return starts; }

  int32_t answeredTime = 0;
  bool answered = false;

private:
  bool waiting = false;
  uint32_t starts = 0;
};
