// A value container of two singly linked lists, newest first: for small sets read once.
#pragma once

#include "base/value/kt_ivalue_container.h"
#include "base/value/kt_short_name.h"

class KtIAllocPool;

class KtValueList final : public KtIValueContainer {
public:
  explicit KtValueList(KtIAllocPool* pool) : pool(pool) {}
  ~KtValueList() override;
  KtValueList(const KtValueList&) = delete;
  KtValueList& operator=(const KtValueList&) = delete;

  // The newest entry of that name; equal names are not refused.
  KtValue* findValue(const KtShortName& name) override;
  KtIValueContainer* findContainer(const KtShortName& name) override;
  [[nodiscard]] KtErrorCode addValueCopy(const KtShortName& name, const KtValue& value) override;
  [[nodiscard]] KtErrorCode addValueFromText(const KtShortName& name, const KtValueType& type, const char* text) override;
  [[nodiscard]] KtErrorCode addContainer(const KtShortName& name, KtIValueContainer* child) override;
  [[nodiscard]] KtErrorCode createContainer(uint32_t valueCapacity, uint32_t containerCapacity, KtIValueContainer*& out) override;
  // Lists are filled by hand or from XML only.
  [[nodiscard]] KtErrorCode loadFromPackage(const KtValuePackageSection&) override { return KtErr::kOk; }
  void destroy() override;

  struct ValueNode {
    KtShortName name;
    ValueNode* next;
    KtValue* value;
  };
  struct ContainerNode {
    KtShortName name;
    ContainerNode* next;
    KtIValueContainer* container;
  };

  ValueNode* values = nullptr;
  ContainerNode* containers = nullptr;
  KtIAllocPool* pool;

private:
  [[nodiscard]] KtErrorCode pushValue(const KtShortName& name, KtValue* value);
  void destroyValue(KtValue* value);
};
