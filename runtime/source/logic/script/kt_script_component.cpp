// The script component: its environment, its calls into the script and its saved "store".
#include "logic/script/kt_script_component.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/kt_string_ref.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/sync/kt_mutex.h"
#include "base/io/kt_memory_write_stream.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "logic/script/kt_script_asset.h"
#include "script/kt_script_binding.h"
#include "script/kt_script_context.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"
#include "world/kt_component_init_context.h"
#include "world/render/kt_render_property_reader.h"

extern "C" {
#include <lauxlib.h>
}

// Runs a script in a Lua environment named after the component and saves that environment's
// "store" table. initialise runs the chunk and then adds the "component" table, which
// publishToScript extends for other components. activate and deactivate call into the script and
// then tell the activation callback. store and restore share one record format, and the network
// methods carry the same bytes in a bit stream. The methods that use the Lua state take the
// context's lock, and writeNetState and readNetState hold it while store and restore take it
// again, so it must allow re-entry by one thread.
KT_DEFINE_TYPE(KtScriptComponent, "Script", &KtGameComponent::s_typeInfo);

namespace {
// The name must belong to a registered value type, because the result of the lookup is
// dereferenced at once.
const KtValueType& typeNamed(const char* name) { return *KtValueType::findByName(KtShortName(name)); }

// Stack: nothing. Makes environment.component = { Script = <this component> }.
int makeComponentTable(lua_State* state) {
  auto* component = static_cast<KtScriptComponent*>(lua_touserdata(state, 1));
  lua_getglobal(state, component->getEnvironmentName());
  // luaL_error does not return; runProtected turns it into the code that initialise checks.
  if (!lua_istable(state, -1)) return luaL_error(state, "no environment %s", component->getEnvironmentName());
  lua_newtable(state);
  lua_pushstring(state, "component");
  // The stack is now environment, table, key, table, so -4 is the environment. The second
  // reference to the table is used up by the rawset and the first stays on top for the "Script"
  // entry.
  lua_pushvalue(state, -2);
  lua_rawset(state, -4);
  lua_pushstring(state, KtScriptComponent::kClassName);
  KtScriptBinding::pushObject(state, KtScriptComponent::kClassName, component);
  lua_rawset(state, -3);
  return 0;
}

// The instance name a script sees is the environment name, as initialise copied it into
// m_environment.
int getInstanceName(lua_State* state) {
  auto* component = static_cast<KtScriptComponent*>(KtScriptBinding::checkObject(state, 1, KtScriptComponent::kClassName));
  lua_pushstring(state, component->getEnvironmentName());
  return 1;
}

KtErrorCode writeU32(KtArchiveWriter& out, uint32_t value) {
  KtValueRef item(typeNamed("uint32"), &value);
  return out.writeValue(item);
}

// The length counts the terminating zero, so "abc" is written as 4 bytes and reads back as a
// finished C string.
KtErrorCode writeText(KtArchiveWriter& out, const char* text) {
  KtStringRef ref(const_cast<char*>(text), static_cast<uint32_t>(KtString::length(text) + 1));
  KtValueRef item(typeNamed("sstring"), &ref);
  return out.writeValue(item);
}
} // namespace

KtGameComponent* KtScriptComponentFactory::createComponent() {
  return ktPoolNew<KtScriptComponent>(owner, m_context, m_activation);
}

// open leaves the class table on the stack; with key and function above it, it sits at -3. The
// final pop takes it off again.
void KtScriptComponent::registerScriptMethods(lua_State* state) {
  KtScriptBinding::open(state, kClassName);
  lua_pushstring(state, "getInstanceName");
  lua_pushcfunction(state, &getInstanceName);
  lua_rawset(state, -3);
  lua_pop(state, 1);
}

