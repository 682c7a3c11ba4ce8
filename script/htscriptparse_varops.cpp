// Arithmetic, logic and comparison on script values.
#include <cmath>

#include "script/htscriptparse_expr.h"

namespace ht {

namespace {

enum class TNumKind { Int, Float, Text, Bool, Null };

// Whatever the tests do not recognise comes out as Int, so VarBinary rejects arrays and objects by
// itself before it relies on the kind.
TNumKind KindOf(const TScriptValue& v) {
  const TVarType t = v.VarType();
  if (t == varNull) return TNumKind::Null;
  if (t == varBoolean) return TNumKind::Bool;
  if (IsStringVarType(t)) return TNumKind::Text;
  if (IsFloatVarType(t)) return TNumKind::Float;
  return TNumKind::Int;  // empty, integers, ranges and object ids count as integers
}

// Converts a text operand to a number value: integers stay integers.
TScriptValue TextAsNumber(const TScriptValue& v) {
  const std::string s = v.ToString();
  try {
    return TScriptValue::Int64(TScriptValue::String(s).ToInt64()).AsType(varInt64);
  } catch (const EHtException&) {
    return TScriptValue::Double(TScriptValue::String(s).ToDouble());
  }
}

TScriptValue IntResult(int64_t r) {
  if (r >= INT32_MIN && r <= INT32_MAX) return TScriptValue::Integer(int32_t(r));
  return TScriptValue::Int64(r);
}

// Subtracts in unsigned arithmetic, where overflow wraps instead of being undefined: WrapSub(0,
// INT64_MIN) gives INT64_MIN again.
int64_t WrapSub(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }

[[noreturn]] void DivByZero() { HtRaise<EHtException>("Division by zero"); }

bool IsWide(const TScriptValue& v) { return v.VarType() == varInt64 || v.VarType() == varLongWord; }

// Ordinal results: 32-bit while both operands are 32-bit and the result
// fits, 64-bit otherwise.
TScriptValue OrdinalResult(int64_t r, bool wide) {
  if (!wide && r >= INT32_MIN && r <= INT32_MAX) return TScriptValue::Integer(int32_t(r));
  return TScriptValue::Int64(r);
}

// Replaces texts by numbers, lets division and float results leave early, and computes the rest in
// int64, sized by OrdinalResult. Null, arrays and objects must be sorted out before the call, as
// VarBinary does.
TScriptValue Arithmetic(TExOperation Op, TScriptValue a, TScriptValue b) {
  using enum TExOperation;
  // Texts count as floats in +, -, * and /; as integers elsewhere (a text
  // that is no integer is a conversion error there).
  const bool real = Op == eoPlus || Op == eoMinus || Op == eoMul || Op == eoDiv;
  const auto number = [real](const TScriptValue& v) {
    return real ? TScriptValue::Double(v.ToDouble()) : OrdinalResult(v.ToInt64(), false);
  };
  const bool fromText = KindOf(a) == TNumKind::Text || KindOf(b) == TNumKind::Text;
  if (KindOf(a) == TNumKind::Text) a = number(a);
  if (KindOf(b) == TNumKind::Text) b = number(b);
  // A text converted for +, -, * or / is a Double by now and counts here, so "3" + 4 gives the
  // Double 7.
  const bool isFloat = KindOf(a) == TNumKind::Float || KindOf(b) == TNumKind::Float;
  if (Op == eoDiv) {
    const double d = b.ToDouble();
    // A zero divisor raises only when both operands are ordinal; with a float or text operand the
    // division follows the IEEE rules and gives an infinity or NaN.
    if (d == 0 && !isFloat) DivByZero();
    return TScriptValue::Double(a.ToDouble() / d);
  }
  if (isFloat && real) {
    const double x = a.ToDouble(), y = b.ToDouble();
    return TScriptValue::Double(Op == eoPlus ? x + y : Op == eoMinus ? x - y : x * y);
  }
  // Two ordinal operands keep the wider width (64-bit when either is); with
  // a float or a text involved the result is 64-bit, narrowed when it fits.
  const bool ordinal = KindOf(a) != TNumKind::Float && KindOf(b) != TNumKind::Float && !fromText;
  // With a float or text operand both flags are false: shifts then work on 64 bits and the result
  // is narrowed afterwards. The text "1" shl 33 gives 8589934592, whereas two 32-bit Integers 1
  // shl 33 give 2, as the count is masked to 1.
  const bool wide = ordinal && (IsWide(a) || IsWide(b));
  const bool narrow32 = ordinal && !wide;
  const int64_t x = a.ToInt64(), y = b.ToInt64();
  const int32_t count = int32_t(uint32_t(uint64_t(y)));
  int64_t r = 0;
  switch (Op) {
    case eoPlus:
      // On 64-bit overflow the operation is redone in double, giving an approximate result, not a
      // wrapped one.
      if (__builtin_add_overflow(x, y, &r)) return TScriptValue::Double(double(x) + double(y));
      return OrdinalResult(r, wide);
    case eoMinus:
      if (__builtin_sub_overflow(x, y, &r)) return TScriptValue::Double(double(x) - double(y));
      return OrdinalResult(r, wide);
    case eoMul:
      if (__builtin_mul_overflow(x, y, &r)) return TScriptValue::Double(double(x) * double(y));
      return OrdinalResult(r, wide);
    case eoDivInt:
      if (y == 0) DivByZero();
      // INT64_MIN / -1 does not fit in int64 and is undefined in C++, so -1 is handled by a
      // wrapping negation; eoMod avoids the same case with 0.
      return OrdinalResult(y == -1 ? WrapSub(0, x) : x / y, wide);
    case eoMod:
      if (y == 0) DivByZero();
      return OrdinalResult(y == -1 ? 0 : x % y, wide);
    case eoShl:
      if (narrow32) return TScriptValue::Integer(int32_t(uint32_t(x) << (count & 31)));
      return OrdinalResult(int64_t(uint64_t(x) << (count & 63)), wide);
    case eoShr:
      // The shift is logical, zeros come in from the left: the 32-bit -1 shr 1 gives 2147483647.
      if (narrow32) return TScriptValue::Integer(int32_t(uint32_t(x) >> (count & 31)));
      return OrdinalResult(int64_t(uint64_t(x) >> (count & 63)), wide);
    case eoAnd: return OrdinalResult(x & y, wide);
    case eoOr: return OrdinalResult(x | y, wide);
    case eoXor: return OrdinalResult(x ^ y, wide);
    default: break;
  }
  HtRaise<EVariantError>("Invalid variant operation");
}

}  // namespace

TScriptValue VarBinary(TExOperation Op, const TScriptValue& A, const TScriptValue& B) {
  using enum TExOperation;
  // Null wins over the type check below, so Null combined with an array gives Null and no error.
  if (A.IsNull() || B.IsNull()) return TScriptValue::Null();
  if (A.IsArray() || B.IsArray() || A.VarType() == varObject || B.VarType() == varObject)
    HtRaise<EVariantError>("Invalid variant operation");
  switch (Op) {
    case eoPlus:
      // Only two texts are joined: "1" + "2" is "12", while "1" + 2 goes to Arithmetic and gives
      // the Double 3.
      if (KindOf(A) == TNumKind::Text && KindOf(B) == TNumKind::Text) {
        if (A.VarType() == varOleStr || B.VarType() == varOleStr)
          return TScriptValue::Wide(A.ToWideString() + B.ToWideString());
        return TScriptValue::Concat(A, B.StringValue());
      }
      return Arithmetic(Op, A, B);
    case eoAnd:
    case eoOr:
    case eoXor: {
      if (KindOf(A) == TNumKind::Bool && KindOf(B) == TNumKind::Bool) {
        const bool x = A.ToBoolean(), y = B.ToBoolean();
        return TScriptValue::Boolean(Op == eoAnd ? x && y : Op == eoOr ? x || y : x != y);
      }
      // A single Boolean operand makes the operation logical: the other side goes through
      // ToBoolean instead of taking part bit by bit.
      if (KindOf(A) == TNumKind::Bool || KindOf(B) == TNumKind::Bool) {
        const bool x = A.ToBoolean(), y = B.ToBoolean();
        return TScriptValue::Boolean(Op == eoAnd ? x && y : Op == eoOr ? x || y : x != y);
      }
      return Arithmetic(Op, A, B);
    }
    default: return Arithmetic(Op, A, B);
  }
}

int32_t VarCompare(const TScriptValue& A, const TScriptValue& B) {
  const auto sign = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
  const TNumKind ka = KindOf(A), kb = KindOf(B);
  // Null sorts below other values and equals itself. Arrays are checked after this, so Null
  // against an array gives -1 without an error.
  if (ka == TNumKind::Null || kb == TNumKind::Null) return sign(int(ka != TNumKind::Null), int(kb != TNumKind::Null));
  if (A.IsArray() || B.IsArray()) HtRaise<EVariantError>("Invalid variant operation");
  if (ka == TNumKind::Text && kb == TNumKind::Text) {
    if (A.VarType() == varOleStr || B.VarType() == varOleStr) {
      const int c = A.ToWideString().compare(B.ToWideString());
      return sign(c, 0);
    }
    return sign(A.StringValue().compare(B.StringValue()), 0);
  }
  const TScriptValue a = ka == TNumKind::Text ? TextAsNumber(A) : A;
  const TScriptValue b = kb == TNumKind::Text ? TextAsNumber(B) : B;
  // Looks at the converted values, not at ka and kb, because a text may have become a Double only
  // now.
  if (KindOf(a) == TNumKind::Float || KindOf(b) == TNumKind::Float) return sign(a.ToDouble(), b.ToDouble());
  if (ka == TNumKind::Bool || kb == TNumKind::Bool) return sign(int(a.ToBoolean()), int(b.ToBoolean()));
  return sign(a.ToInt64(), b.ToInt64());
}

bool VarEquals(const TScriptValue& A, const TScriptValue& B) {
  if (A.IsNull() || B.IsNull()) return A.IsNull() && B.IsNull();
  return VarCompare(A, B) == 0;
}

TScriptValue VarNegate(const TScriptValue& A) {
  switch (KindOf(A)) {
    case TNumKind::Null: return A;
    case TNumKind::Float: return TScriptValue::Double(-A.ToDouble());
    case TNumKind::Text: return VarNegate(TextAsNumber(A));
    default: {
      const int64_t x = A.ToInt64();
      // An Integer keeps its 32-bit width and wraps, so -2147483648 negates to itself; for other
      // ordinals IntResult picks the width from the result.
      if (A.VarType() == varInteger) return TScriptValue::Integer(int32_t(0u - uint32_t(x)));
      return IntResult(WrapSub(0, x));
    }
  }
}

TScriptValue VarNot(const TScriptValue& A) {
  switch (KindOf(A)) {
    case TNumKind::Null: return A;
    case TNumKind::Bool: return TScriptValue::Boolean(!A.ToBoolean());
    case TNumKind::Text:
      // Just these four spellings are negated as Booleans; other texts are read as numbers and
      // complemented, so "5" gives ~5 = -6.
      if (A.ToString() == "true" || A.ToString() == "false" || A.ToString() == "True" || A.ToString() == "False")
        return TScriptValue::Boolean(!A.ToBoolean());
      return IntResult(~TextAsNumber(A).ToInt64());
    default: return IntResult(~A.ToInt64());
  }
}

bool VarIn(const TScriptValue& V, const TScriptValue& List) {
  if (!List.IsArray()) return VarEquals(V, List);
  for (const TScriptValue& e : List.ArrayItems()) {
    // A nested array of exactly two items is taken as an inclusive range, not as two members. One
    // of another size ends in VarEquals, which raises unless V is Null.
    if (e.VarType() == varRange || (e.IsArray() && e.ArrayItems().size() == 2)) {
      TScriptValue lo, hi;
      if (e.VarType() == varRange) {
        lo = TScriptValue::Integer(e.RangeLow());
        hi = TScriptValue::Integer(e.RangeHigh());
      } else {
        lo = e.ArrayItems()[0];
        hi = e.ArrayItems()[1];
      }
      if (KindOf(V) == TNumKind::Text) {
        const WString w = V.ToWideString();
        // A one-character text is tested by its character code: "b" is 98 and lies in 97..122. The
        // continue keeps it out of the numeric comparison, so "5" counts as 53 and is not in 1..9.
        if (w.size() == 1) {
          const int32_t c = w[0];
          if (c >= lo.ToInteger() && c <= hi.ToInteger()) return true;
          continue;
        }
      }
      if (VarCompare(V, lo) >= 0 && VarCompare(V, hi) <= 0) return true;
    } else if (VarEquals(V, e)) {
      return true;
    }
  }
  return false;
}

}  // namespace ht
