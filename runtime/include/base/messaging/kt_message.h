// Base of every queued message: a name that lives as long as the program and a queue link.
// A message class adds its payload after the link and copies it in its copy constructor.
#pragma once

class KtObjectHandle;

class KtMessage {
public:
  KtMessage() = default;
  // A copy is a fresh queue entry: the link is never copied.
  KtMessage(const KtMessage&) : m_next(nullptr) {}
  KtMessage& operator=(const KtMessage&) = delete;
  virtual ~KtMessage() = default;

  virtual const char* getName() const = 0;
  // Broadcast delivery, once per subscriber; the handle is null when no object has the
  // subscriber's name. Messages that are never broadcast keep this no-op.
  virtual void deliverTo(KtObjectHandle* subscriber) { (void)subscriber; }

  KtMessage* m_next = nullptr;
};
