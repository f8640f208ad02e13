// How often a weapon that travels sends its state to the peers.
#pragma once

namespace WeaponStateSends {
inline constexpr float kInterval = 0.1f;  // seconds between state sends
} // namespace WeaponStateSends
