// The HTTP client's script class: trusted scripts create it, scripts that
// come with documents cannot.
#include <gtest/gtest.h>

#include "script/htscriptparse.h"

namespace ht {
namespace {

TEST(ScriptInetClient, OnlyTrustedScriptsCreateIt) {
  const WString text = u"var c: THtInetClient; ok: boolean; begin c := THtInetClient.Create; ok := Assigned(c); end";
  THtScriptParser trusted(text);
  trusted.Profile = HtProfileFull;
  trusted.Run();
  EXPECT_TRUE(trusted.Variables->Find(u"ok", false)->GetValue().ToBoolean());

  THtScriptParser restricted(text);
  EXPECT_THROW(restricted.Run(), std::exception);
}

}  // namespace
}  // namespace ht
