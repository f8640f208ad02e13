// The touch handler: control creation, parameters, the flip, liveness and the touch walk.
#include "touch_controls_handler.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "device_input_context.h"
#include "framework/gamevalues/game_value_database.h"
#include "platform/ios/kt_touch_event_buffer.h"
#include "touch_analogue_stick.h"
#include "touch_buttons.h"

#include <new>

// Creates the controls from the pool and drives them through one array. Each control is
// constructed with the address of the same m_params block, which also carries the context, the
// database and the flick distance. initialise fills the array, loadParams looks values up in the
// database set by setParamsSource, and update sets flip and state on the controls before it hands
// them the frame's touches.
TouchControlsHandler::TouchControlsHandler(KtIAllocPool* pool, const DeviceInputContext* context) : m_pool(pool) {
  m_params.context = context;
}

TouchControlsHandler::~TouchControlsHandler() {
  // m_controls holds the owning pointers; m_stick, m_weapon and the others point at the same
  // objects and must not be deleted as well. Slots left null by a failed initialise are skipped.
  for (TouchControl*& control : m_controls) {
    if (control != nullptr) ktPoolDelete(m_pool, control);
    control = nullptr;
  }
}

template <class T, class... Args>
T* TouchControlsHandler::make(Args... args) {
  // Placement new puts the control in raw pool memory, so it has to go back through ktPoolDelete.
  // When the pool gives nothing, no constructor runs and null is returned.
  void* memory = m_pool->allocateAligned(sizeof(T), 16);
  return memory != nullptr ? new (memory) T(&m_params, args...) : nullptr;
}

KtErrorCode TouchControlsHandler::initialise() {
  m_stick = make<TouchAnalogueStick>();
  m_weapon = make<TouchWeaponButton>();
  // The boost button is built on the weapon button, so the weapon comes first. Without it the
  // boost stays null and the check below reports the failure.
  m_boost = m_weapon != nullptr ? make<TouchBoostButton>(static_cast<const TouchWeaponButton*>(m_weapon)) : nullptr;
  m_left = make<TouchSteeringButton>(TouchSteeringButton::kLeft);
  m_right = make<TouchSteeringButton>(TouchSteeringButton::kRight);
  // The slots are filled before the null check, so the destructor still frees the controls that
  // were made when another could not be.
  m_controls[0] = m_stick;
  m_controls[1] = m_weapon;
  m_controls[2] = m_boost;
  m_controls[3] = m_left;
  m_controls[4] = m_right;
  for (TouchControl* control : m_controls)
    KT_FAIL_IF(control == nullptr, KtErr::kNoMemory, "TouchControlsHandler: no memory for the touch controls");
  // Each steering button needs the other's address, so the pair is linked once both exist and
  // before either is initialised.
  m_left->setPartner(m_right);
  m_right->setPartner(m_left);
  for (TouchControl* control : m_controls) control->initialise();
  return 0;
}

KtErrorCode TouchControlsHandler::activate() {
  loadParams();
  return 0;
}

void TouchControlsHandler::loadParams() {
  (void)KtString::copyBounded(m_basePath, "touch_input.misc", sizeof(m_basePath));
  char name[256];
  (void)KtString::format(name, sizeof(name), "%s.%s", m_basePath, "weaponButtonFlickDistance");
  // The name looked up is "touch_input.misc.weaponButtonFlickDistance". Without a database
  // flickDistance is null.
  m_params.flickDistance = m_params.database != nullptr ? m_params.database->lookup(name) : nullptr;
  for (TouchControl* control : m_controls)
    if (control != nullptr) control->loadParams();
}

bool TouchControlsHandler::flipForLeadPlayer() const {
  const DeviceInputContext* context = m_params.context;
  if (context == nullptr) return false;
  const DeviceInputContext::LeadPlayer* lead = context->getLeadPlayer();
  if (lead == nullptr || context->isLeadPlayerUsingGamePad() || context->isSecondDisplayConnected()) return false;
  // The flip option of the stored control type; the pad types have none.
  return lead->controlType >= 0 && lead->controlType < 4 && lead->flip[lead->controlType] != 0;
}

bool TouchControlsHandler::isLive() const {
  if (m_params.context == nullptr) return false;
  const int32_t page = m_params.context->getCurrentPageIndex();
  return page == DeviceInputContext::kRaceHudPage || page == DeviceInputContext::kIngameTutorialPage;
}

// Does nothing before initialise. Off the live pages the controls are reset each frame instead of
// updated, and the touches are not read.
KtErrorCode TouchControlsHandler::update(float) {
  if (m_stick == nullptr) return 0;
  const bool flipped = flipForLeadPlayer();
  const bool live = isLive();
  for (TouchControl* control : m_controls) {
    control->setFlipped(flipped);
    if (live) control->update();
    else control->reset();
  }
  // The touch device swapped the buffer's halves earlier in the frame, on this thread's turn.
  const KtTouchEventBuffer& buffer = KtTouchEventBuffer::instance();
  if (!live || !buffer.isEnabled() || buffer.count() <= 0) return 0;
  // Each event goes to all five controls, with no stop at the first that takes it: 3 events make
  // 15 handleTouch calls, in event order.
  const int32_t count = buffer.count();
  for (int32_t i = 0; i < count; ++i)
    for (TouchControl* control : m_controls) control->handleTouch(buffer.events()[i]);
  return 0;
}
