// Data bindings: sharing by (property, kind), bindings waiting for their provider, providers
// replaced and removed, purging, refusals, and nodes that read their visibility from data.
#include "kt_test_ui_data.h"

namespace {
// The tests publish a provider under a property name and ask for bindings by that name and a
// marshal kind. The two meet by name, in either order. Use counts on the bindings and on the store
// show who still holds what, which is how sharing, removal and purging are checked.
class UIDataBinding : public KtTestUIData {};

// A marshal whose data says whether the node shows.
class VisibleMarshal final : public KtUIMarshal {
public:
  using KtUIMarshal::KtUIMarshal;
  // The same text is given to the factory at registration and used as the node's "type", which is
  // how a node's record leads to this marshal.
  const char* getName() const override { return "VisibleFromData"; }
  // The flag is overwritten only when the read succeeds. With no provider behind the binding the
  // node keeps the visibility it had.
  void applyVisible(KtUIDataBinding& binding, uint32_t, bool& visible) override {
    uint8_t shown = 1;
    if (binding.read(&shown, 1)) visible = shown != 0;
  }
};
class VisibleFactory final : public KtUIMarshalFactory {
public:
  using KtUIMarshalFactory::KtUIMarshalFactory;
  // Marshals come from the owner's UI pool and go back to the same pool in destroy. The cast there
  // restores the concrete type, which matches the size the factory reports.
  KtUIMarshal* create() override { return ktPoolNew<VisibleMarshal>(m_owner->getUIPool(), m_owner); }
  void destroy(KtUIMarshal* marshal) override { ktPoolDelete(m_owner->getUIPool(), static_cast<VisibleMarshal*>(marshal)); }
  uint32_t getObjectSize() const override { return sizeof(VisibleMarshal); }
};
} // namespace

// Three binds give two bindings: the kind is part of the key, but further record entries such as
// "format" are not. The node asking second gets the first one's binding with its use count raised
// to 2.
TEST_F(UIDataBinding, NodesNamingOnePropertyShareABindingPerKind) {
  publish<uint32_t>("score", 5);
  KtUIDataBinding* a = bind("score", "MarshalUInt");
  KtUIDataBinding* b = bind("score", "MarshalUInt", {{"format", writer().text("%x")}});
  KtUIDataBinding* c = bind("score", "MarshalInt");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->getUseCount(), 2);
  EXPECT_NE(a, c);
  EXPECT_EQ(c->getUseCount(), 1);
  EXPECT_EQ(data->getBindingCount(), 2u);
  EXPECT_EQ(data->findBinding("score", "MarshalInt"), c);
  EXPECT_EQ(textOf(b), "5") << "only the first node's record configures the shared marshal";
}

// A binding does not need its provider to exist. Until one is published, text reads answer with
// the caller's fallback, here "none", and the same binding object becomes bound later without
// being acquired again.
TEST_F(UIDataBinding, ABindingNamedBeforeItsProviderShowsTheValueOnceItArrives) {
  KtUIDataBinding* early = bind("laps", "MarshalUInt");
  EXPECT_FALSE(early->isBound());
  EXPECT_EQ(textOf(early, "none"), "none");
  publish<uint32_t>("laps", 3);
  EXPECT_TRUE(early->isBound());
  EXPECT_EQ(textOf(early), "3");
}

TEST_F(UIDataBinding, AReplacedProviderKeepsBindingsBoundAndARemovedOneUnbindsThem) {
  publish<uint32_t>("coins", 10);
  KtUIDataBinding* coins = bind("coins", "MarshalUInt");
  // Publishing under a name already in use replaces the provider, so the count stays at 1 and the
  // binding moves over to the new data.
  publish<uint32_t>("coins", 20);
  EXPECT_EQ(data->getProviderCount(), 1u);
  EXPECT_TRUE(coins->isBound());
  EXPECT_EQ(textOf(coins), "20") << "the new provider's data";
  EXPECT_EQ(data->removeProvider("coins"), 0);
  EXPECT_FALSE(coins->isBound());
  EXPECT_EQ(store.uses("UI.coins"), 0);
  EXPECT_EQ(textOf(coins, "default"), "default");
  EXPECT_FALSE(coins->next());
  // Both outputs start with values that are not the defaults, so the checks prove that an unbound
  // binding clears them and does not just leave them alone.
  void* item = &item;
  uint32_t extra = 7;
  coins->getItemData(0, item, extra);
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(extra, 0u);
  EXPECT_EQ(data->removeProvider("coins"), KtErr::kInvalid);
  auto* twice = ktPoolNew<KtTestUIValue<uint32_t>>(&gate, "twice", 1u);
  EXPECT_EQ(data->addProvider(twice), 0);
  EXPECT_EQ(data->addProvider(twice), 0) << "the same provider again is kept, not replaced by itself";
  EXPECT_EQ(data->getProviderCount(), 1u);
  EXPECT_EQ(data->addProvider(nullptr), KtErr::kInvalid);
}

