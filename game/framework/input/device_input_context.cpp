// The stand-in answers of the lead player's control scheme.
#include "device_input_context.h"

#include "game_pad_state.h"

int32_t DeviceInputContext::getControlScheme() const {
  if (!m_hasLeadPlayer) return -1;
  if (m_pad != nullptr && m_pad->connected != 0) return m_pad->extended != 0 ? kExtendedGamePad : kGamePad;
  if (m_secondDisplay) return m_leadPlayer.secondDisplayControlType == kTilt ? kTilt : kTouchDigital;
  return m_leadPlayer.controlType;
}

bool DeviceInputContext::isLeadPlayerUsingGamePad() const {
  const int32_t scheme = getControlScheme();
  return scheme == kGamePad || scheme == kExtendedGamePad;
}

void DeviceInputContext::setLeadPlayer(const LeadPlayer* player) {
  m_hasLeadPlayer = player != nullptr;
  m_leadPlayer = player != nullptr ? *player : LeadPlayer{};
}