KtErrorCode KtScriptComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  KtString::copyBounded(m_environment, ctx.name != nullptr ? ctx.name : "", kEnvironmentCapacity);
  // Without a script asset this one-newline chunk runs instead, so the environment still exists
  // for the component table and for publishToScript.
  const char* text = "\n";
  size_t size = 1;
  KtErrorCode result = 0;
  uint64_t guid = 0;
  if (ctx.sources.findProperty(KtShortName("scriptAsset")) == nullptr) {
    // The code is kept and returned at the end: the environment is built even when the property is
    // missing.
    result = ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("scriptAsset"), nullptr);
  } else if (KtRenderPropertyReader::readU64(ctx.sources, "scriptAsset", guid) && guid != 0) {
    // Reached only for a guid other than 0; a property holding 0 means no script and is no error.
    KtDSTAsset* asset = assets.findAsset(KtAssetGuid::fromU64(guid));
    KT_FAIL_IF(asset == nullptr || !KtObjectTypeInfo::isA(asset->getType(), &KtScriptAsset::s_typeInfo),
               KtErr::kNotFound, "Script: %s has no script asset 0x%llx", m_environment,
               static_cast<unsigned long long>(guid));
    // The reference is held until destroy. The text handed to the context below points into this
    // asset's buffer.
    m_asset = static_cast<KtScriptAsset*>(asset);
    (void)m_asset->addRef();
    text = static_cast<const char*>(m_asset->getBuffer()->data);
    size = m_asset->getBuffer()->size;
  }
  KtMutexLock lock(m_context->getLock());
  // The chunk must run first, since makeComponentTable looks the environment up by name. Top-level
  // script code therefore runs before its "component" table is set and should use it only from
  // functions called later.
  if (m_context->runChunkInEnvironment(text, size, m_environment) != 0)
    return KT_FAIL(KtErr::kMissingObject, "Script: the environment %s was not made", m_environment);
  if (m_context->runProtected(&makeComponentTable, this, "the component table") != 0)
    return KT_FAIL(KtErr::kMissingObject, "Script: %s has no component table", m_environment);
  return result;
}

// The lock belongs to the context and not to the component, so it can still be released after the
// base call has freed this object.
KtErrorCode KtScriptComponent::destroy(KtGameObjectDefinitions& defs) {
  KtMutexLock lock(m_context->getLock());
  const KtErrorCode cleared = m_context->removeEnvironment(m_environment);
  if (m_asset != nullptr) (void)m_asset->release();
  m_asset = nullptr;
  // The asset has been released by now, but the base destroy is not reached, so the component is
  // not freed.
  if (cleared != 0) return KtError::setLast(KtErr::kMissingObject);
  return KtGameComponent::destroy(defs);  // frees this component: nothing may follow
}

// Calls the named function of the environment with this component as its one argument and no
// results. The argument has to be on the stack before callTableFunction runs.
KtErrorCode KtScriptComponent::callScript(const char* function) {
  KtMutexLock lock(m_context->getLock());
  KtScriptBinding::pushObject(m_context->getState(), kClassName, this);
  return m_context->callTableFunction(m_environment, function, 1, 0);
}

// The script's "initialise" runs before the callback puts the component on the list of active
// ones, so it comes before the first "update" of this activation. Without an asset the script call
// is left out, but the callback still runs.
KtErrorCode KtScriptComponent::activate() {
  if (m_asset != nullptr) (void)callScript("initialise");  // a script error is logged; the object goes on
  if (!m_activation.isEmpty()) (void)m_activation(this, 1);
  return 0;
}

KtErrorCode KtScriptComponent::deactivate() {
  if (m_asset != nullptr) (void)callScript("destroy");  // as in activate
  if (!m_activation.isEmpty()) (void)m_activation(this, 0);
  return 0;
}

// The script gets the time step alone, not the component as in callScript. A component without an
// asset makes this call too.
void KtScriptComponent::update(double dt) {
  KtMutexLock lock(m_context->getLock());
  lua_pushnumber(m_context->getState(), dt);
  (void)m_context->callTableFunction(m_environment, "update", 1, 0);  // logged by the context
}

// Stores the value on top of the Lua stack as component[key] in this environment, so the caller
// pushes it first. initialise must have run, because it makes the "component" table.
KtErrorCode KtScriptComponent::publishToScript(const char* key) {
  KtMutexLock lock(m_context->getLock());
  const char* path[] = {m_environment, "component", nullptr};
  return m_context->setPathValue(path, key);
}

