// Test fixture support: captures the log sink's lines for the lifetime of the object.
#pragma once

#include <mutex>
#include <string>
#include <vector>

struct KtLogLine {
  std::string channel;  // empty for plain output
  std::string text;
};

class KtCaptureLog {
public:
  KtCaptureLog();
  ~KtCaptureLog();

  std::vector<KtLogLine> lines() const;
  // All captured text joined, for substring checks.
  std::string text() const;
  bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
  void clear();

private:
  static void sink(void* user, const char* channel, const char* text);
  mutable std::mutex m_lock;
  std::vector<KtLogLine> m_lines;
  void* m_previousUser = nullptr;
  void (*m_previous)(void*, const char*, const char*) = nullptr;
};
