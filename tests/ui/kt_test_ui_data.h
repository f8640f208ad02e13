// The UI tree fixture with data: a property store, the marshal kinds, a data registry over
// them, providers of plain values, and property records written as packages.
#pragma once

#include "kt_test_ui_properties.h"
#include "kt_test_ui_tree.h"
#include "ui/kt_shared_string.h"
#include "ui/kt_ui_data_binding.h"
#include "ui/kt_ui_marshal.h"

#include <cstring>

// Publishes one value of T as "UI.<name>".
template <class T>
class KtTestUIValue final : public KtUIDataProvider {
public:
  KtTestUIValue(const char* name, const T& initial) : KtUIDataProvider(name), value(initial) {}
  void declare(KtIUIPropertyRegistrar& registrar, uint32_t) override {
    (void)registrar.declare(getName(), &value, sizeof(value), 0);
  }
  T value;
};

class KtTestUIData : public KtTestUITree {
protected:
  KtTestUIData() {
    KtSharedString::setAllocator(&pool);
    services.properties = &store;
    EXPECT_EQ(KtUIMarshalRegistry::install(marshals, &services), 0);
    data = ktPoolNew<KtUIDataRegistry>(&gate, &services, &store, marshals);
  }
  ~KtTestUIData() override {
    // Nodes give their uses back before the bindings go.
    for (KtUINodeBase* root : roots) root->shutdown();
    ktPoolDelete(&gate, data);
    EXPECT_EQ(KtUIMarshalRegistry::uninstall(marshals), 0);
    for (KtUINodeBase* root : roots) factories->findFactory(root->getTypeCode())->destroy(root);
    roots.clear();
    KtSharedString::setAllocator(nullptr);
  }

  // "UI.<name>" holding initial; the registry owns the provider.
  template <class T>
  T& publish(const char* name, const T& initial) {
    auto* provider = ktPoolNew<KtTestUIValue<T>>(&gate, name, initial);
    EXPECT_EQ(data->addProvider(provider), 0);
    return provider->value;
  }
  // The "property" record of a node naming name and kind, with more keys.
  KtUINodeRecord propertyRecord(const char* name, const char* kind, std::vector<Entry> extra = {}) {
    extra.insert(extra.begin(), {{"name", writer().text(name)}, {"type", writer().text(kind)}});
    KtUINodeRecord node = record(1, {{"property", writer().dict(extra)}});
    KtUINodeRecord property;
    EXPECT_EQ(node.openRecord("property", property), 0);
    return property;
  }
  // The reference a node loading that record would hold.
  KtUIDataBinding* bind(const char* name, const char* kind, std::vector<Entry> extra = {}) {
    KtUINodeDataRef reference;
    EXPECT_EQ(reference.load(propertyRecord(name, kind, std::move(extra)), data), 0);
    return reference.binding;
  }
  // A root test node loaded with a "property" record of these keys, bound through the registry.
  KtTestUINode* dataNode(uint32_t id, std::vector<Entry> property) {
    auto* made = static_cast<KtTestUINode*>(factories->findFactory(KtTestUINode::kCode)->create());
    made->init(router.get(), factories.get(), data);
    roots.push_back(made);
    EXPECT_EQ(made->loadProperties(record(id, {{"property", writer().dict(property)}})), 0);
    return made;
  }
  std::string textOf(KtUIDataBinding* binding, const char* templateText = "") {
    KtSharedString out;
    (void)out.assign(templateText);
    binding->getText(out, 0);
    return out.c_str();
  }
  uint32_t f32(float v) { return writer().value("float", &v); }
  uint32_t f64(double v) { return writer().value("double", &v); }
  uint32_t i32(int32_t v) { return writer().value("int32", &v); }

  KtTestUIProperties store;
  KtUIMarshalRegistry* marshals = nullptr;
  KtUIDataRegistry* data = nullptr;
};
