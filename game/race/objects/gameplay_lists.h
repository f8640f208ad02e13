// The lists the gameplay objects keep of each other: intrusive registry lists (a manager's live
// components of one class) and listener lists (aspects told of another aspect's events).
#pragma once

#include "base/containers/kt_delegate.h"

#include <cstdint>

// Links of one registry list, embedded in the listed component.
template <class T>
struct GameplayLink {
  T* next = nullptr;  // towards older entries
  T* prev = nullptr;
  bool linked = false;
};

// A registry list {head, count}: a new entry becomes the head. Walkers read the next link before
// visiting an entry, so an entry may leave the list while it is visited.
template <class T, GameplayLink<T> T::*Link>
class GameplayRegistryList {
public:
  T* head() const { return m_head; }
  uint32_t count() const { return m_count; }
  static T* next(const T* entry) { return (entry->*Link).next; }
  void add(T* entry) {
    GameplayLink<T>& link = entry->*Link;
    if (link.linked) return;
    link.next = m_head;
    link.prev = nullptr;
    if (m_head != nullptr) (m_head->*Link).prev = entry;
    m_head = entry;
    link.linked = true;
    ++m_count;
  }
  void remove(T* entry) {
    GameplayLink<T>& link = entry->*Link;
    if (!link.linked) return;
    if (link.prev != nullptr) (link.prev->*Link).next = link.next;
    else m_head = link.next;
    if (link.next != nullptr) (link.next->*Link).prev = link.prev;
    link = GameplayLink<T>{};
    --m_count;
  }
  // Calls f(entry) from the head on, reading the next link first.
  template <class F>
  void forEach(F&& f) const {
    for (T* entry = m_head; entry != nullptr;) {
      T* following = (entry->*Link).next;
      f(entry);
      entry = following;
    }
  }

private:
  T* m_head = nullptr;
  uint32_t m_count = 0;
};

template <class Arg>
class GameplayListenerList;

// A listener record embedded in the listening aspect: its delegate and the list it is on.
template <class Arg>
struct GameplayListener {
  using Callback = KtDelegate<void(Arg)>;
  GameplayListener() = default;
  explicit GameplayListener(const Callback& callback) : delegate(callback) {}
  ~GameplayListener();
  GameplayListener(const GameplayListener&) = delete;
  GameplayListener& operator=(const GameplayListener&) = delete;

  Callback delegate;
  GameplayListener* prev = nullptr;
  GameplayListener* next = nullptr;
  GameplayListenerList<Arg>* list = nullptr;  // null while unlinked
};

// {head, tail, count}: linking appends; raising calls head to tail, reading the next link before
// each call (a listener may unlink itself while it runs).
template <class Arg>
class GameplayListenerList {
public:
  ~GameplayListenerList() {
    while (m_head != nullptr) unlink(m_head);
  }
  uint32_t count() const { return m_count; }
  bool isEmpty() const { return m_count == 0; }
  void link(GameplayListener<Arg>* listener) {
    if (listener->list != nullptr) listener->list->unlink(listener);
    listener->prev = m_tail;
    listener->next = nullptr;
    if (m_tail != nullptr) m_tail->next = listener;
    else m_head = listener;
    m_tail = listener;
    listener->list = this;
    ++m_count;
  }
  void unlink(GameplayListener<Arg>* listener) {
    if (listener->list != this) return;
    if (listener->prev != nullptr) listener->prev->next = listener->next;
    else m_head = listener->next;
    if (listener->next != nullptr) listener->next->prev = listener->prev;
    else m_tail = listener->prev;
    listener->prev = listener->next = nullptr;
    listener->list = nullptr;
    --m_count;
  }
  void raise(Arg arg) const {
    for (GameplayListener<Arg>* at = m_head; at != nullptr;) {
      GameplayListener<Arg>* following = at->next;
      if (at->delegate.isCallable()) at->delegate(arg);
      at = following;
    }
  }

private:
  GameplayListener<Arg>* m_head = nullptr;
  GameplayListener<Arg>* m_tail = nullptr;
  uint32_t m_count = 0;
};

template <class Arg>
GameplayListener<Arg>::~GameplayListener() {
  if (list != nullptr) list->unlink(this);
}
