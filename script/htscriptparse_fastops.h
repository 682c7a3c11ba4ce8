// The integer form of expressions, shared by the expression evaluator and
// the compiled function bodies: the operation codes, the kinds of the
// values on its stack, and a runner for forms that read only constants and
// locals (no calls, no stores), which either finishes or reports that the
// general evaluation must do the work.
#pragma once

#include <cstdint>

#include "script/htscriptparse_expr.h"
#include "script/htscriptparse_func.h"

namespace ht {

// The integer form: kinds of the stack's values and the operations. A
// character (kFastChar) is a one-byte 8-bit text, its byte in I: a
// character of a text read by an index, or a text constant of one byte;
// only comparisons of two characters take it the short way (they compare
// as their texts do, byte by byte), and a value left as a character is the
// text.
enum : uint8_t { kFastInt, kFastBool, kFastRef, kFastOdd, kFastDouble, kFastChar };
enum : uint8_t {
  fNop, fInt, fBool, fLocal, fLocalRef, fAdd, fSub, fMul, fDivInt, fMod, fEq, fNe, fGt, fGe, fLt, fLe,
  fAnd, fOr, fXor, fNot, fNeg, fIndex, fCall, fStoreIndex,
  // Combined: local op constant, local op local, top op constant.
  fLocalInt, fLocalLocal, fTopInt,
  // A global variable's cell (Cell): its value, or the cell an index reads.
  fGlobal, fGlobalRef,
  // A float constant (F); division "/" (a float result).
  fDouble, fDiv,
  // A text constant of one byte (A): a character.
  fChar,
  // Length of the variable whose cell the entry below holds (a reference):
  // its text's bytes or its array's items.
  fLength
};

// The fLength step: the length of the text or array whose cell L holds,
// as the built-in Length gives it, into L; false (L unchanged) for other
// values, and where that call would raise (calls nested to the limit, the
// thread's stack short). Out of line: the runners' loops stay small.
[[gnu::noinline]] bool FastLength(TFastEntry& L);


// A global's cell whose value a hook supplies takes the general way.
inline bool HookedCell(const TExVariable* C) { return C->GetHook && *C->GetHook; }

inline constexpr size_t kFastMaxDepth = 16;
inline constexpr int32_t kFastMaxArgs = 8;
// Longer expressions take the general evaluation only (their integer form
// would take as much room again as their items).
inline constexpr size_t kFastMaxItems = 4096;

inline bool IsIntBinary(uint8_t Code) { return Code >= fAdd && Code <= fLe; }

// Code applied to two integers; false where the general way has the rules
// (division by 0 and by -1).
[[gnu::always_inline]] inline bool IntBinary(uint8_t Code, int32_t A, int32_t B, int32_t& R, uint8_t& Tag) {
  Tag = kFastInt;
  switch (Code) {
    case fAdd: R = int32_t(uint32_t(A) + uint32_t(B)); return true;
    case fSub: R = int32_t(uint32_t(A) - uint32_t(B)); return true;
    case fMul: R = int32_t(uint32_t(A) * uint32_t(B)); return true;
    case fDivInt:
      if (B == 0 || B == -1) return false;
      R = A / B;
      return true;
    case fMod:
      if (B == 0 || B == -1) return false;
      R = A % B;
      return true;
    default: break;
  }
  Tag = kFastBool;
  switch (Code) {
    case fEq: R = A == B; return true;
    case fNe: R = A != B; return true;
    case fGt: R = A > B; return true;
    case fGe: R = A >= B; return true;
    case fLt: R = A < B; return true;
    case fLe: R = A <= B; return true;
    default: return false;
  }
}

// Code, a comparison, applied to two characters (their bytes); false for
// other codes (a "+" of texts joins them: the general way).
[[gnu::always_inline]] inline bool CharCompare(uint8_t Code, int32_t A, int32_t B, int32_t& R, uint8_t& Tag) {
  return Code >= fEq && Code <= fLe && IntBinary(Code, A, B, R, Tag);
}

// Code applied to two numbers of which one at least is a float, or to two
// integers by "/", as the variant layer does it: the integer taken as a
// float, + - * / on floats (a float divisor of 0 gives an infinity or NaN,
// an integer one raises: the general way), comparisons by sign, so that NaN
// compares equal to everything. False for other codes and kinds.
inline bool FloatBinary(uint8_t Code, const TFastEntry& L, const TFastEntry& R, TFastEntry& Out) {
  const bool lf = L.Tag == kFastDouble, rf = R.Tag == kFastDouble;
  if ((!lf && L.Tag != kFastInt) || (!rf && R.Tag != kFastInt)) return false;
  if (!lf && !rf && (Code != fDiv || R.I == 0)) return false;
  const double a = lf ? L.D : double(L.I), b = rf ? R.D : double(R.I);
  double r;
  switch (Code) {
    case fAdd: r = a + b; break;
    case fSub: r = a - b; break;
    case fMul: r = a * b; break;
    case fDiv: r = a / b; break;
    default: {
      const int c = a < b ? -1 : a > b ? 1 : 0;
      bool t;
      switch (Code) {
        case fEq: t = c == 0; break;
        case fNe: t = c != 0; break;
        case fGt: t = c > 0; break;
        case fGe: t = c >= 0; break;
        case fLt: t = c < 0; break;
        case fLe: t = c <= 0; break;
        default: return false;
      }
      Out.I = t ? 1 : 0;
      Out.Tag = kFastBool;
      Out.Cell = nullptr;
      return true;
    }
  }
  Out.D = r;
  Out.Tag = kFastDouble;
  Out.Cell = nullptr;
  return true;
}

// A variable's or element's value onto the stack: an integer, a boolean or
// a float; false for any other kind.
[[gnu::always_inline]] inline bool FastLoad(const TScriptValue& V, TFastEntry& E, TExVariable* Cell) {
  const TVarType t = V.VarType();
  E.Cell = Cell;
  if (t == varInteger) {
    E.I = int32_t(V.IntValue());
    E.Tag = kFastInt;
  } else if (t == varBoolean) {
    E.I = V.IntValue() != 0 ? 1 : 0;
    E.Tag = kFastBool;
  } else if (t == varDouble) {
    E.D = V.DoubleValue();
    E.Tag = kFastDouble;
  } else {
    return false;
  }
  return true;
}

// Whether a call of F with the values Args (its parameter count of them)
// may go the direct way: F's body compiled and called before (its locals'
// start values made), and each argument a number of its parameter's own
// kind (an integer for an integer parameter, a boolean for a boolean one).
inline bool TakesNumbers(const TScriptFunc& F, const TFastEntry* Args) {
  if (!F.DirectReady || !F.Compiled) return false;
  for (int32_t i = 0; i < F.ParamCount; ++i)
    if (uint32_t(Args[i].Tag) != ((F.BooleanParams >> i) & 1u)) return false;
  return true;
}

// Calls F's body (TakesNumbers holds) with the numbers Args as its
// parameters, as a call with those values would: the depth guard, the
// activation, the body's step, the body, the result.
void CallCompiledBody(THtScriptParser& Parser, TScriptFunc& F, const TFastEntry* Args, TScriptValue& Result);

// The index step: the element R of the array whose cell L holds, an
// integer, a boolean or a float, or the character R (from 1) of the 8-bit
// text it holds, into L; false (L unchanged) for any other element, an
// index out of bounds or operands of other kinds.
[[gnu::always_inline]] inline bool FastIndex(TFastEntry& L, const TFastEntry& R) {
  if (L.Tag != kFastRef || R.Tag != kFastInt) return false;
  const TScriptValue& av = L.Cell->Value;
  const TScriptArray* a = av.IsArray() ? av.ArrayItemsOrNull() : nullptr;
  if (!a) {
    if (av.VarType() != varString) return false;
    const std::string_view text = av.StringValue();
    if (R.I < 1 || size_t(R.I) > text.size()) return false;
    L.I = int32_t(uint8_t(text[size_t(R.I - 1)]));
    L.Tag = kFastChar;
    L.Cell = nullptr;
    return true;
  }
  if (R.I < 0 || size_t(R.I) >= a->size()) return false;
  return FastLoad((*a)[size_t(R.I)], L, nullptr);
}

// Runs the operations [Op, End) of a form without calls or stores over the
// cells of one activation (and global cells), pushing onto Stack from Top. False when a value
// is of another kind or an operation needs the general rules: nothing has
// changed then, and the general evaluation does the whole expression.
[[gnu::always_inline]] inline bool RunPureFastOps(const TFastOp* Op, const TFastOp* End, TExVariable* Cells, TFastEntry* Stack,
                           int32_t& Top) {
  TFastEntry* e = Stack;
  int32_t top = Top;
  for (; Op != End; ++Op) {
    switch (Op->Code) {
      case fNop: break;
      case fInt: e[top++] = {{Op->A}, kFastInt, nullptr}; break;
      case fBool: e[top++] = {{Op->A}, kFastBool, nullptr}; break;
      case fDouble:
        e[top].D = Op->F;
        e[top].Tag = kFastDouble;
        e[top++].Cell = nullptr;
        break;
      case fChar: e[top++] = {{Op->A}, kFastChar, nullptr}; break;
      case fLocal:
        if (!FastLoad(Cells[Op->A].Value, e[top], nullptr)) return false;
        ++top;
        break;
      case fLocalInt: {
        const TScriptValue& v = Cells[Op->A].Value;
        TFastEntry& x = e[top];
        if (v.VarType() == varInteger) {
          if (!IntBinary(Op->Sub, int32_t(v.IntValue()), Op->B, x.I, x.Tag)) return false;
        } else {
          TFastEntry l, r{{Op->B}, kFastInt, nullptr};
          if (!FastLoad(v, l, nullptr) || !FloatBinary(Op->Sub, l, r, x)) return false;
        }
        x.Cell = nullptr;
        ++top;
        break;
      }
      case fLocalLocal: {
        const TScriptValue& v = Cells[Op->A].Value;
        const TScriptValue& w = Cells[Op->B].Value;
        TFastEntry& x = e[top];
        if (v.VarType() == varInteger && w.VarType() == varInteger) {
          if (!IntBinary(Op->Sub, int32_t(v.IntValue()), int32_t(w.IntValue()), x.I, x.Tag)) return false;
        } else {
          TFastEntry l, r;
          if (!FastLoad(v, l, nullptr) || !FastLoad(w, r, nullptr) || !FloatBinary(Op->Sub, l, r, x)) return false;
        }
        x.Cell = nullptr;
        ++top;
        break;
      }
      case fTopInt: {
        TFastEntry& x = e[top - 1];
        if (x.Tag == kFastInt) {
          if (!IntBinary(Op->Sub, x.I, Op->B, x.I, x.Tag)) return false;
        } else {
          const TFastEntry l = x, r{{Op->B}, kFastInt, nullptr};
          if (!FloatBinary(Op->Sub, l, r, x)) return false;
        }
        break;
      }
      case fLocalRef: e[top++] = {{0}, kFastRef, &Cells[Op->A]}; break;
      case fGlobal: {
        const TExVariable* c = Op->Cell;
        if (HookedCell(c) || !FastLoad(c->Value, e[top], nullptr)) return false;
        ++top;
        break;
      }
      case fGlobalRef:
        if (HookedCell(Op->Cell)) return false;
        e[top++] = {{0}, kFastRef, Op->Cell};
        break;
      case fAdd:
      case fSub:
      case fMul:
      case fDivInt:
      case fMod:
      case fEq:
      case fNe:
      case fGt:
      case fGe:
      case fLt:
      case fLe: {
        TFastEntry& l = e[top - 2];
        if (l.Tag == kFastInt && e[top - 1].Tag == kFastInt) {
          if (!IntBinary(Op->Code, l.I, e[top - 1].I, l.I, l.Tag)) return false;
        } else if (l.Tag == kFastChar && e[top - 1].Tag == kFastChar) {
          if (!CharCompare(Op->Code, l.I, e[top - 1].I, l.I, l.Tag)) return false;
        } else {
          const TFastEntry a = l;
          if (!FloatBinary(Op->Code, a, e[top - 1], l)) return false;
        }
        l.Cell = nullptr;
        --top;
        break;
      }
      case fDiv: {
        TFastEntry& l = e[top - 2];
        const TFastEntry a = l;
        if (!FloatBinary(fDiv, a, e[top - 1], l)) return false;
        --top;
        break;
      }
      case fAnd:
      case fOr:
      case fXor: {
        TFastEntry& l = e[top - 2];
        if (l.Tag != kFastBool || e[top - 1].Tag != kFastBool) return false;
        const bool a = l.I != 0, b = e[top - 1].I != 0;
        l.I = (Op->Code == fAnd ? a && b : Op->Code == fOr ? a || b : a != b) ? 1 : 0;
        --top;
        break;
      }
      case fNot:
        if (e[top - 1].Tag != kFastBool) return false;
        e[top - 1].I = e[top - 1].I != 0 ? 0 : 1;
        break;
      case fNeg:
        if (e[top - 1].Tag == kFastDouble)
          e[top - 1].D = -e[top - 1].D;
        else if (e[top - 1].Tag == kFastInt)
          e[top - 1].I = int32_t(0u - uint32_t(e[top - 1].I));
        else
          return false;
        break;
      case fIndex:
        if (!FastIndex(e[top - 2], e[top - 1])) return false;
        --top;
        break;
      case fLength:
        if (!FastLength(e[top - 1])) return false;
        break;
      default: return false;
    }
  }
  Top = top;
  return true;
}

}  // namespace ht
