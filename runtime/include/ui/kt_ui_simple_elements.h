// The element kinds that add no fields: plain geometry, a scene root, a locator point, an
// element outside every box, and the cross-reference element.
#pragma once

#include "ui/kt_ui_element_base.h"

class KtUIElementFactory;

// Template of a kind with its own name and key and the base's behaviour.
template <uint32_t Key>
class KtUIKeyedElement : public KtUIElementBase {
public:
  static constexpr uint32_t kTypeKey = Key;
  using KtUIElementBase::KtUIElementBase;
  uint32_t getTypeKey() const override { return Key; }
};

class KtUIGenericElement final : public KtUIKeyedElement<0x0F4F70A5u> {
public:
  using KtUIKeyedElement::KtUIKeyedElement;
  const char* getClassName() const override { return "KtUIGenericElement"; }
};

class KtUISceneElement final : public KtUIKeyedElement<0x0E14F7B3u> {
public:
  using KtUIKeyedElement::KtUIKeyedElement;
  const char* getClassName() const override { return "KtUISceneElement"; }
};

// A locator: its box is its own origin, so its parent's box reaches the point; children
// do not widen it.
class KtUIPointElement final : public KtUIKeyedElement<0xF95E5FF4u> {
public:
  using KtUIKeyedElement::KtUIKeyedElement;
  const char* getClassName() const override { return "KtUIPointElement"; }
  bool computeBounds(const KtMatrix4& parentMatrix, KtBox& box, int32_t mode) override;
};

// Never counts in any box, nor does anything under it.
class KtUIBoundlessElement final : public KtUIKeyedElement<0x7CBD52B9u> {
public:
  using KtUIKeyedElement::KtUIKeyedElement;
  const char* getClassName() const override { return "KtUIBoundlessElement"; }
  bool computeBounds(const KtMatrix4&, KtBox&, int32_t) override { return false; }
};

// A base element told apart by its key only.
class KtUIXrefElement final : public KtUIKeyedElement<0x0F54569Fu> {
public:
  using KtUIKeyedElement::KtUIKeyedElement;
  const char* getClassName() const override { return "KtUIXrefElement"; }
};
