// The class binding through "Vector4": methods, properties by "g$"/"s$", unknown fields, key
// cuts, argument errors and a class opened twice.
#include "script_fixture.h"

#include "base/math/kt_vector4.h"
#include "script/kt_script_binding.h"
#include "logic/script/kt_script_vector4.h"

namespace {

// Checks the class binding with a Vector4 that lives in the fixture and is reachable from scripts
// as "v". Script calls go through the class's metatable to the C++ object, so a test can compare
// the fields of vector with the globals a script stored. Errors raised in a script come back as
// kCannotRun, with the message in the log.
class BindingTest : public ScriptTest {
public:
  void SetUp() override {
    ScriptTest::SetUp();
    ASSERT_EQ(context->runProtected(&registerVector, nullptr, "Vector4"), 0);
    // The script gets a pointer to the member, so setters change vector itself.
    KtScriptBinding::pushObject(state, KtScriptVector4::kClassName, &vector);
    lua_setglobal(state, "v");
  }
  // Has the shape of a Lua function so that it can run protected, where a Lua error becomes a
  // result code.
  static int registerVector(lua_State* L) {
    KtScriptVector4::registerClass(L);
    return 0;
  }
  KtVector4 vector{1.0f, 2.0f, 3.0f, 4.0f};
};

TEST_F(BindingTest, SettersChangeOneComponentAndGettersReadThem) {
  ASSERT_EQ(run("v:setY(2.5) y = v:getY() x = v:getX() w = v:getW()"), 0);
  EXPECT_EQ(vector.x, 1.0f);
  EXPECT_EQ(vector.y, 2.5f);
  EXPECT_EQ(vector.z, 3.0f);
  EXPECT_EQ(number("y"), 2.5);
  EXPECT_EQ(number("x"), 1.0);
  EXPECT_EQ(number("w"), 4.0);
  ASSERT_EQ(run("v:setZ(0.1)"), 0);
  EXPECT_EQ(vector.z, 0.1f) << "a double becomes the nearest float";
}

TEST_F(BindingTest, UnknownFieldsReadNilAndWritingThemRaises) {
  ASSERT_EQ(run("m = v.getX ~= nil unknown = v.nothing"), 0);
  lua_getglobal(state, "m");
  EXPECT_TRUE(lua_toboolean(state, -1));
  lua_pop(state, 1);
  EXPECT_TRUE(isNil("unknown"));
  KtCaptureLog log;
  EXPECT_EQ(run("v.colour = 3"), KtErr::kCannotRun);
  EXPECT_TRUE(log.contains("Property not found: colour")) << log.text();
}

int readLength(lua_State* L) {
  lua_pushnumber(L, 42);
  return 1;
}

// The setter is called with the object at index 1 and the new value at index 2.
int writeLength(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_setglobal(L, "written");
  return 0;
}

TEST_F(BindingTest, PropertiesDispatchByTheirFirstTwentyNineCharacters) {
  luaL_getmetatable(state, KtScriptVector4::kClassName);
  // The script uses names of 32 and 33 characters, this one plus "xyz" and plus "tail". Both are
  // cut to these 29 and reach the same property, so longer names have to differ within their first
  // 29 characters.
  const std::string name(29, 'p');
  lua_pushcfunction(state, &readLength);
  lua_setfield(state, -2, ("g$" + name).c_str());
  lua_pushcfunction(state, &writeLength);
  lua_setfield(state, -2, ("s$" + name).c_str());
  lua_pop(state, 1);
  ASSERT_EQ(run("a = v." + name + "xyz v." + name + "tail = 7"), 0);
  EXPECT_EQ(number("a"), 42);
  EXPECT_EQ(number("written"), 7);
}

TEST_F(BindingTest, AGetterOnATableRaisesTheArgumentErrorNamingTheClass) {
  KtCaptureLog log;
  // The dot call passes the table as the object itself. The colon call below has the right object
  // and fails on its value instead.
  EXPECT_EQ(run("v.getX({})"), KtErr::kCannotRun);
  EXPECT_TRUE(log.contains("Vector4 expected, got table")) << log.text();
  EXPECT_EQ(run("v:setX('far')"), KtErr::kCannotRun);
  EXPECT_TRUE(log.contains("number expected")) << log.text();
}

TEST_F(BindingTest, AClassOpenedTwiceKeepsItsFirstMetatable) {
  luaL_getmetatable(state, KtScriptVector4::kClassName);
  // The address stays valid after the pop because the registry still holds the metatable.
  const void* first = lua_topointer(state, -1);
  lua_pop(state, 1);
  ASSERT_EQ(run("Vector4 = nil"), 0);
  ASSERT_EQ(context->runProtected(&registerVector, nullptr, "Vector4"), 0);
  luaL_getmetatable(state, KtScriptVector4::kClassName);
  EXPECT_EQ(lua_topointer(state, -1), first);
  lua_pop(state, 1);
  EXPECT_TRUE(isNil("Vector4")) << "the global is not set again";
  // The object pushed before the second registration still works, since its metatable was not
  // replaced.
  ASSERT_EQ(run("y = v:getY()"), 0);
}

} // namespace
