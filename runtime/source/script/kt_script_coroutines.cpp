// The "coro" library: coroutines started at once and resumed by the context's clock, and "trace".
#include "kt_script_coroutines.h"

#include "base/core/kt_log.h"
#include "script/kt_script_context.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdio>
#include <cstring>

namespace {
// Gives scripts coroutines that run on the host's clock. A script's create call records a new Lua
// thread in the context's list and runs it at once up to its first yield; later runs come from
// update, which enters Lua protected and lets runScheduler walk the list. The context's m_current
// ties these together: it names the record being resumed, and the yield functions refuse any
// thread that is not that record's. Records are addressed by position, since the list can move
// whenever a coroutine starts another. The separate trace global formats a line into a fixed
// buffer and logs it.
const char* statusName(int status) {
  switch (status) {
    case LUA_ERRRUN: return "Runtime error";
    case LUA_ERRSYNTAX: return "Syntax error";
    case LUA_ERRMEM: return "Allocation error";
    case LUA_ERRERR: return "Error handler error";
    default: return "Unknown Lua error";
  }
}

// Upvalue 1 is the light userdata that registerLibrary binds to each library function, so this
// works only inside those functions.
KtScriptContext* contextOf(lua_State* state) {
  return static_cast<KtScriptContext*>(lua_touserdata(state, lua_upvalueindex(1)));
}

// Script numbers are doubles here; the wake time is worked out in float as the engine does,
// and held to the clock's range so that a negative or huge delay cannot wrap.
uint32_t sleepMilliseconds(double seconds) {
  // Adding 0.5 before the truncating cast rounds to the nearest millisecond: 0.0006 s gives 1.1
  // and so 1, while 0.0004 s gives 0.9 and so 0.
  const float ms = static_cast<float>(seconds) * 1000.0f + 0.5f;
  // Written as a negated comparison so that NaN also ends up here and never reaches the integer
  // cast.
  if (!(ms > 0.0f)) return 0;
  if (ms >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(ms);
}
} // namespace

bool KtScriptCoroutines::isManaged(KtScriptContext* context, lua_State* state) {
  // The kNoCoroutine test has to come first, because the cast would turn that marker into a list
  // index. Comparing threads also rejects a different Lua thread running inside the managed one.
  return context->m_current != KtScriptContext::kNoCoroutine &&
         context->m_coroutines[static_cast<uint32_t>(context->m_current)].thread == state;
}

namespace {
// The error code is recorded first because luaL_error leaves by a jump and does not return.
int refuseYield(lua_State* state) {
  (void)KtError::setLast(KtErr::kMissingObject);
  return luaL_error(state, "Trying to yield when not in a coroutine");
}
} // namespace

void KtScriptCoroutines::registerLibrary(lua_State* state, KtScriptContext* context) {
  static const luaL_Reg functions[] = {{"create", &KtScriptCoroutines::create},
                                       {"yield", &KtScriptCoroutines::yield},
                                       {"yieldAndSleep", &KtScriptCoroutines::yieldAndSleep},
                                       {nullptr, nullptr}};
  // Light userdata carries no ownership, so the context must stay alive as long as scripts can
  // call these functions. luaL_openlib consumes this value as the shared upvalue and leaves the
  // library table, which the pop removes.
  lua_pushlightuserdata(state, context);
  luaL_openlib(state, "coro", functions, 1);
  lua_pop(state, 1);
}

int KtScriptCoroutines::create(lua_State* state) {
  KtScriptContext* context = contextOf(state);
  // A C function is refused as well, as the body must be a Lua function.
  if (lua_type(state, 1) != LUA_TFUNCTION || lua_iscfunction(state, 1))
    return luaL_argerror(state, 1, "createCoroutine expects Lua function as 1st arg");
  // Counts the function together with its arguments, hence count - 1 arguments at the resume.
  const int count = lua_gettop(state);
  KtVector<KtScriptContext::Coroutine>& list = context->m_coroutines;
  // Room first: a start that cannot be recorded is refused before anything runs.
  if (list.count() == list.capacity()) {
    // Grows by half, with a step of at least one: capacity 4 becomes 6, while 1 would stay 1 and
    // so becomes 2. The result is cut to the context's limit, and at that limit grown no longer
    // exceeds the count, so the start is refused.
    uint32_t grown = list.capacity() + list.capacity() / 2;
    if (grown == list.capacity()) grown = list.capacity() + 1;
    if (grown > context->m_coroutineLimit) grown = context->m_coroutineLimit;
    if (grown <= list.count() || list.setCapacity(grown, KtVector<KtScriptContext::Coroutine>::kUnbounded) != 0) {
      (void)KT_FAIL(KtErr::kNoMemory, "script: the coroutine list is full (%u)", list.count());
      return 0;
    }
  }
  // The new thread sits on top of the caller's stack until luaL_ref pops it. That puts the
  // function and its arguments back on top for lua_xmove, and the registry reference keeps the
  // thread from being collected while its record exists.
  lua_State* thread = lua_newthread(state);
  if (!lua_checkstack(thread, count)) return luaL_error(state, "too many arguments to start coroutine");
  const int ref = luaL_ref(state, LUA_REGISTRYINDEX);
  lua_xmove(state, thread, count);
  (void)list.append({ref, KtScriptContext::kAlive, 0, thread});  // room made above
  const int32_t index = static_cast<int32_t>(list.count() - 1);
  // Saved because create may be called from a running coroutine, which must be the current one
  // again when it continues, or its own yields would be refused.
  const int32_t previous = context->m_current;
  // Must be set before the resume, as the body may yield straight away and isManaged checks this
  // index.
  context->m_current = index;
  const int status = lua_resume(thread, count - 1);
  context->m_current = previous;
  // Taken only after the resume: the body may have called create and moved the list.
  KtScriptContext::Coroutine& record = list[static_cast<uint32_t>(index)];
  if (status == 0) {
    // The record is only marked here; the scheduler removes it on a later visit.
    record.state = KtScriptContext::kFinished;
  } else if (status != LUA_YIELD) {
    // A failed start is logged and not raised into the calling script, which simply receives no
    // values. The scheduler passes over records in this state.
    record.state = KtScriptContext::kFailed;
    KtLog::outputArgs("ENGINE", "script: Error starting coroutine (%s): %s\n", statusName(status),
                      lua_isstring(thread, -1) ? lua_tostring(thread, -1) : "(no message)");
    (void)KtError::setLast(KtErr::kMissingObject);
    return 0;
  }
  // What is left on the thread is what the body returned or yielded in its first run, and it
  // becomes the result of create. After a yield the record keeps its state, kAlive or the
  // kSleeping set by yieldAndSleep.
  const int results = lua_gettop(thread);
  if (!lua_checkstack(state, results)) return luaL_error(state, "too many results to resume");
  lua_xmove(thread, state, results);
  return results;
}

int KtScriptCoroutines::yield(lua_State* state) {
  // The record stays kAlive, so the scheduler resumes it the next time it reaches it.
  if (!isManaged(contextOf(state), state)) return refuseYield(state);
  return lua_yield(state, 0);
}

int KtScriptCoroutines::yieldAndSleep(lua_State* state) {
  KtScriptContext* context = contextOf(state);
  const int top = lua_gettop(state);
  // The delay is the last argument. With no arguments index 1 is checked instead, which raises the
  // usual missing-argument error.
  const double seconds = luaL_checknumber(state, top > 0 ? top : 1);
  if (!isManaged(context, state)) return refuseYield(state);
  KtScriptContext::Coroutine& record = context->m_coroutines[static_cast<uint32_t>(context->m_current)];
  const uint32_t delay = sleepMilliseconds(seconds);
  const uint32_t clock = context->getClock();
  record.state = KtScriptContext::kSleeping;
  // The sum is held at the maximum instead of wrapping: with 295 ms left in the clock's range, a
  // delay of 1000 gives 0xFFFFFFFF.
  record.wakeTime = delay > 0xFFFFFFFFu - clock ? 0xFFFFFFFFu : clock + delay;
  return lua_yield(state, 0);
}

namespace {
// Carries the arguments of update in and the result out, because lua_cpcall hands the called
// function a single pointer, found at stack index 1.
struct Pass {
  KtScriptContext* context;
  uint32_t elapsed;
  KtErrorCode result;
};
} // namespace

// Runs protected on the context's main state; the coroutines are resumed from here.
int KtScriptCoroutines::runScheduler(lua_State* state) {
    Pass& pass = *static_cast<Pass*>(lua_touserdata(state, 1));
    KtScriptContext& context = *pass.context;
    KtVector<KtScriptContext::Coroutine>& list = context.m_coroutines;
    // Advanced once, before the walk, so every record in the pass is held against the same time.
    // At clock 1000 with 16 ms elapsed, a record due at 1016 is resumed.
    context.m_clock += pass.elapsed;
    if (!lua_checkstack(state, 8)) return luaL_error(state, "cannot grow stack");
    // The count is read anew each round, so coroutines started during the pass are reached in it
    // too. The index moves only when a record stays; after a removal the same position is examined
    // again.
    for (uint32_t i = 0; i < list.count();) {
      context.m_current = static_cast<int32_t>(i);
      KtScriptContext::Coroutine& record = list[i];
      const uint32_t s = record.state;
      const bool known = s == KtScriptContext::kAlive || s == KtScriptContext::kStopping ||
                         s == KtScriptContext::kSleeping || s == KtScriptContext::kFinished;
      // Records in other states, kFailed among them, stay in the list and are skipped.
      if (!known || (s == KtScriptContext::kSleeping && context.m_clock < record.wakeTime)) {
        ++i;
        continue;
      }
      if (s == KtScriptContext::kFinished) {
        context.removeCoroutine(i);
        continue;
      }
      // Woken before the flag is set, so a sleeper sees ALIVE as true; a record in kStopping is
      // resumed with it false.
      if (s == KtScriptContext::kSleeping) record.state = KtScriptContext::kAlive;
      // Threads share the globals: "ALIVE" is set from the protected main state.
      lua_pushboolean(state, record.state == KtScriptContext::kAlive);
      lua_setglobal(state, "ALIVE");
      // Copied out because the resume can move the list and leave the record reference dangling.
      lua_State* thread = record.thread;
      const int status = lua_resume(thread, 0);
      // Re-found by position: the coroutine may have started others, which moves the list.
      KtScriptContext::Coroutine& after = list[i];
      if (status == 0) {
        context.removeCoroutine(i);
      } else if (status == LUA_YIELD) {
        lua_settop(thread, 0);  // yielded values go nowhere
        // The state may have been set to finished while the coroutine ran; it is then dropped
        // although it yielded.
        if (after.state == KtScriptContext::kFinished) context.removeCoroutine(i);
        else ++i;
      } else {
        // One failure ends the pass, and the records after it wait for the next update. This is a
        // normal return to lua_cpcall, so the failure travels in pass.result.
        after.state = KtScriptContext::kFailed;
        context.m_current = KtScriptContext::kNoCoroutine;
        KtLog::outputArgs("ENGINE", "script: coroutine %u failed: %s\n", i,
                          lua_isstring(thread, -1) ? lua_tostring(thread, -1) : "(no message)");
        pass.result = KtErr::kCannotRun;
        return 0;
      }
    }
    context.m_current = KtScriptContext::kNoCoroutine;
    return 0;
}

KtErrorCode KtScriptCoroutines::update(KtScriptContext& context, uint32_t elapsedMs) {
  Pass pass{&context, elapsedMs, 0};
  lua_State* state = context.getState();
  const int status = lua_cpcall(state, &KtScriptCoroutines::runScheduler, &pass);
  // Nonzero only for an error raised by the pass itself; errors inside a coroutine are caught by
  // its lua_resume. The message left on the stack must be popped.
  if (status != 0) {
    KtLog::outputArgs("ENGINE", "script: the coroutine update failed: %s\n", lua_tostring(state, -1));
    lua_pop(state, 1);
    pass.result = status == LUA_ERRMEM ? KtErr::kNoMemory : KtErr::kCannotRun;
  }
  return pass.result != 0 ? KtError::setLast(pass.result) : 0;
}

namespace {
// One conversion of a format: flags, width and precision copied, the length modifier dropped
// (numbers are doubles), so snprintf never sees a directive it would misread.
int formatOne(lua_State* state, const char*& format, int argument, char* out, size_t room) {
  // The limits on n keep the directive within the array: at most 24 characters up to the
  // precision, then "ll", the conversion and the terminator. A flag or digit beyond a limit ends
  // up as the conversion character and is normally rejected.
  char directive[32] = "%";
  size_t n = 1;
  while (*format != 0 && std::strchr("-+ #0", *format) != nullptr && n < 8)
    directive[n++] = *format++;
  while (*format >= '0' && *format <= '9' && n < 16) directive[n++] = *format++;
  if (*format == '.') {
    directive[n++] = *format++;
    while (*format >= '0' && *format <= '9' && n < 24) directive[n++] = *format++;
  }
  while (*format == 'l' || *format == 'h') ++format;
  // The terminator is not stepped over, so a format ending in a lone % reaches the default case
  // and raises.
  const char conversion = *format != 0 ? *format++ : 0;
  switch (conversion) {
    case 'd': case 'i': {
      directive[n++] = 'l';
      directive[n++] = 'l';
      directive[n++] = 'd';
      directive[n] = 0;
      return std::snprintf(out, room, directive, static_cast<long long>(luaL_checknumber(state, argument)));
    }
    case 'u': case 'x': case 'X': case 'o': case 'c': {
      if (conversion != 'c') {
        directive[n++] = 'l';
        directive[n++] = 'l';
      }
      directive[n++] = conversion;
      directive[n] = 0;
      // Goes through the signed type because casting a negative double straight to unsigned is
      // undefined; -1 with %u prints 18446744073709551615.
      const auto value = static_cast<long long>(luaL_checknumber(state, argument));
      return conversion == 'c' ? std::snprintf(out, room, directive, static_cast<int>(value))
                               : std::snprintf(out, room, directive, static_cast<unsigned long long>(value));
    }
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': {
      directive[n++] = conversion;
      directive[n] = 0;
      return std::snprintf(out, room, directive, luaL_checknumber(state, argument));
    }
    case 's': {
      directive[n++] = 's';
      directive[n] = 0;
      // Booleans and nil are spelled out since luaL_checkstring would reject them. A missing
      // argument is not nil to lua_isnil, so it still raises.
      const char* text = lua_isboolean(state, argument) ? (lua_toboolean(state, argument) ? "true" : "false")
                         : lua_isnil(state, argument) ? "nil"
                                                       : luaL_checkstring(state, argument);
      return std::snprintf(out, room, directive, text);
    }
    default:
      return luaL_error(state, "invalid option '%%%c' to 'trace'", conversion);
  }
}

// "trace"(format, ...): formatted in C, the string library being closed to scripts.
int trace(lua_State* state) {
  const char* format = luaL_checkstring(state, 1);
  char line[512];
  size_t used = 0;
  int argument = 2;
  while (*format != 0 && used + 1 < sizeof(line)) {
    if (*format != '%') {
      line[used++] = *format++;
      continue;
    }
    ++format;
    if (*format == '%') {
      line[used++] = *format++;
      continue;
    }
    const int written = formatOne(state, format, argument++, line + used, sizeof(line) - used);
    // snprintf returns the length it wanted, not what it stored. With 500 characters used and 40
    // wanted, only 11 are counted, giving 511 and leaving the last byte for the terminator.
    if (written > 0) used += static_cast<size_t>(written) < sizeof(line) - used ? static_cast<size_t>(written)
                                                                                  : sizeof(line) - used - 1;
  }
  line[used] = 0;
  KtLog::outputArgs("TRACE", "%s\n", line);
  return 0;
}
} // namespace

void KtScriptCoroutines::registerTrace(lua_State* state) {
  lua_pushcfunction(state, &trace);
  lua_setglobal(state, "trace");
}
