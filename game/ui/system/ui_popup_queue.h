// UiPopupQueue: a recording pop-up queue for tests of the pop-ups' posters; while one exists,
// op_popup takes no requests. It copies every "UiMessageTriggerPopup" it hears, queues up to five
// by ascending priority (the one shown stays first), runs the shown one's update callback each
// frame and a pressed button's callback, and applies close, the close callback and a page push.
// Tests read what it received.
#pragma once

#include "framework/message_system.h"
#include "ui/framework/ui_requests.h"

#include <cstdint>
#include <memory>
#include <vector>

class UiPopupQueue {
public:
  static constexpr uint32_t kCapacity = 5;

  // Subscribes on bus and hooks into the overlay manager's cancelling.
  explicit UiPopupQueue(MessageSystem& bus);
  ~UiPopupQueue();
  UiPopupQueue(const UiPopupQueue&) = delete;
  UiPopupQueue& operator=(const UiPopupQueue&) = delete;

  // The request on screen, null when none.
  UiPopupRequest* shown() const { return queue.empty() ? nullptr : queue.front().get(); }
  // Removes the queued requests (not the one shown) of that content kind.
  void cancelKind(int32_t kind);
  // One frame: the shown request's update callback, then the close it asked for.
  void update(float dt);
  // Presses button slot of the shown request (0-2); false when there is no such button.
  bool press(uint32_t slot);
  bool pressOffer(uint32_t slot);
  bool pressChoice(uint32_t slot);

  std::vector<std::unique_ptr<UiPopupRequest>> received;  // every request heard, in order
  std::vector<std::unique_ptr<UiPopupRequest>> queue;
  UiPopupButtonAnswer lastAnswer;  // what the last pressed callback answered

private:
  void onRequest(MessageRecord* record);
  static void onCancel(void* user, int32_t kind);
  bool run(const UiPopupButton& button, uint64_t item, int32_t isOffer);
  // Takes the request off the queue, then calls its close callback.
  void closeRequest(const UiPopupRequest* request, UiPopupButtonAnswer& answer);

  MessageSystem& m_bus;
  MessageDelegate m_delegate;
};
