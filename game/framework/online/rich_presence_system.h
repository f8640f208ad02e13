// The game's rich presence: one of twelve values, kept on a presence stack for whatever
// publishes it. Only the console command "rpset" changes it here.
#pragma once

#include "framework/game_subsystem.h"

#include "base/containers/kt_vector.h"

#include <cstdint>

class KtIAllocPool;
class KtPresenceStack;
class KtValue;

namespace game {

class RichPresenceSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kValueCount = 12;

  ~RichPresenceSystem() override;
  // 88 without the application module or the pool "VYR_NETWORK_GAME" of "APPLICATION", 12 when
  // the stack has no room there; presence 0, then "rpset".
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // A value above 11 is ignored; else it replaces the top of the stack.
  void setPresence(uint32_t value);
  // The current value, -1 without a stack.
  int32_t getPresence() const;
  // "rpset <value>": 88 without the one argument.
  int onSetCommand(const KtVector<KtValue*>& args, const char* text);

private:
  KtIAllocPool* m_pool = nullptr;
  KtPresenceStack* m_stack = nullptr;
  bool m_commandRegistered = false;
};

} // namespace game
