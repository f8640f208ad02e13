// NetRaceCoordinator: the owner of the barrier and of the message category groups.
#include "framework/network/net_race_coordinator.h"

#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"
#include "framework/network/race_start_barrier.h"

KT_DEFINE_TYPE(NetRaceCoordinator, "NetRaceCoordinator", &GameSubsystem::s_typeInfo);

NetRaceCoordinator::NetRaceCoordinator() = default;

NetRaceCoordinator::~NetRaceCoordinator() {
  delete m_barrier;
  delete m_categories;
}

KtErrorCode NetRaceCoordinator::initialise() {
  if (m_categories == nullptr) m_categories = new NetMessageCategoryRegistry(NetworkMessaging::get());
  if (m_barrier == nullptr) m_barrier = new RaceStartBarrier(NetworkMessaging::get());
  enabled = 1;
  return 0;
}

KtErrorCode NetRaceCoordinator::update(float dt) {
  if (m_categories != nullptr) m_categories->update(dt);
  if (m_barrier != nullptr) m_barrier->checkTimeout();
  return 0;
}

KtErrorCode NetRaceCoordinator::shutdown() {
  delete m_barrier;
  m_barrier = nullptr;
  delete m_categories;
  m_categories = nullptr;
  return 0;
}
