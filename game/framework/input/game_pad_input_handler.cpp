// The pad handler: the per-frame snapshots of the live record.
#include "game_pad_input_handler.h"

#include "device_input_context.h"
#include "game_pad_manager.h"
#include "platform/host/kt_game_controller_host.h"

GamePadInputHandler::~GamePadInputHandler() {
  if (GamePadManager::instance() != nullptr) GamePadManager::destroy();
}

KtErrorCode GamePadInputHandler::initialise() {
  // Looked up at run time, so the program also runs where the framework is missing.
  if (KtGameControllerHost* framework = KtGameControllerHost::framework())
    (void)GamePadManager::CreateGamePadManager(framework, this);
  return 0;
}

KtErrorCode GamePadInputHandler::update(float) {
  m_previous = m_current;
  m_current = m_live.load();
  return 0;
}

void GamePadInputHandler::requestPause() {
  if (m_context == nullptr || !m_context->isPauseDisabled()) ++m_pauseRequests;
}