// Writes one record for each usable entry, as type code, key and value, and then kEndMarker. A
// store of { hp = 5 } becomes the float code, "hp", 5.0 and the marker. The order of records
// follows lua_next and is not fixed.
KtErrorCode KtScriptComponent::store(KtArchiveWriter& out) {
  KtMutexLock lock(m_context->getLock());
  lua_State* state = m_context->getState();
  const KtErrorCode found = m_context->getPathValue(m_environment, "store");
  KtErrorCode written = 0;
  if (found == 0 && !lua_istable(state, -1)) {
    (void)KT_FAIL(KtErr::kFailed, "Script: \"store\" of %s is not a table", m_environment);
  } else if (found == 0) {
    lua_pushnil(state);
    while (written == 0 && lua_next(state, -2) != 0) {
      lua_pushvalue(state, -2);  // the key's text from a copy: lua_next needs the key unchanged
      const char* key = lua_tostring(state, -1);
      const int type = lua_type(state, -2);
      // The key's text is null when the key is neither a string nor a number, for example a
      // boolean. Such entries are logged and skipped, and the rest is still saved. A number key is
      // saved as text, so store[1] comes back as store["1"].
      if (key == nullptr || (type != LUA_TSTRING && type != LUA_TNUMBER && type != LUA_TBOOLEAN)) {
        (void)KT_FAIL(KtErr::kFailed, "Script: \"store\" of %s holds a %s, skipped", m_environment,
                      lua_typename(state, type));
      } else if (type == LUA_TSTRING) {
        written = writeU32(out, typeNamed("sstring").getTypeCode());
        if (written == 0) written = writeText(out, key);
        if (written == 0) written = writeText(out, lua_tostring(state, -2));
      } else if (type == LUA_TNUMBER) {
        // Whole numbers above 2^24 can round: 16777217 is saved as 16777216.
        float number = static_cast<float>(lua_tonumber(state, -2));  // saved as the engine's float
        KtValueRef item(typeNamed("float"), &number);
        written = writeU32(out, typeNamed("float").getTypeCode());
        if (written == 0) written = writeText(out, key);
        if (written == 0) written = out.writeValue(item);
      } else {
        uint8_t flag = lua_toboolean(state, -2) ? 1 : 0;
        KtValueRef item(typeNamed("bool"), &flag);
        written = writeU32(out, typeNamed("bool").getTypeCode());
        if (written == 0) written = writeText(out, key);
        if (written == 0) written = out.writeValue(item);
      }
      // Removes the copy of the key and the value, leaving the original key for lua_next.
      lua_pop(state, 2);
    }
    // lua_next takes the last key off when it finds no more entries. A failed write ends the loop
    // before that call, so the key is still there.
    if (written != 0) lua_pop(state, 2);  // the key and the table
    else lua_pop(state, 1);
  } else {
    lua_pop(state, 1);
  }
  // Written even when there was nothing to save, so restore always finds a code to read first.
  if (written == 0) written = writeU32(out, kEndMarker);
  if (written != 0) return KT_FAIL(written, "Script: \"store\" of %s was not written", m_environment);
  return 0;
}

