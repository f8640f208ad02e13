// Capturing log sink for tests.
#include "support/kt_capture_log.h"

#include "base/core/kt_log.h"

// Redirects KtLog to this object while it lives and restores the previous sink afterwards, so
// nested captures must end in reverse order; writing and reading share one lock.
KtCaptureLog::KtCaptureLog() { m_previous = KtLog::setSink(&KtCaptureLog::sink, this, &m_previousUser); }

KtCaptureLog::~KtCaptureLog() { KtLog::setSink(m_previous, m_previousUser); }

void KtCaptureLog::sink(void* user, const char* channel, const char* text) {
  auto* self = static_cast<KtCaptureLog*>(user);
  std::lock_guard<std::mutex> guard(self->m_lock);
  self->m_lines.push_back({channel ? channel : "", text ? text : ""});
}

std::vector<KtLogLine> KtCaptureLog::lines() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_lines;
}

std::string KtCaptureLog::text() const {
  std::lock_guard<std::mutex> guard(m_lock);
  std::string all;
  // Lines are joined without a separator, so a search can match across two of them.
  for (const auto& line : m_lines) all += line.text;
  return all;
}

void KtCaptureLog::clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_lines.clear();
}
