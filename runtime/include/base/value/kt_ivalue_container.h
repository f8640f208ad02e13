// The interface of the containers of named typed values and named child containers.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtValue;
class KtValueType;
struct KtShortName;
struct KtValuePackageSection;

class KtIValueContainer {
public:
  // Destroys the values the container made and the child containers added to it.
  virtual ~KtIValueContainer() = default;
  virtual KtValue* findValue(const KtShortName& name) = 0;
  virtual KtIValueContainer* findContainer(const KtShortName& name) = 0;
  // Adds a new value of value's kind holding a copy of it; the caller keeps value.
  [[nodiscard]] virtual KtErrorCode addValueCopy(const KtShortName& name, const KtValue& value) = 0;
  [[nodiscard]] virtual KtErrorCode addValueFromText(const KtShortName& name, const KtValueType& type,
                                                     const char* text) = 0;
  // Takes the child over on success; on failure the caller still owns it.
  [[nodiscard]] virtual KtErrorCode addContainer(const KtShortName& name, KtIValueContainer* child) = 0;
  // An empty container of the same class from the same pool, not yet added anywhere.
  [[nodiscard]] virtual KtErrorCode createContainer(uint32_t valueCapacity, uint32_t containerCapacity,
                                                    KtIValueContainer*& out) = 0;
  [[nodiscard]] virtual KtErrorCode loadFromPackage(const KtValuePackageSection& section) = 0;
  // Gives a container made by createContainer back: destroys it and frees its memory.
  virtual void destroy() = 0;
};
