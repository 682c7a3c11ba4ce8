// Control words the RTF converter acts on, and the code page of a Windows
// language identifier.
#pragma once

#include <cstdint>
#include <string_view>

namespace ht {

#define HT_RTF_WORDS(X)                                                                        \
  X(brdrt) X(brdrr) X(brdrb) X(brdrl) X(clbrdrt) X(clbrdrr) X(clbrdrb) X(clbrdrl) X(brdrs)     \
  X(brdrth) X(brdrdot) X(brdrdash) X(brdrdashsm) X(brdrdashd) X(brdrdashdd) X(brdrdb)          \
  X(brdrtbl) X(brdrnone) X(brdrnil) X(brdrw) X(brdrcf) X(cbpat) X(clcbpat) X(clcfpat) X(fi)    \
  X(li) X(line) X(qr) X(qc) X(qj) X(ql) X(sl) X(sb) X(sa) X(trqc) X(trql) X(trqr)              \
  X(b) X(i) X(ul) X(ulnone) X(strike) X(caps) X(embo) X(cf) X(highlight) X(fs) X(f) X(dn)      \
  X(up) X(sub) X(super) X(rtlch) X(ltrch) X(rtlpar) X(ltrpar)                                    \
  X(ansicpg) X(lang) X(deff) X(deleted) X(plain) X(pard) X(par) X(s) X(tab) X(bullet)          \
  X(emdash) X(endash) X(ldblquote) X(rdblquote) X(rquote) X(lquote) X(u) X(uc) X(nosupersub)  \
  X(objattph) X(fldinst) X(pntext) X(contextualspace) X(htmlrtf) X(margt) X(margr) X(margb)    \
  X(margl) X(trowd) X(intbl) X(cellx) X(clwWidth) X(clftsWidth) X(clvmrg) X(cell) X(row)       \
  X(lastrow) X(ls) X(ilvl) X(itap) X(nestcell) X(nestrow) X(chftn) X(ftnalt)

enum class TRTFWord : uint8_t {
  wUnknown,
#define HT_RTF_WORD_ENUM(n) w_##n,
  HT_RTF_WORDS(HT_RTF_WORD_ENUM)
#undef HT_RTF_WORD_ENUM
};

TRTFWord RtfWordOf(std::string_view Word);

// The ANSI code page of a Windows language identifier; 0 for languages
// without one (their text comes as \uN) and for unknown identifiers.
int32_t RtfLanguageCodePage(int32_t Lang);

// The code page of an RTF character set (\fcharsetN); 0 when it has none.
int32_t RtfCharsetCodePage(int32_t Charset);

}  // namespace ht
