// A callback record: a member function and the object it is called on (or a plain function
// through a trampoline), copied by value and compared by both parts.
#pragma once

#include "base/containers/kt_vector.h"

#include <cstdint>
#include <cstring>

template <class Signature>
class KtDelegate;

template <class R, class... Args>
class KtDelegate<R(Args...)> {
public:
  KtDelegate() = default;

  template <class C>
  static KtDelegate fromMember(C* object, R (C::*function)(Args...)) {
    KtDelegate d;
    static_assert(sizeof(function) <= sizeof(d.m_function));
    std::memcpy(d.m_function, &function, sizeof(function));
    d.m_object = object;
    d.m_call = &callMember<C>;
    return d;
  }

  // The function fixed when compiled: the call stub knows it, so a call is one indirect jump
  // straight into it (hot handlers). Equal only to delegates made the same way.
  template <auto Function, class C>
  static KtDelegate fromMethod(C* object) {
    KtDelegate d;
    d.m_object = object;
    d.m_call = &callFixed<C, Function>;
    return d;
  }

  // A plain function travels as the object of the invokeFreeFunction trampoline.
  static KtDelegate fromFunction(R (*function)(Args...)) {
    KtDelegate d;
    auto trampoline = &invokeFreeFunction;
    std::memcpy(d.m_function, &trampoline, sizeof(trampoline));
    d.m_object = reinterpret_cast<void*>(function);
    d.m_call = &invokeFreeFunction;
    return d;
  }

  static R invokeFreeFunction(const KtDelegate& self, Args... args) {
    return reinterpret_cast<R (*)(Args...)>(self.m_object)(args...);
  }

  // Calls the function on the object; a virtual member function runs through the object's class.
  R invoke(Args... args) const { return m_call(*this, args...); }
  R operator()(Args... args) const { return m_call(*this, args...); }

  bool isEmpty() const { return m_call == nullptr && m_object == nullptr; }
  bool isCallable() const { return m_call != nullptr; }
  void* object() const { return m_object; }

  bool operator==(const KtDelegate& other) const {
    return m_object == other.m_object && m_call == other.m_call &&
           std::memcmp(m_function, other.m_function, sizeof(m_function)) == 0;
  }
  bool operator!=(const KtDelegate& other) const { return !(*this == other); }

private:
  using Call = R (*)(const KtDelegate&, Args...);

  template <class C>
  static R callMember(const KtDelegate& self, Args... args) {
    R (C::*function)(Args...);
    std::memcpy(&function, self.m_function, sizeof(function));
    return (static_cast<C*>(self.m_object)->*function)(args...);
  }

  template <class C, auto Function>
  static R callFixed(const KtDelegate& self, Args... args) {
    return (static_cast<C*>(self.m_object)->*Function)(args...);
  }

  alignas(void*) unsigned char m_function[2 * sizeof(void*)] = {};  // the member-function pointer
  void* m_object = nullptr;
  Call m_call = nullptr;  // knows the object's class
};

// Listener and handler lists: vectors of delegates.
namespace KtDelegateList {
template <class D>
[[nodiscard]] KtErrorCode add(KtVector<D>& list, const D& delegate) {
  return list.append(delegate);
}

// Removes the first equal delegate; 2 (recorded) when none is equal.
template <class D>
[[nodiscard]] KtErrorCode remove(KtVector<D>& list, const D& delegate) {
  for (uint32_t i = 0; i < list.count(); ++i) {
    if (list[i] == delegate) {
      list.remove(i);
      return 0;
    }
  }
  return KtError::setLast(KtErr::kNotFound);
}
} // namespace KtDelegateList
