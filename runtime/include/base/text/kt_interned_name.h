// Interned names: one process-wide canonical copy per text, so equal names are equal pointers.
#pragma once

class KtInternedName {
public:
  KtInternedName() = default;  // the empty name
  // The canonical copy of text, made on first use; null or "" give the empty name. Thread-safe.
  static KtInternedName intern(const char* text);
  void assign(const KtInternedName& other) { m_text = other.m_text; }

  const char* c_str() const { return m_text; }  // null for the empty name
  bool isValid() const { return m_text != nullptr; }

  bool operator==(const KtInternedName& other) const { return m_text == other.m_text; }
  bool operator!=(const KtInternedName& other) const { return m_text != other.m_text; }
  // By address: stable within one run, unrelated to the text.
  bool operator<(const KtInternedName& other) const { return m_text < other.m_text; }

  // Copies held by the table; for tests and diagnostics.
  static unsigned long internedCount();

private:
  explicit KtInternedName(const char* canonical) : m_text(canonical) {}
  const char* m_text = nullptr;
};
