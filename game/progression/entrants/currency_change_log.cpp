// The currency log of an entrant's stars.
#include "progression/entrants/currency_change_log.h"

#include "base/core/kt_log.h"
#include "framework/analytics_events.h"
#include "progression/entrants/entrant.h"

// Writes each star change to the game log, using slot -1 without an entrant, but sends the
// analytics event only when there is one. A gain of 5 prints as +5.
void GateSupport::logCurrencyChange(const Entrant* entrant, int32_t amount, int32_t reason) {
  KtLog::outputArgs("GAME", "Currency: entrant %d stars %+d reason %d\n", entrant != nullptr ? entrant->slotIndex : -1, amount, reason);
  if (entrant != nullptr)
    AnalyticsEvents::logCurrencyChange(entrant->player, 0, static_cast<float>(amount), -1, static_cast<uint32_t>(reason), false);
}
