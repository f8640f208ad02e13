// The device-input system: the three handlers, their order, and the replay's state log.
#include "device_game_system.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/menu_page_history.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "game_pad_input_handler.h"
#include "platform/host/kt_device.h"
#include "platform/host/kt_touch_replay.h"
#include "tilt_input_handler.h"
#include "touch_analogue_stick.h"
#include "touch_buttons.h"
#include "touch_controls_handler.h"

#include <cstring>
#include <new>

// Owns the touch, tilt and pad handlers and gives them one shared context that answers for the
// lead player's options, the current page and the pad's state. initialise sets m_ready last, and
// activate, update and shutdown leave the handlers alone while that flag is clear. Each frame the
// page goes into the context first, then the handlers update, then their states may be logged.
// refreshPlayerDevices points the local players at the same context.
KT_DEFINE_TYPE(DeviceGameSystem, "DeviceGameSystem", &GameSubsystem::s_typeInfo);

namespace {
template <class T, class... Args>
T* make(KtIAllocPool* pool, uint32_t alignment, Args... args) {
  // The alignment comes from the caller and is not derived from T. Arguments are passed by value,
  // so anything to be shared must go in as a pointer.
  void* memory = pool->allocateAligned(sizeof(T), alignment);
  return memory != nullptr ? new (memory) T(args...) : nullptr;
}
} // namespace

DeviceGameSystem::~DeviceGameSystem() {
  // The handlers were given the address of m_context, which as a member is still alive while this
  // body runs.
  if (m_pad != nullptr) ktPoolDelete(m_pool, m_pad);
  if (m_tilt != nullptr) ktPoolDelete(m_pool, m_tilt);
  if (m_touch != nullptr) ktPoolDelete(m_pool, m_touch);
}

int32_t DeviceGameSystem::deviceKindOf(const char* machineName) {
  if (machineName == nullptr) return kTablet;
  // Only the prefix counts, and case matters: "iPod7,1" matches all four characters and is a
  // phone, "iPad8,1" differs at the third and is a tablet.
  return std::strncmp(machineName, "iPhone", 6) == 0 || std::strncmp(machineName, "iPod", 4) == 0 ? kPhone : kTablet;
}

KtErrorCode DeviceGameSystem::initialise() {
  if (KtErrorCode rc = GameSubsystem::initialise(); rc != 0) return rc;
  if (m_pool == nullptr) {
    KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
    KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
    m_pool = maps != nullptr ? maps->findPool("UPDATE", "UPDATE_TASK") : nullptr;
  }
  KT_FAIL_IF(m_pool == nullptr, KtErr::kNoMemory, "DeviceGameSystem: no pool UPDATE_TASK in UPDATE");
  m_deviceKind = deviceKindOf(KtDevice::getInfo()->machineName);
  m_touch = make<TouchControlsHandler>(m_pool, 4, m_pool, static_cast<const DeviceInputContext*>(&m_context));
  m_tilt = make<TiltInputHandler>(m_pool, 16, static_cast<const DeviceInputContext*>(&m_context));
  m_pad = make<GamePadInputHandler>(m_pool, 4, static_cast<const DeviceInputContext*>(&m_context));
  // Handlers that were made stay in their members on this failure, and the destructor frees them.
  KT_FAIL_IF(m_touch == nullptr || m_tilt == nullptr || m_pad == nullptr, KtErr::kNoMemory,
             "DeviceGameSystem: no memory for the input handlers");
  // The context keeps the address of the pad's current snapshot, so each pad update changes its
  // control scheme answers without another call here.
  m_context.setGamePad(&m_pad->getCurrent());
  if (KtErrorCode rc = m_touch->initialise(); rc != 0) return rc;
  if (KtErrorCode rc = m_tilt->initialise(); rc != 0) return rc;
  if (KtErrorCode rc = m_pad->initialise(); rc != 0) return rc;
  m_ready = true;
  return 0;
}

