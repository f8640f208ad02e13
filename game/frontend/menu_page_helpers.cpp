// The menu pages' shared steps.
#include "frontend/menu_page_helpers.h"

#include "framework/game_services.h"
#include "framework/message_system.h"
#include "ui/framework/ui_requests.h"
#include "ui/system/ui_system.h"

namespace menu_pages {
void postFade(float duration, int32_t target, int32_t alpha, float hold) {
  MessageSystem* bus = MessageSystem::get();
  // Without a bus the fade is dropped and the caller is not told, so no page should rely on the
  // fade having begun.
  if (bus == nullptr) return;
  UiFadeRequest request(duration, target, alpha, -1, 0, hold);
  bus->post(&request, UiFadeRequest::kMessage, sizeof(request));
}

void fireUiEvent(const char* name) {
  // Just one of the two routes runs, so a call cannot fire the event twice.
  if (UiSystem* ui = UiSystem::instance()) ui->fireUiEvent(name, 0);
  else (void)UiEvents::send(name);
}

void postBare(const char* message) {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  // The record carries no payload; the message name alone tells receivers what happened.
  MessageRecord record;
  bus->post(&record, message, sizeof(record));
}
} // namespace menu_pages
