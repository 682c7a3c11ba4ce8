#include "markup/htmlpars_tokenizer.h"

namespace ht {

// Placeholders until the escapers land; they return the text unchanged.
WString HTMLEncode(WStringView text) { return WString(text); }
WString HTMLEncodeAttr(WStringView text, int) { return WString(text); }
WString XMLEncodeAttr(WStringView text, int) { return WString(text); }
int EncodedExtraLength(WStringView) { return 0; }

}  // namespace ht
