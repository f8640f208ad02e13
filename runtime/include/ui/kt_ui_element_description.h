// What an element's load receives from its package: its object, its parameters and its parent.
#pragma once

#include "ui/kt_ui_node_record.h"

class KtUIElementBase;
class KtUIElementParams;

struct KtUIElementDescription {
  // A bare object describes an element without parameters.
  KtUIElementDescription(const KtUINodeRecord& element) : object(element) {}  // NOLINT(google-explicit-constructor)

  KtUINodeRecord object;
  const KtUIElementParams* params = nullptr;
  KtUIElementBase* parent = nullptr;
};
