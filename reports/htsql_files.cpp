// The folder adapter (entries below the reports' base folder) and the XML
// adapter (copies of nodes of a report's XML objects).
#include <filesystem>

#include "base/htutils_text.h"
#include "markup/htmlpars_nodelist.h"
#include "reports/htreports_files.h"
#include "reports/htsql.h"

namespace ht {

namespace {

// Only a to z are folded, so accented and other non-ASCII letters have to match exactly.
WChar FoldCase(WChar c) { return c >= 'a' && c <= 'z' ? WChar(c - 32) : c; }

// "*" any run, "?" one character, ASCII case ignored (as file masks are
// matched on the desktop systems). Linear backtracking on the last "*".
bool MatchMask(WStringView name, WStringView mask) {
  size_t n = 0, m = 0, starM = WStringView::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || FoldCase(mask[m]) == FoldCase(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != WStringView::npos) {
      // On a mismatch the last star swallows one more character and the mask resumes just after
      // it. Earlier stars need no second try, since the last one can absorb whatever they could.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // The name is used up here, so the mask matches only if nothing but stars remained. An empty
  // mask therefore matches only an empty name.
  return m == mask.size();
}

bool SameTextAscii(WStringView a, WStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// THtDirectoryAdapter
// ---------------------------------------------------------------------------

const THtSQLAdapterClass& THtDirectoryAdapter::ClassInfo() {
  // Built on the first call, which first builds the parent's class info, so the chain does not
  // depend on the initialisation order of source files.
  static const THtSQLAdapterClass info("THtDirectoryAdapter", &THtSQLAdapter::ClassInfo(),
                                       &HtFactory<THtSQLAdapter, THtDirectoryAdapter>);
  return info;
}

std::unique_ptr<THtXMLNode> THtDirectoryAdapter::Query(WStringView maskText, const THtSQLParams&) {
  CheckQueryText(maskText);
  std::unique_ptr<THtXMLNode> packet = THtXMLNode::CreateXML(
      u"<DATAPACKET><METADATA><FIELDS><FIELD name=\"NAME\" type=\"string\"/><FIELD name=\"SIZE\" "
      u"type=\"float\"/><FIELD name=\"TIME\" type=\"datetime\"/></FIELDS></METADATA></DATAPACKET>");
  // Added before the folder is opened, so that a listing without entries still has its ROWDATA
  // node.
  THtXMLNode* rows = packet->AppendNode(THtXMLNode::CreateNode(u"ROWDATA", nullptr, u""));

  WString mask = ReplaceStr(TrimControls(maskText), u"\\\\", u"\\");
  ReplaceChar(mask, u'\\', u'/');
  const size_t slash = mask.rfind(u'/');
  const WString folderPart = slash == WString::npos ? WString() : mask.substr(0, slash + 1);
  WString pattern = slash == WString::npos ? mask : mask.substr(slash + 1);
  // Taken literally, "*.*" would require a dot and miss names such as "README".
  if (pattern == u"*.*") pattern.assign(1, u'*');
  const std::filesystem::path folder =
      ResolveReportPath(folderPart.empty() ? std::string(".") : WideToUtf8(folderPart));

  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return packet;  // a folder that does not exist lists nothing
  for (const std::filesystem::directory_entry& entry : it) {
    const WString name = Utf8ToWide(entry.path().filename().string());
    if (name == u"." || name == u".." || !MatchMask(name, pattern)) continue;
    THtXMLNode* row = rows->AppendNode(THtXMLNode::CreateNode(u"R", nullptr, u""));
    row->SetAttributeValue(u"NAME", name);
    row->SetAttributeValue(u"PATH", folderPart);
    const WString ext = Utf8ToWide(entry.path().extension().string());
    // The extension includes its dot (".txt"). A name without one, or one with only a leading dot
    // such as ".profile", gets no EXT.
    if (!ext.empty()) row->SetAttributeValue(u"EXT", ext);
    std::error_code typeError;
    // If the type cannot be read the entry is listed as a file, and a size that cannot be read
    // becomes 0. One unreadable entry does not end the listing.
    if (entry.is_directory(typeError)) {
      row->SetAttributeValue(u"FILETYPE", u"DIRECTORY");
      row->SetAttributeValue(u"CHILDCOUNT", u"1");
    } else {
      std::error_code sizeError;
      const uintmax_t size = entry.file_size(sizeError);
      row->SetAttributeValue(u"SIZE", Utf8ToWide(std::to_string(sizeError ? 0 : size)));
      row->SetAttributeValue(u"CHILDCOUNT", u"0");
    }
  }
  // Directory iteration has no defined order, so the rows are sorted here. CHILDCOUNT is 0 for
  // files and 1 for folders, which puts files first; "a.txt", "b.txt" and folder "sub" come out as
  // "b.txt", "a.txt", "sub".
  if (rows->GetCount() > 0) rows->GetNodes()->SortByKeys(u"CHILDCOUNT,^NAME", THtSortMode::smTextNoCase, true);
  return packet;
}

// ---------------------------------------------------------------------------
// THtXMLAdapter
// ---------------------------------------------------------------------------

const THtSQLAdapterClass& THtXMLAdapter::ClassInfo() {
  static const THtSQLAdapterClass info("THtXMLAdapter", &THtSQLAdapter::ClassInfo(),
                                       &HtFactory<THtSQLAdapter, THtXMLAdapter>);
  return info;
}

std::unique_ptr<THtXMLNode> THtXMLAdapter::Query(WStringView path, const THtSQLParams&) {
  CheckQueryText(path);
  // Only the first slash separates the variable from the XPath: "orders/row/item" gives "orders"
  // and "row/item".
  const size_t slash = path.find(u'/');
  const WStringView name = path.substr(0, slash);
  const WStringView nodePath = slash == WStringView::npos ? WStringView() : path.substr(slash + 1);
  THtXMLNode* base = nullptr;
  // This name is matched with exact case, and without a CurrentNode it is looked up in the report
  // like other names.
  if (name == u"current" && CurrentNode) {
    base = CurrentNode;
  } else if (Report) {
    base = SameTextAscii(name, u"context") ? Report->ContextNode() : Report->FindVariable(name);
  }
  // Null means there was no base node. An XPath that selects nothing still returns a packet, with
  // an empty ROWDATA.
  if (!base) return nullptr;
  std::unique_ptr<THtXMLNode> packet = THtXMLNode::CreateXML(u"<DATAPACKET><METADATA/><ROWDATA/></DATAPACKET>");
  THtXMLNode* rows = packet->FindNode(u"ROWDATA");
  // Without an XPath the base node itself becomes the single row.
  if (nodePath.empty()) {
    rows->AppendNode(base->Clone());
  } else {
    IHtNodeList selected = base->SelectNodes(nodePath, false, CurrentNode);
    // The list may be null, and entries that are not THtXMLNode are skipped. Nodes are cloned
    // because the originals stay in the report's own tree.
    for (int32_t i = 0; selected && i < selected->GetCount(); ++i)
      if (auto* node = dynamic_cast<THtXMLNode*>(selected->GetNode(i))) rows->AppendNode(node->Clone());
  }
  return packet;
}

}  // namespace ht
