// The pad handler of device input: the platform's handlers write the live record; each frame
// the previous snapshot takes the current one and the current one takes the live record.
#pragma once

#include "device_input_handler.h"
#include "game_pad_state.h"

#include <atomic>
#include <cstdint>

class DeviceInputContext;

class GamePadInputHandler : public DeviceInputHandler {
public:
  explicit GamePadInputHandler(const DeviceInputContext* context) : m_context(context) {}
  ~GamePadInputHandler() override;

  // Makes the pad manager when the platform has a game-controller framework.
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode activate() override { return 0; }
  [[nodiscard]] KtErrorCode update(float dt) override;
  // The manager keeps its handlers.
  [[nodiscard]] KtErrorCode shutdown() override { return 0; }

  const GamePadState& getCurrent() const { return m_current; }
  const GamePadState& getPrevious() const { return m_previous; }
  // Set in current and clear in previous: went down this frame (and the reverse: came up).
  bool wentDown(uint32_t bit) const { return (m_current.buttons & bit) != 0 && (m_previous.buttons & bit) == 0; }
  bool cameUp(uint32_t bit) const { return (m_current.buttons & bit) == 0 && (m_previous.buttons & bit) != 0; }
  int32_t getPauseRequests() const { return m_pauseRequests.load(); }
  // The UI input reads the presses since it last looked and starts the count again.
  int32_t takePauseRequests() { return m_pauseRequests.exchange(0); }

  // Main thread, from the pad manager.
  GamePadStateExchange& live() { return m_live; }
  void requestPause();

private:
  const DeviceInputContext* m_context;
  GamePadStateExchange m_live;
  GamePadState m_current;
  GamePadState m_previous;
  std::atomic<int32_t> m_pauseRequests{0};
};
