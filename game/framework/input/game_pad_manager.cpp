// The pad manager: the platform handlers that build the pad's button mask and stick values.
#include "game_pad_manager.h"

#include "game_pad_input_handler.h"
#include "platform/host/kt_game_controller_host.h"

namespace {

// Keeps one record of the game pad up to date from the platform's controller callbacks. The host
// calls the free functions below with the manager as user pointer, and these forward to its
// methods. Value changes replace the whole live record; connecting and disconnecting change flags
// in a copy of the last one and store it again. The pause button bypasses the record and goes to
// the pad handler as a request.
GamePadManager* g_manager = nullptr;

// A pressure above 0.01 presses; exactly 0.01 does not.
uint32_t maskOf(const KtGamePadElements& e) {
  constexpr float kPressed = 0.01f;
  uint32_t mask = 0;
  // Each test adds its own bit, so buttons combine: A at 0.5 with the d-pad's left at 1.0 gives
  // 0x001 | 0x040 = 0x041.
  if (e.buttonA > kPressed) mask |= GamePadState::kButtonA;
  if (e.buttonB > kPressed) mask |= GamePadState::kButtonB;
  if (e.buttonX > kPressed) mask |= GamePadState::kButtonX;
  if (e.buttonY > kPressed) mask |= GamePadState::kButtonY;
  if (e.dpadUp > kPressed) mask |= GamePadState::kDpadUp;
  if (e.dpadDown > kPressed) mask |= GamePadState::kDpadDown;
  if (e.dpadLeft > kPressed) mask |= GamePadState::kDpadLeft;
  if (e.dpadRight > kPressed) mask |= GamePadState::kDpadRight;
  if (e.leftShoulder > kPressed) mask |= GamePadState::kLeftShoulder;
  if (e.rightShoulder > kPressed) mask |= GamePadState::kRightShoulder;
  return mask;
}

// user is the manager that init and installProfileHandler pass along with the callback; the cast
// back relies on that.
void onValues(void* user, KtGameController& controller) {
  static_cast<GamePadManager*>(user)->gamePadInputHandler(controller);
}
void onExtendedValues(void* user, KtGameController& controller) {
  static_cast<GamePadManager*>(user)->extendedGamePadInputHandler(controller);
}
void onPause(void* user, KtGameController&) { static_cast<GamePadManager*>(user)->gamePadPauseButtonHandler(); }
void onConnected(void* user, KtGameController* c) { static_cast<GamePadManager*>(user)->onGamePadConnected(c); }
void onDisconnected(void* user, KtGameController* c) { static_cast<GamePadManager*>(user)->onGamePadDisconnected(c); }

} // namespace

GamePadManager* GamePadManager::CreateGamePadManager(KtGameControllerHost* framework, GamePadInputHandler* handler) {
  // The old manager must go before the new one registers: its destructor clears the host's
  // observers and the controllers' handlers, and run later it would wipe out the new manager's.
  destroy();
  g_manager = new GamePadManager(framework, handler);
  // Runs once g_manager is set, so a callback that arrives during registration already finds the
  // manager through instance().
  g_manager->init();
  return g_manager;
}

GamePadManager* GamePadManager::instance() { return g_manager; }

void GamePadManager::destroy() {
  // Deleting null does nothing, so destroy may be called with no manager or twice in a row.
  delete g_manager;
  g_manager = nullptr;
}

GamePadManager::GamePadManager(KtGameControllerHost* framework, GamePadInputHandler* handler)
    : m_framework(framework), m_handler(handler) {}

GamePadManager::~GamePadManager() {
  // The host and its controllers hold this object's address as user pointer, so every registration
  // is cleared here, which means the host must outlive the manager. The observers go first, so
  // that no newly connected controller gets a handler while the loop runs.
  m_framework->observe(nullptr, nullptr, nullptr);
  for (uint32_t i = 0; i < m_framework->controllerCount(); ++i) {
    m_framework->controller(i)->setValueChangedHandler(nullptr, nullptr);
    m_framework->controller(i)->setPausedHandler(nullptr, nullptr);
  }
}

void GamePadManager::init() {
  if (KtGameController* first = m_framework->controller(0)) {
    // Starts from the last stored record rather than a blank one, so that buttons and axes survive
    // while the two flags change. written() is the writer's own copy and needs no retry loop.
    GamePadState live = m_handler->live().written();
    live.connected = 1;
    live.extended = first->hasExtendedProfile() ? 1 : 0;
    m_handler->live().store(live);
    first->setPausedHandler(&onPause, this);
    installProfileHandler(*first);
  }
  // Registered even when no controller is present, since a pad connected later is then the first
  // one.
  m_framework->observe(&onConnected, &onDisconnected, this);
}

void GamePadManager::installProfileHandler(KtGameController& controller) {
  // The profile is tested once, at installation; the callback chosen here later decides whether
  // the record says extended and carries stick values.
  if (controller.hasExtendedProfile()) controller.setValueChangedHandler(&onExtendedValues, this);
  else controller.setValueChangedHandler(&onValues, this);
}

void GamePadManager::onGamePadConnected(KtGameController* controller) {
  // Changes connected alone; the extended flag keeps its old value until the first value change
  // from a controller writes a full record.
  GamePadState live = m_handler->live().written();
  live.connected = 1;
  m_handler->live().store(live);
  // Only a controller present at start-up reports its pause button.
  installProfileHandler(*controller);
}

void GamePadManager::onGamePadDisconnected(KtGameController*) {
  GamePadState live = m_handler->live().written();
  live.connected = 0;  // buttons and axes keep their last values
  m_handler->live().store(live);
}

void GamePadManager::extendedGamePadInputHandler(KtGameController& controller) {
  // Built from a blank record, not from written(), so nothing of the previous state remains. With
  // several controllers the latest change wins, as they share one record.
  GamePadState live;
  live.connected = 1;
  live.extended = 1;
  live.buttons = maskOf(controller.elements());
  live.x = controller.elements().leftStickX;
  live.y = controller.elements().leftStickY;
  m_handler->live().store(live);
}

void GamePadManager::gamePadInputHandler(KtGameController& controller) {
  // x and y stay at their default 0 here, which also clears stick values left behind by an
  // extended pad.
  GamePadState live;
  live.connected = 1;
  live.extended = 0;
  live.buttons = maskOf(controller.elements());
  m_handler->live().store(live);
}

void GamePadManager::gamePadPauseButtonHandler() { m_handler->requestPause(); }
