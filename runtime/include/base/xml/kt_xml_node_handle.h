// A small cursor over a document's nodes with a type filter and an optional name filter.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtXmlDocument;
class KtIXmlTreeNode;

struct KtXmlNodeHandle {
  KtXmlNodeHandle() = default;
  ~KtXmlNodeHandle();
  KtXmlNodeHandle(const KtXmlNodeHandle& other);
  KtXmlNodeHandle& operator=(const KtXmlNodeHandle& other);

  // Points the handle at node of document (registering it) with its filters.
  void set(KtXmlDocument* document, uint32_t typeFilter, KtIXmlTreeNode* node, const char* nameFilter);
  // Unregisters and empties the handle.
  void release();
  bool isValid() const { return document != nullptr; }
  // The next sibling that passes the filters; empty when none.
  void next();
  // The first child of parent passing type (11 any) and name (null any); empty when none.
  static void findChild(KtXmlNodeHandle& out, const KtXmlNodeHandle& parent, uint32_t type, const char* name);
  const char* getValue() const;
  // strtoul with automatic base; 2 when there is no value.
  [[nodiscard]] KtErrorCode getUInt(uint32_t& out) const;
  // atof; 2 when there is no value.
  [[nodiscard]] KtErrorCode getFloat(float& out) const;
  // "true"/"1" and "false"/"0" ignoring case; 88 reported otherwise; 2 when there is no value.
  [[nodiscard]] KtErrorCode getBool(bool& out) const;

  KtXmlDocument* document = nullptr;
  uint32_t typeFilter = 0;
  KtIXmlTreeNode* node = nullptr;
  uint32_t reserved = 0;
  const char* nameFilter = nullptr;
};
