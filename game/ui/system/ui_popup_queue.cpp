// A recording pop-up queue for tests of the pop-ups' posters.
#include "ui/system/ui_popup_queue.h"

#include "base/core/kt_log.h"
#include "framework/game_services.h"
#include "ui/framework/ui_overlays.h"

#include <algorithm>

// Keeps the pop-up requests heard on the message bus in a list whose front is the one on screen,
// and lets code press its buttons. A request enters through onRequest, is stepped by update and is
// answered by a press method, which goes through run. Both update and run can end in closeRequest,
// which takes the request off so that the next one becomes the front. UiOverlays reaches the same
// list through two hooks, so the destructor has to detach them.
UiPopupQueue::UiPopupQueue(MessageSystem& bus)
    : m_bus(bus), m_delegate(MessageDelegate::Callback::fromMember(this, &UiPopupQueue::onRequest)) {
  if (m_bus.subscribe(UiPopupRequest::kMessage, &m_delegate) != 0)
    KtLog::outputArgs("GAME", "UiPopupQueue: cannot subscribe to %s\n", UiPopupRequest::kMessage);
  UiOverlays::setPopupCancelHook(&UiPopupQueue::onCancel, this);
  UiOverlays::setPopupShownHook([](void* user) { return static_cast<UiPopupQueue*>(user)->shown() != nullptr; });
}

UiPopupQueue::~UiPopupQueue() {
  // A queue built later may have taken the hooks over, so they are cleared only while they still
  // belong to this one.
  if (UiOverlays::getPopupHookUser() == this) UiOverlays::setPopupCancelHook(nullptr, nullptr), UiOverlays::setPopupShownHook(nullptr);
  if (m_delegate.hash != 0) m_bus.unsubscribe(m_delegate.hash, &m_delegate);
}

void UiPopupQueue::onRequest(MessageRecord* record) {
  // The size is tested before the cast, so a record too short to hold a pop-up request is not read
  // as one.
  if (record == nullptr || record->size < sizeof(UiPopupRequest)) return;
  const UiPopupRequest& request = *static_cast<const UiPopupRequest*>(record);
  received.push_back(std::make_unique<UiPopupRequest>(request));
  // The one shown counts towards the five, which leaves four places behind it. A dropped request
  // is already in received by now.
  if (queue.size() >= kCapacity) {
    KtLog::outputArgs("GAME", "UiPopupQueue: five pop-ups queued; %s dropped\n", request.textKey != nullptr ? request.textKey : "one");
    return;
  }
  // the one shown stays first; among the rest, lower priority first and equal ones in order
  const auto from = queue.empty() ? queue.begin() : queue.begin() + 1;
  // upper_bound puts a new request behind its equals: with 5 shown and 1, 3, 3 waiting, a new 3
  // goes last, a new 2 goes between 1 and 3, and a new 0 goes right behind the 5.
  const auto at = std::upper_bound(from, queue.end(), request.priority,
                                   [](int32_t priority, const std::unique_ptr<UiPopupRequest>& queued) { return priority < queued->priority; });
  queue.insert(at, std::make_unique<UiPopupRequest>(request));
}

void UiPopupQueue::onCancel(void* user, int32_t kind) { static_cast<UiPopupQueue*>(user)->cancelKind(kind); }

void UiPopupQueue::cancelKind(int32_t kind) {
  if (queue.size() < 2) return;
  queue.erase(std::remove_if(queue.begin() + 1, queue.end(),
                             [kind](const std::unique_ptr<UiPopupRequest>& queued) { return queued->contentKind == kind; }),
              queue.end());
}

void UiPopupQueue::closeRequest(const UiPopupRequest* request, UiPopupButtonAnswer& answer) {
  const auto at = std::find_if(queue.begin(), queue.end(), [request](const std::unique_ptr<UiPopupRequest>& queued) { return queued.get() == request; });
  if (at == queue.end()) return;
  // The local pointer keeps the request alive while its callback runs, although it has left the
  // queue and its place is free for a pop-up posted from there.
  std::unique_ptr<UiPopupRequest> closed = std::move(*at);
  queue.erase(at);
  if (!closed->secondCallback.isEmpty()) closed->secondCallback(&answer);
  // The close callback received this same answer by pointer, so what it wrote to value1 and
  // pageIndex decides the page push.
  if (answer.value1 == 1 && answer.pageIndex >= 0) MenuPageHistory::instance().pushPage(answer.pageIndex);
}

void UiPopupQueue::update(float dt) {
  UiPopupRequest* request = shown();
  if (request == nullptr || request->updateCallback.isEmpty()) return;
  // active, and first in the queue: only the request on screen is updated
  UiPopupUpdateAnswer answer(1, 1);
  request->updateCallback(dt, &answer);
  // The texts are taken over before the close is looked at, since closeRequest destroys the
  // request.
  if (answer.text != nullptr) request->text.share(*answer.text);
  if (answer.secondText != nullptr) request->secondText.share(*answer.secondText);
  if (answer.close == 0) return;
  UiPopupButtonAnswer closeAnswer;
  closeAnswer.close = 1;
  closeRequest(request, closeAnswer);
}

bool UiPopupQueue::run(const UiPopupButton& button, uint64_t item, int32_t isOffer) {
  UiPopupRequest* request = shown();
  if (button.used == 0 || button.flagA == 0) return false;
  UiPopupButtonAnswer answer;
  answer.item = item;
  answer.value2 = isOffer;
  if (!button.callback.isEmpty()) button.callback(&answer);
  // Copied before closeRequest, so lastAnswer keeps the button's answer even if the close callback
  // changes it.
  lastAnswer = answer;
  if (answer.close != 0) closeRequest(request, answer);
  return true;
}

bool UiPopupQueue::press(uint32_t slot) {
  const UiPopupRequest* request = shown();
  if (request == nullptr || slot > 2) return false;
  const UiPopupButton& button = request->buttons[slot];
  return run(button, UiPopupButtonAnswer::packItem(button.data[0], button.data[1]), 0);
}

bool UiPopupQueue::pressOffer(uint32_t slot) {
  const UiPopupRequest* request = shown();
  if (request == nullptr || slot > 2) return false;
  const UiPopupOfferButton& button = request->offerButtons[slot];
  return run(button, UiPopupButtonAnswer::packItem(button.offerValues[0], button.offerValues[1]), 1);
}

bool UiPopupQueue::pressChoice(uint32_t slot) {
  const UiPopupRequest* request = shown();
  return request != nullptr && slot <= 1 && run(request->choiceButtons[slot], 0, 0);
}
