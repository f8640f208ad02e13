// The currency log of an entrant's stars, which the gates and the perks that award or take stars share.
#pragma once

#include <cstdint>

class Entrant;

namespace GateSupport {
// The currency log: a signed change of the entrant's stars with its reason (5 purchase gate, 6
// shortcut gate, 7 pit repair, 8 refund); one log line.
void logCurrencyChange(const Entrant* entrant, int32_t amount, int32_t reason);
} // namespace GateSupport