void DeviceGameSystem::activate() {
  GameSubsystem::activate();
  if (!m_ready) return;  // initialise failed; the system stays disabled
  const GameValueDatabase* values = m_gameValues != nullptr ? m_gameValues : GameValueDatabase::instance();
  const bool phone = m_deviceKind == kPhone;
  // The source must be set before the activations below, which read the values.
  m_touch->setParamsSource(values, phone);
  m_tilt->setParamsSource(values, phone);
  (void)m_touch->activate();  // the handlers' activations have no failure of their own
  (void)m_tilt->activate();
  (void)m_pad->activate();
  enabled = 1;
}

KtErrorCode DeviceGameSystem::update(float dt) {
  (void)GameSubsystem::update(dt);
  if (!m_ready) return 0;
  // The touch controls live on the race's page once the front end has pushed it; a race without
  // it (the program's sample race runs beside the boot page) keeps the race answer.
  const MenuPageHistory& pages = MenuPageHistory::instance();
  // While the race page is in the history, a page opened over it reports its own index; without
  // the race page the answer is 4 whatever page is current.
  m_context.setCurrentPageIndex(pages.isInHistory(MenuPageHistory::kGame) ? pages.getCurrentPageIndex()
                                                                          : DeviceInputContext::kRaceHudPage);
  (void)m_touch->update(dt);  // the handlers' updates have no failure of their own
  (void)m_tilt->update(dt);
  (void)m_pad->update(dt);
  // The pad takes its snapshot last, so during the touch and tilt updates the context still
  // answers with the pad record of the frame before.
  ++m_frame;
  if (KtTouchReplay::active() != nullptr && KtLog::frameTraces()) logStates(dt);
  return 0;
}

void DeviceGameSystem::refreshPlayerDevices(const PlayersSystem& players) {
  for (uint32_t n = 0; n < players.getLocalPlayerCount(); ++n)
    if (Player* player = players.getLocalPlayer(n)) {
      player->input = &m_context;
      player->controller = 1;  // its kart steers by the control scheme's devices
    }
  const Player* lead = players.getLeadPlayer();
  // The context keeps this pointer into the lead's profile, so call this again when the lead or
  // its profile changes. Null makes the control scheme -1, unless a new lead is set.
  m_context.setLeadPlayer(lead != nullptr && lead->profile != nullptr ? &lead->profile->gameOptions : nullptr);
}

KtErrorCode DeviceGameSystem::shutdown() {
  (void)GameSubsystem::shutdown();
  // The handlers' memory stays until the destructor, so pointers from the getters remain valid
  // after shutdown.
  if (!m_ready) return 0;
  (void)m_touch->shutdown();
  (void)m_tilt->shutdown();
  (void)m_pad->shutdown();
  return 0;
}

void DeviceGameSystem::logStates(float) {
  const TouchAnalogueStick* stick = m_touch->getStick();
  const TouchWeaponButton* weapon = m_touch->getWeaponButton();
  KtLog::outputArgs("INPUT",
                    "frame %llu: stick %d steer %.3f knob (%.3f, %.3f) centre (%.3f, %.3f); weapon %d%s%s boost %d "
                    "left %d right %d; tilt %.3f; pad %d buttons 0x%03x\n",
                    static_cast<unsigned long long>(m_frame), stick->isPressed() ? 1 : 0, stick->getSteering(),
                    stick->getKnob().x, stick->getKnob().y, stick->getCentre().x, stick->getCentre().y,
                    weapon->isPressed() ? 1 : 0, weapon->isFlickForward() ? " flick forward" : "",
                    weapon->isFlickBackward() ? " flick backward" : "", m_touch->getBoostButton()->isPressed() ? 1 : 0,
                    m_touch->getLeftButton()->isPressed() ? 1 : 0, m_touch->getRightButton()->isPressed() ? 1 : 0,
                    m_tilt->getSteering(), m_pad->getCurrent().connected, m_pad->getCurrent().buttons);
}