TEST_F(UIDataBinding, UnusedBindingsLiveUntilThePurge) {
  publish<uint32_t>("time", 1);
  KtTestUINode* n = dataNode(1, {{"name", writer().text("time")}, {"type", writer().text("MarshalUInt")},
                                  {"context", u32(9)}});
  KtUIDataBinding* binding = n->getDataBinding();
  ASSERT_NE(binding, nullptr);
  EXPECT_EQ(n->getDataRef()->context, 9u);
  EXPECT_EQ(binding->getUseCount(), 1);
  // Shutting the node down gives up its use, but the binding stays listed at count 0, ready to be
  // shared again. Only the purge deletes it, and the binding's hold on the stored data ends by
  // then.
  n->shutdown();
  EXPECT_EQ(binding->getUseCount(), 0);
  EXPECT_EQ(data->getBindingCount(), 1u) << "kept after its last node";
  data->purgeUnused();
  EXPECT_EQ(data->getBindingCount(), 0u);
  EXPECT_EQ(store.uses("UI.time"), 0);
}

TEST_F(UIDataBinding, UnknownKindsAndMissingKeysGiveBindingsThatAnswerDefaults) {
  publish<uint32_t>("x", 1);
  KtUIDataBinding* unknown = bind("x", "MarshalNothing");
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->getMarshal(), nullptr);
  EXPECT_NE(bind("x", "MarshalNothing"), unknown) << "a binding without a marshal is never shared";
  EXPECT_EQ(textOf(unknown, "same"), "same");
  KtUINodeDataRef reference;
  // A record with neither name nor type still loads with 0 and yields a binding object, so callers
  // must check its marshal and not just the pointer.
  KtUINodeRecord empty = record(2, {{"property", writer().dict({})}});
  KtUINodeRecord property;
  ASSERT_EQ(empty.openRecord("property", property), 0);
  EXPECT_EQ(reference.load(property, data), 0);
  ASSERT_NE(reference.binding, nullptr);
  EXPECT_EQ(reference.binding->getMarshal(), nullptr);
}

TEST_F(UIDataBinding, ABindingThatCannotBeMadeOrListedIsNotHandedOut) {
  // The two passes refuse a different allocation each. Both must end with a null result and no
  // entry left in the list. The gate is opened again before the count is read.
  for (int64_t n = 0; n < 2; ++n) {
    gate.failAt(n);
    EXPECT_EQ(data->acquireBinding("score", "MarshalUInt"), nullptr) << n;
    gate.failAt(KtFailingPool::kNever);
    EXPECT_EQ(data->getBindingCount(), 0u);
  }
}

TEST_F(UIDataBinding, ANodeWhoseDataSaysHiddenHidesInItsUpdate) {
  auto* factory = ktPoolNew<VisibleFactory>(&gate, &services, "VisibleFromData");
  ASSERT_EQ(marshals->registerFactory(factory), 0);
  uint8_t& shown = publish<uint8_t>("shown", 0);
  KtTestUINode* n = dataNode(3, {{"name", writer().text("shown")}, {"type", writer().text("VisibleFromData")}});
  // Loading does not consult the data, so the node is still shown although the value is already 0.
  // Visibility follows the data at each update.
  EXPECT_TRUE(n->isShown());
  n->update(KtUIFrameRecord{});
  EXPECT_FALSE(n->isShown());
  shown = 1;
  n->update(KtUIFrameRecord{});
  EXPECT_TRUE(n->isShown());
  // The order matters: the node drops its use, the purge destroys the binding and the marshal the
  // factory made, and after that the factory can be unregistered and freed.
  n->shutdown();
  data->purgeUnused();
  ASSERT_EQ(marshals->unregisterFactory(factory), 0);
  ktPoolDelete(&gate, factory);
}
