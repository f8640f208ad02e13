// Follows the platform's game controllers: the first one present at start-up (with its pause
// button) and each one connected later, all writing the pad handler's live record.
#pragma once

class GamePadInputHandler;
class KtGameController;
class KtGameControllerHost;

class GamePadManager {
public:
  // The one manager over framework, replacing (and deleting) any earlier one.
  static GamePadManager* CreateGamePadManager(KtGameControllerHost* framework, GamePadInputHandler* handler);
  static GamePadManager* instance();
  // Deletes the one manager (program end, tests).
  static void destroy();

  GamePadManager(const GamePadManager&) = delete;
  GamePadManager& operator=(const GamePadManager&) = delete;

  void gamePadInputHandler(KtGameController& controller);
  void extendedGamePadInputHandler(KtGameController& controller);
  void gamePadPauseButtonHandler();
  void onGamePadConnected(KtGameController* controller);
  void onGamePadDisconnected(KtGameController* controller);
  void stop() {}

private:
  GamePadManager(KtGameControllerHost* framework, GamePadInputHandler* handler);
  ~GamePadManager();
  void init();
  void installProfileHandler(KtGameController& controller);

  KtGameControllerHost* m_framework;
  GamePadInputHandler* m_handler;
};
