// The scripted game-controller framework and its process-wide installation.
#include "platform/host/kt_game_controller_host.h"

#include <atomic>

namespace {
// Plays the part of the system's game-controller framework, driven by a script. connect() takes a
// free slot from a fixed pool and tells the observer, setElements() and pressPause() call the
// handlers set on that controller, and disconnect() gives the slot back. Callbacks run
// synchronously inside these calls.
std::atomic<KtGameControllerHost*> g_framework{nullptr};
} // namespace

void KtGameController::setValueChangedHandler(Handler handler, void* user) {
  m_valueChanged = handler;
  m_valueChangedUser = user;
}

void KtGameController::setPausedHandler(Handler handler, void* user) {
  m_paused = handler;
  m_pausedUser = user;
}

void KtGameController::setElements(const KtGamePadElements& elements) {
  m_elements = elements;
  // A controller that is not extended has no left stick, so its axes read zero whatever the script
  // sends.
  if (!m_extended) m_elements.leftStickX = m_elements.leftStickY = 0.0f;
  if (m_valueChanged != nullptr) m_valueChanged(m_valueChangedUser, *this);
}

void KtGameController::pressPause() {
  if (m_paused != nullptr) m_paused(m_pausedUser, *this);
}

KtGameControllerHost* KtGameControllerHost::framework() { return g_framework; }
void KtGameControllerHost::install(KtGameControllerHost* host) { g_framework = host; }

uint32_t KtGameControllerHost::controllerCount() const { return m_count; }

KtGameController* KtGameControllerHost::controller(uint32_t index) {
  return index < m_count ? m_order[index] : nullptr;
}

void KtGameControllerHost::observe(Notification connected, Notification disconnected, void* user) {
  m_connected = connected;
  m_disconnected = disconnected;
  m_user = user;
}

KtGameController* KtGameControllerHost::connect(bool extended) {
  for (KtGameController& c : m_controllers) {
    if (c.m_connected) continue;
    // Resets the slot so that nothing of its former controller remains; pointers kept from before
    // a disconnect may now name a new one.
    c = KtGameController{};
    c.m_connected = true;
    c.m_extended = extended;
    m_order[m_count++] = &c;
    if (m_connected != nullptr) m_connected(m_user, &c);
    return &c;
  }
  // Null when every slot is taken.
  return nullptr;
}

void KtGameControllerHost::disconnect(KtGameController* controller) {
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_order[i] != controller) continue;
    // Closes the gap and keeps connection order: removing A from A, B, C leaves B, C.
    for (uint32_t j = i + 1; j < m_count; ++j) m_order[j - 1] = m_order[j];
    m_order[--m_count] = nullptr;
    // The handlers go with the controller; the notice still names it.
    controller->m_connected = false;
    controller->m_valueChanged = controller->m_paused = nullptr;
    if (m_disconnected != nullptr) m_disconnected(m_user, controller);
    return;
  }
}
