// XML data packets: reading, writing, copying, escaping and XPath queries.
#include <benchmark/benchmark.h>

#include <string>

#include "base/htutils_strings.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htxml.h"
#include "markup/htxml_xpath.h"

using namespace ht;

namespace {

// A data packet like those reports load: a field list and Rows records
// with attributes, some text needing escapes and layout whitespace.
WString MakePacket(int rows) {
  // Built as UTF-8 bytes, since the city names below are not ASCII, and widened as a whole at the
  // end.
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATAPACKET Version=\"2.0\">\n  <METADATA><FIELDS>";
  const char* fields[] = {"id", "name", "city", "amount", "status"};
  for (const char* f : fields) s += std::string("<FIELD attrname=\"") + f + "\" fieldtype=\"string\" WIDTH=\"40\"/>";
  s += "</FIELDS></METADATA>\n  <ROWDATA>\n";
  for (int i = 0; i < rows; ++i) {
    // The multipliers scatter the values: row 1 is "Customer 919" with amount 37. Over 10,000 rows
    // each of the 1,000 names occurs ten times and each amount from 0 to 9999 once. The int
    // product with 7919 would overflow from about 271,000 rows on.
    s += "    <ROW id=\"" + std::to_string(i) + "\" name=\"Customer " + std::to_string(i * 7919 % 1000) +
         "\" city=\"Zürich &amp; Genève\" amount=\"" + std::to_string(i * 37 % 10000) + "\" status=\"" +
         (i % 3 == 0 ? "open" : "closed") + "\">Note &lt;" + std::to_string(i) + "&gt; for the record</ROW>\n";
  }
  s += "  </ROWDATA>\n</DATAPACKET>\n";
  return Utf8ToWide(s);
}

const WString& Packet() {
  static const WString packet = MakePacket(10000);
  return packet;
}

// Parsed once and shared by the write, clone and query benchmarks, so none of them may change the
// tree.
const THtXMLNode& PacketTree() {
  static const std::unique_ptr<THtXMLNode> tree = THtXMLNode::CreateXML(Packet());
  return *tree;
}

// Follows GetNextNode until it returns null, without recursion; the root itself is counted too.
int CountNodes(const THtNode* root) {
  int n = 0;
  for (const THtNode* w = root; w; w = w->GetNextNode()) ++n;
  return n;
}

void BM_XMLRead(benchmark::State& state) {
  const WString& text = Packet();
  for (auto _ : state) {
    // The tree is destroyed at the end of each iteration, so the time covers building and freeing
    // it.
    auto node = THtXMLNode::CreateXML(text);
    benchmark::DoNotOptimize(node.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(WChar)));
}
BENCHMARK(BM_XMLRead)->Unit(benchmark::kMillisecond);

void BM_XMLWrite(benchmark::State& state) {
  const THtXMLNode& tree = PacketTree();
  // Kept outside the loop because the rate is based on the length of the XML written, which is
  // known only after a run.
  size_t size = 0;
  for (auto _ : state) {
    WString xml = tree.GetXML();
    size = xml.size();
    benchmark::DoNotOptimize(xml.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size * sizeof(WChar)));
}
BENCHMARK(BM_XMLWrite)->Unit(benchmark::kMillisecond);

void BM_XMLClone(benchmark::State& state) {
  const THtXMLNode& tree = PacketTree();
  for (auto _ : state) {
    auto copy = tree.Clone();
    benchmark::DoNotOptimize(copy.get());
  }
  // The nodes are counted after the loop, outside the timing.
  state.SetItemsProcessed(int64_t(state.iterations()) * CountNodes(&tree));
}
BENCHMARK(BM_XMLClone)->Unit(benchmark::kMillisecond);

void BM_XMLEncode(benchmark::State& state) {
  std::u16string text;
  // Argument 1 gives text with characters to escape, 0 text without them. Both phrases have 23
  // characters, so the two cases process the same 23,000 characters.
  for (int i = 0; i < 1000; ++i) text += state.range(0) ? u"Fish & chips <cheap> \u00A0 " : u"Plain words only here. ";
  for (auto _ : state) {
    WString out = XMLEncode(text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(WChar)));
}
BENCHMARK(BM_XMLEncode)->Arg(0)->Arg(1);

// List queries over the 10,000 rows: nodes visited per second.
void BM_XPathList(benchmark::State& state) {
  // The four paths select 3,334 rows (no row has a hidden attribute), all 10,000, one, and the
  // 4,999 with amounts 5001 to 9999. DenseRange below must cover exactly these indexes.
  const char* paths[] = {"ROWDATA/ROW[@status=\"open\" and not @hidden]", "//ROW", "ROWDATA/ROW[last()]",
                         "ROWDATA/ROW[@amount > 5000]"};
  const char* path = paths[state.range(0)];
  // The cast only satisfies the parameter type: the tree is shared, so a query has to leave it as
  // it was.
  auto& tree = const_cast<THtXMLNode&>(PacketTree());
  const int nodes = CountNodes(&tree);
  for (auto _ : state) {
    IHtNodeList list = SelectNodes(&tree, path);
    benchmark::DoNotOptimize(list->GetCount());
  }
  state.SetLabel(path);
  // Counts the whole tree for every path, even if a query touches only part of it; the rates
  // compare time per query, not the nodes really visited.
  state.SetItemsProcessed(int64_t(state.iterations()) * nodes);
}
BENCHMARK(BM_XPathList)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_XPathValue(benchmark::State& state) {
  auto& tree = const_cast<THtXMLNode&>(PacketTree());
  for (auto _ : state) {
    WString v = tree.GetXPathValue("ROWDATA/ROW/@name");
    benchmark::DoNotOptimize(v.data());
  }
  // The 10000 repeats the row count given to MakePacket in Packet(), so the two must change
  // together.
  state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_XPathValue)->Unit(benchmark::kMicrosecond);

}  // namespace
