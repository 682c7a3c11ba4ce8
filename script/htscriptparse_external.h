// External routines: functions of shared libraries a script declares with
// "external 'library' [name 'entry']". They run only when the host lists
// "library:function" in the script's ExternalAllowList; a script can never
// load a library on its own.
#pragma once

#include "script/htscriptparse_func.h"

namespace ht {

// Loads Func's library (dlopen) and finds its entry point (dlsym, the name
// as declared, case-sensitive), and returns the native code that calls it
// with the platform's C calling convention (libffi). The library stays
// loaded while the code exists (the record keeps it as its Code).
// Parameters: 2 a 16-bit integer; 3, 11 and 17 a 32-bit integer; 8 a
// pointer to the value's 8-bit text (never nil). Results: 0 none (integer
// 0), 2 the low 16 bits, 3 32 bits, 11 the low 8 bits, 22 32 bits as an
// object. Raises "Can't load library '%s'", "Function '%s' not found in
// module '%s'", "Incorrect external function parameter type" and
// "Incorrect external function result type".
TScriptNativeCode BindExternalFunction(THtScriptParser& Parser, const TScriptFunc& Func);

}  // namespace ht
