// The program's module map: every module type the sample map names has a factory once the whole
// game is linked, and the map boots and resolves.
#include "game/framework/game_test_world.h"

#include <gtest/gtest.h>

TEST(ModuleFactories, EveryFactoryTheSampleMapNamesResolves) {
  std::unique_ptr<KtXmlDocument> doc = loadXmlText(readSourceFile("data/system/modules.xml"));
  KtVector<KtIXmlTreeNode*> modules(testPool());
  ASSERT_EQ(modules.setCapacity(0, KtVector<KtIXmlTreeNode*>::kUnbounded), 0);
  doc->getRootElement()->getChildElementsByTag("module", modules, true);
  EXPECT_GT(modules.count(), 20u);
  for (KtIXmlTreeNode* element : modules) {
    const char* type = element->getAttributeValue("type");
    ASSERT_NE(type, nullptr);
    EXPECT_NE(KtModuleFactory::find(type), nullptr) << type;
  }
  GameTestWorld world;
  ASSERT_EQ(world.start(readSourceFile("data/system/modules.xml")), 0);
  EXPECT_EQ(world.system.resolveAllModules(), 0);
}