// Builds a new table from the records and makes it the "store" only on reaching kEndMarker, so a
// broken record leaves the script's present table in place.
KtErrorCode KtScriptComponent::restore(KtArchiveReader& in) {
  KtMutexLock lock(m_context->getLock());
  lua_State* state = m_context->getState();
  uint32_t code = 0;
  KtValueRef codeItem(typeNamed("uint32"), &code);
  if (KtErrorCode read = in.readValue(codeItem)) return KT_FAIL(read, "Script: no saved store for %s", m_environment);
  // An empty save leaves alone whatever "store" the script has set; readNetState differs and puts
  // in an empty table.
  if (code == kEndMarker) return 0;
  const int top = lua_gettop(state);
  lua_newtable(state);
  KtErrorCode result = 0;
  while (result == 0) {
    if (code == kEndMarker) {
      const char* path[] = {m_environment, nullptr};
      result = m_context->setPathValue(path, "store");
      break;
    }
    char key[32] = {};
    KtStringRef keyRef(key, sizeof(key));
    KtValueRef keyItem(typeNamed("sstring"), &keyRef);
    if (code == typeNamed("float").getTypeCode()) {
      float number = 0;
      KtValueRef item(typeNamed("float"), &number);
      // The key comes before the value, as store writes them. The value is pushed only when both
      // reads succeed, so the stack holds it exactly when setfield needs it.
      result = in.readValue(keyItem);
      if (result == 0) result = in.readValue(item);
      if (result == 0) lua_pushnumber(state, number);
    } else if (code == typeNamed("bool").getTypeCode()) {
      uint8_t flag = 0;
      KtValueRef item(typeNamed("bool"), &flag);
      result = in.readValue(keyItem);
      if (result == 0) result = in.readValue(item);
      if (result == 0) lua_pushboolean(state, flag != 0);
    } else if (code == typeNamed("sstring").getTypeCode()) {
      char text[256] = {};
      KtStringRef textRef(text, sizeof(text));
      KtValueRef item(typeNamed("sstring"), &textRef);
      result = in.readValue(keyItem);
      if (result == 0) result = in.readValue(item);
      if (result == 0) lua_pushstring(state, text);
    } else {
      // The size of an unknown record cannot be told, so there is no way to skip to the next one.
      result = KtErr::kIoError;
    }
    if (result != 0) break;
    lua_setfield(state, -2, key);
    // Data that stops without the end marker fails here and is reported as malformed.
    result = in.readValue(codeItem);
  }
  // Drops the half-built table after a failure.
  lua_settop(state, top);
  if (result != 0) return KT_FAIL(result == KtErr::kIoError ? KtErr::kIoError : result, "Script: the saved store of %s is malformed", m_environment);
  return 0;
}

KtErrorCode KtScriptComponent::writeNetState(KtBitStream& stream) {
  KtMutexLock lock(m_context->getLock());
  uint8_t bytes[kNetStoreBytes];
  KtMemoryWriteStream buffer(bytes, sizeof(bytes));
  KtArchiveWriter writer(&buffer);
  const KtErrorCode stored = store(writer);
  const auto size = static_cast<uint32_t>(buffer.tell());
  // The marker takes 4 bytes, so an empty store gives a size of 4 and any record gives more. A
  // store that failed to write is sent as empty too, not reported as an error.
  const bool empty = stored != 0 || size <= sizeof(uint32_t);  // only the end marker
  const uint8_t flag = empty ? 0 : 1;
  bool ok = KtBitWriter::writeTag(stream, KtBitStream::kTagBool) && KtBitWriter::writeBits(stream, &flag, 1);
  if (ok && !empty)
    ok = KtBitWriter::writeTag(stream, KtBitStream::kTagBytes) && KtBitWriter::writeVarUInt(stream, size) &&
         KtBitWriter::writeBits(stream, bytes, size * 8);
  KT_FAIL_IF(!ok, KtErr::kIoError, "Script: no room for the network state of %s", m_environment);
  return 0;
}

KtErrorCode KtScriptComponent::readNetState(KtBitStream& stream) {
  KtMutexLock lock(m_context->getLock());
  uint8_t flag = 0;
  KT_FAIL_IF(!KtBitReader::expectTag(stream, KtBitStream::kTagBool) || !KtBitReader::readBits(stream, &flag, 1),
             KtErr::kIoError, "Script: the network state of %s ends early", m_environment);
  // An empty store travels as the 0 flag alone: it restores as an empty store.
  if (flag == 0) {
    m_context->newTable();
    const char* path[] = {m_environment, nullptr};
    return m_context->setPathValue(path, "store");
  }
  uint32_t size = 0;
  KT_FAIL_IF(!KtBitReader::expectTag(stream, KtBitStream::kTagBytes) || !KtBitReader::readVarUInt(stream, size),
             KtErr::kIoError, "Script: the network state of %s ends early", m_environment);
  // Must come before the read below, which fills a fixed array; it also keeps size * 8 in range.
  KT_FAIL_IF(size > kNetStoreBytes, KtErr::kIoError, "Script: the network state of %s holds %u bytes", m_environment, size);
  uint8_t bytes[kNetStoreBytes];
  KT_FAIL_IF(!KtBitReader::readBits(stream, bytes, size * 8), KtErr::kIoError,
             "Script: the network state of %s ends early", m_environment);
  KtMemoryReadStream buffer(bytes, size);
  KtArchiveReader reader(&buffer);
  return restore(reader);
}
