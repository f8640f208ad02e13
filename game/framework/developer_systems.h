// Game systems kept for development work: they take their places in the system order and do
// nothing here, so behaviour can be given to them later without touching the framework.
#pragma once

#include "game_subsystem.h"
#include "message_system.h"

class GameCrawlerSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  [[nodiscard]] KtErrorCode initialise() override { return 0; }
  [[nodiscard]] KtErrorCode update(float dt) override {
    (void)dt;
    return 0;
  }
  [[nodiscard]] KtErrorCode shutdown() override { return 0; }
};

class SmoketestSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  [[nodiscard]] KtErrorCode initialise() override { return 0; }
  [[nodiscard]] KtErrorCode update(float dt) override {
    (void)dt;
    return 0;
  }
};

// Its two delegates are prepared but never subscribed.
class ArtProfileSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  ArtProfileSystem();
  [[nodiscard]] KtErrorCode initialise() override { return 0; }
  [[nodiscard]] KtErrorCode shutdown() override { return 0; }
  const MessageDelegate& getDelegate(int index) const { return index == 0 ? m_first : m_second; }

private:
  void onMessage(MessageRecord* record) { (void)record; }

  MessageDelegate m_first;
  MessageDelegate m_second;
};
