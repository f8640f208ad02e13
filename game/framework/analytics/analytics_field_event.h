// An analytics event of typed parameters built on the caller's stack: the reports' common shape.
#pragma once

#include "framework/analytics_events.h"

#include <cstdint>
#include <initializer_list>

// One parameter: 'i' int, 'f' float, 'b' bool, 't' text.
struct AnalyticsField {
  const char* key;
  char kind;
  int32_t i = 0;
  float f = 0.0f;
  const char* t = nullptr;
};
inline AnalyticsField intField(const char* key, int32_t v) { return {key, 'i', v, 0.0f, nullptr}; }
inline AnalyticsField floatField(const char* key, float v) { return {key, 'f', 0, v, nullptr}; }
inline AnalyticsField boolField(const char* key, bool v) { return {key, 'b', v ? 1 : 0, 0.0f, nullptr}; }
inline AnalyticsField textField(const char* key, const char* v) { return {key, 't', 0, 0.0f, v}; }

class AnalyticsFieldEvent final : public AnalyticsEvent {
public:
  static constexpr uint32_t kMaxFields = 8;
  // The texts must outlive the send call.
  AnalyticsFieldEvent(const char* name, std::initializer_list<AnalyticsField> fields) : m_name(name) {
    for (const AnalyticsField& f : fields)
      if (m_count < kMaxFields) m_fields[m_count++] = f;
  }
  const char* name() const override { return m_name; }
  bool appendParams(char* dst, char* end, const char* subEventId) const override {
    if (subEventId != nullptr) dst = AnalyticsEvents::appendString("SubEventID", subEventId, dst, end);
    return appendFields(m_fields, m_count, dst, end);
  }
  // Appends the fields in order; true when every one fitted.
  static bool appendFields(const AnalyticsField* fields, uint32_t count, char* dst, char* end) {
    for (uint32_t n = 0; n < count; ++n) {
      const AnalyticsField& f = fields[n];
      if (f.kind == 'i') dst = AnalyticsEvents::appendInt(f.key, f.i, dst, end);
      else if (f.kind == 'f') dst = AnalyticsEvents::appendFloat(f.key, f.f, dst, end);
      else if (f.kind == 'b') dst = AnalyticsEvents::appendBool(f.key, f.i != 0, dst, end);
      else dst = AnalyticsEvents::appendString(f.key, f.t, dst, end);
    }
    return dst != nullptr;
  }

private:
  const char* m_name;
  AnalyticsField m_fields[kMaxFields] = {};
  uint32_t m_count = 0;
};
