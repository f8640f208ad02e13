// NetRaceCoordinator: the barrier's owner.
#include "framework/network/net_race_coordinator.h"

#include "framework/network/network_messaging.h"
#include "framework/network/race_start_barrier.h"

KT_DEFINE_TYPE(NetRaceCoordinator, "NetRaceCoordinator", &GameSubsystem::s_typeInfo);

NetRaceCoordinator::NetRaceCoordinator() = default;

NetRaceCoordinator::~NetRaceCoordinator() { delete m_barrier; }

KtErrorCode NetRaceCoordinator::initialise() {
  if (m_barrier == nullptr) m_barrier = new RaceStartBarrier(NetworkMessaging::get());
  enabled = 1;
  return 0;
}

KtErrorCode NetRaceCoordinator::update(float dt) {
  (void)dt;
  if (m_barrier != nullptr) m_barrier->checkTimeout();
  return 0;
}

KtErrorCode NetRaceCoordinator::shutdown() {
  delete m_barrier;
  m_barrier = nullptr;
  return 0;
}
