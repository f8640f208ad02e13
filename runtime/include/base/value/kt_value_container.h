// Filling any value container from an XML value list.
#pragma once

#include "base/core/kt_error.h"

class KtIValueContainer;
class KtIXmlReader;

namespace KtValueContainer {
// Fills container from the children of the element reader is inside: "value" elements (name,
// type, value attribute or text content) and named "values" child containers, any depth.
// Stops at the first failure; what was added before stays.
[[nodiscard]] KtErrorCode readXml(KtIValueContainer& container, KtIXmlReader& reader);
} // namespace KtValueContainer
