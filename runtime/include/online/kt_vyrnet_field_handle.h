// An argument or result handle over a field of the caller's record: writes the field as a typed
// value of its declared kind, or reads one into it (45 for a value of another kind).
#pragma once

#include "online/kt_vyrnet_serialiser_handle.h"
#include "online/kt_vyrnet_value.h"

template <class Kind>
class KtVyrnetFieldHandle final : public KtVyrnetSerialiserHandle {
public:
  using Field = typename Kind::Payload;
  KtVyrnetFieldHandle(uint32_t direction, Field* field) : KtVyrnetSerialiserHandle(direction), m_value(field) {}

  [[nodiscard]] KtErrorCode serialise(void*, KtStream& stream, uint32_t byteOrder) override {
    return serialiseBound(m_value, stream, byteOrder);
  }
  Field* getField() { return static_cast<Field*>(m_value.getData()); }

private:
  KtVyrnetValueRef<Kind> m_value;
};
