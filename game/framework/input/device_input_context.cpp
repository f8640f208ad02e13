// The lead player's control scheme, from its options and the device's pads and displays.
#include "device_input_context.h"

#include "game_pad_state.h"

int32_t DeviceInputContext::getControlScheme() const { return m_leadPlayer != nullptr ? schemeFor(*m_leadPlayer) : -1; }

int32_t DeviceInputContext::schemeFor(const LeadPlayer& options) const {
  if (m_pad != nullptr && m_pad->connected != 0) return m_pad->extended != 0 ? kExtendedGamePad : kGamePad;
  if (m_secondDisplay) return options.secondDisplayControlType == kTilt ? kTilt : kTouchDigital;
  return options.controlType;
}

bool DeviceInputContext::isLeadPlayerUsingGamePad() const {
  const int32_t scheme = getControlScheme();
  return scheme == kGamePad || scheme == kExtendedGamePad;
}
