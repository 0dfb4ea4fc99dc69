#include "host/script/script_engine.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <variant>

#include "host/script/script_host.h"

namespace scrivla::host::script {
namespace {

duk_ret_t ThrowsLogicError(duk_context*, CScriptEngine&) { throw std::logic_error("no such page"); }
duk_ret_t ThrowsBadAlloc(duk_context*, CScriptEngine&) { throw std::bad_alloc(); }
duk_ret_t ThrowsNumber(duk_context*, CScriptEngine&) { throw 7; }

// An exception out of a native function's body reaches the page as an Error that says what it
// was; only a failed allocation is reported as one.
TEST(ScriptEngineTest, AnExceptionOfANativeBodySaysWhatHappened) {
  struct Row {
    const char* name;
    duk_c_function native;
    const char* message;
  };
  const Row rows[] = {
      {"a logic error", &Native<ThrowsLogicError>, "the script host failed: no such page"},
      {"no memory", &Native<ThrowsBadAlloc>, "out of memory in the script host"},
      {"not a std::exception", &Native<ThrowsNumber>, "the script host failed: unknown exception"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ScriptPageOptions options;
    ScriptPageResult result;
    CScriptEngine engine(options, result);
    ASSERT_TRUE(engine.Start());
    duk_push_c_function(engine.ctx(), row.native, 0);
    duk_put_global_string(engine.ctx(), "fail");
    std::string error;
    EXPECT_FALSE(engine.Run("fail();", error));
    EXPECT_EQ(error.substr(0, error.find(" (line")), std::string("Error: ") + row.message);
    // The page can catch it like any Error and go on.
    error.clear();
    EXPECT_TRUE(engine.Run("try { fail(); } catch (e) { external.caught = e.message; }", error))
        << error;
    engine.ReadExternal();
    ASSERT_TRUE(std::holds_alternative<std::string>(result.external["caught"]));
    EXPECT_EQ(std::get<std::string>(result.external["caught"]), row.message);
  }
}

}  // namespace
}  // namespace scrivla::host::script
