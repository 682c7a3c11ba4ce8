// The program corpus: every tests/data/script/corpus/*.pas runs with the
// corpus library and a step budget, and its console output (with
// "error: " and the message of an error that ends the run) is compared
// with the .out file next to it. Units come from corpus/units/ through
// OnGetUnit. Outputs of the programs Free Pascal can also run were made by
// scripts/gen_script_corpus.sh; the others ("engine only") are written by
// hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/htinit.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "script/htscriptparse_enum.h"
#include "tests/script/script_corpus_lib.h"

using namespace ht;
namespace fs = std::filesystem;

namespace {

const fs::path& CorpusDir() {
  static const fs::path dir = fs::path(HT_TEST_DATA_DIR) / "script" / "corpus";
  return dir;
}

std::string ReadFile(const fs::path& P) {
  std::ifstream in(P, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The tree the node programs walk: ul > (li > li-child, li, p).
std::unique_ptr<THtNode> MakeTree() {
  auto root = THtNode::CreateTag(&THtNode::ClassInfo(), u"ul");
  root->AddChild(&THtNode::ClassInfo())->SetTag(u"li");
  root->GetChild(0)->AddChild(&THtNode::ClassInfo())->SetTag(u"b");
  root->AddChild(&THtNode::ClassInfo())->SetTag(u"li");
  root->AddChild(&THtNode::ClassInfo())->SetTag(u"p");
  return root;
}

THtNode& NodeSelf(TScriptNativeCall& C) {
  if (!C.Self) C.Parser->RuntimeError("Object instance expected");
  return *static_cast<THtNode*>(C.Self.Object);
}

std::string RunProgram(const fs::path& File, THtNode& Root) {
  THtScriptParser s(Utf8ToWide(ReadFile(File)));
  std::string out;
  RegisterCorpusLibrary(s, out);
  s.SetBudget(1'000'000, 0);
  s.OnGetUnit = [](THtScriptParser&, const WString& Name, WString& Text) {
    std::string name = WideToUtf8(Name);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const fs::path unit = CorpusDir() / "units" / (name + ".pas");
    if (!fs::exists(unit)) return false;
    Text = Utf8ToWide(ReadFile(unit));
    return true;
  };
  s.AddObject(u"Root", &Root, Root.ClassType());
  s.AddObject(u"Items", Root.GetNodes(), Root.GetNodes()->ClassType());
  try {
    s.Run();
  } catch (const std::exception& e) {
    std::string m = e.what();
    if (size_t cut = m.find(" at line"); cut != std::string::npos) m.resize(cut);
    out += "error: " + m + "\n";
  }
  THtScriptObjects::Release(&Root);
  THtScriptObjects::Release(Root.GetNodes());
  return out;
}

}  // namespace

TEST(ScriptCorpus, ProgramsPrintTheirExpectedOutput) {
  HtInitialize(nullptr, {&HtScriptUnit()});
  TScriptClass* nodes = GetGlobalScript().FindClassByType(&THtNode::ClassInfo());
  ASSERT_NE(nodes, nullptr);
  nodes->AddProperty("Tag", "string", [](TScriptNativeCall& c) { c.Result = TScriptValue::String(WideToUtf8(NodeSelf(c).Tag)); });
  nodes->AddProperty("Count", "integer", [](TScriptNativeCall& c) { c.Result = TScriptValue::Integer(NodeSelf(c).GetCount()); });
  std::unique_ptr<THtNode> root = MakeTree();

  std::vector<fs::path> programs;
  for (const auto& e : fs::directory_iterator(CorpusDir()))
    if (e.path().extension() == ".pas") programs.push_back(e.path());
  std::sort(programs.begin(), programs.end());
  EXPECT_GE(programs.size(), 30u);
  for (const fs::path& p : programs) {
    fs::path expected = p;
    expected.replace_extension(".out");
    ASSERT_TRUE(fs::exists(expected)) << expected;
    EXPECT_EQ(RunProgram(p, *root), ReadFile(expected)) << p.filename();
  }
  root.reset();
  HtFinalize();
}
