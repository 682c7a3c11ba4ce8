// The script interpreter against CPython and Lua 5.4 on the same programs,
// in the same run: each language gets its program once (parsed or compiled
// outside the timing) and the timed loop calls one function of it with the
// size. The peers are embedded through their C APIs; a peer whose headers
// were not found at configure time is left out.
//
// Programs: an arithmetic loop, a recursive Fibonacci, string building by
// appends (the variable's text grows by a number and a comma each pass;
// Python's is written "s += ..." on a local, the form its in-place append
// takes: "s = s + str(i) + ','" copies the whole text every pass),
// words joined by blanks, a binary tree built and summed recursively over
// global arrays, a matrix product over arrays of floats, and five programs
// that no engine change was tuned to: a bubble sort of floats, a sieve of Eratosthenes over an
// array, the Collatz step counts of a range, Roman numerals from global
// tables and decimal palindromes; and a word count over each language's
// dictionary (a string list's Values[] here); and three more written
// before any engine change for them: a text split at its blanks, the
// Mandelbrot map over a grid, and distinct words in a sorted string list.
//
// Each peer's row carries the counter "engine/peer": the engine's CPU time
// on the same program divided by the peer's, in this run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/htinit.h"
#include "script/htscriptparse_stmt.h"

#if HT_HAVE_PYTHON
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#endif
#if HT_HAVE_LUA
#include <lua.hpp>
#endif

using namespace ht;

namespace {

struct TProgram {
  const char* Name;     // the function each language defines
  const char16_t* Engine;
  const char* Python;
  const char* Lua;
};

const TProgram kArith{
    "arith",
    u"function Arith(n: integer): integer;\n"
    u"var i, r: integer;\n"
    u"begin\n"
    u"  r := 0;\n"
    u"  for i := 1 to n do r := (r + i*3 + i mod 7) mod 1000003;\n"
    u"  result := r;\n"
    u"end;\n",
    "def arith(n):\n"
    "    r = 0\n"
    "    for i in range(1, n + 1):\n"
    "        r = (r + i*3 + i % 7) % 1000003\n"
    "    return r\n",
    "function arith(n)\n"
    "  local r = 0\n"
    "  for i = 1, n do r = (r + i*3 + i % 7) % 1000003 end\n"
    "  return r\n"
    "end\n"};

const TProgram kFib{
    "fib",
    u"function Fib(n: integer): integer;\n"
    u"begin\n"
    u"  if n < 2 then result := n else result := Fib(n - 1) + Fib(n - 2);\n"
    u"end;\n",
    "def fib(n):\n"
    "    if n < 2:\n"
    "        return n\n"
    "    return fib(n - 1) + fib(n - 2)\n",
    "local function f(n)\n"
    "  if n < 2 then return n end\n"
    "  return f(n - 1) + f(n - 2)\n"
    "end\n"
    "function fib(n) return f(n) end\n"};

const TProgram kAppends{
    "appends",
    u"function Appends(n: integer): integer;\n"
    u"var i: integer; s: string;\n"
    u"begin\n"
    u"  s := '';\n"
    u"  for i := 1 to n do s := s + IntToStr(i) + ',';\n"
    u"  result := Length(s);\n"
    u"end;\n",
    "def appends(n):\n"
    "    s = ''\n"
    "    for i in range(1, n + 1):\n"
    "        s += str(i) + ','\n"
    "    return len(s)\n",
    "function appends(n)\n"
    "  local s = ''\n"
    "  for i = 1, n do s = s .. tostring(i) .. ',' end\n"
    "  return #s\n"
    "end\n"};

const TProgram kSieve{
    "sieve",
    u"function Sieve(n: integer): integer;\n"
    u"var a: array of boolean; i, j, c: integer;\n"
    u"begin\n"
    u"  SetLength(a, n + 1);\n"
    u"  for i := 0 to n do a[i] := false;\n"
    u"  c := 0;\n"
    u"  for i := 2 to n do\n"
    u"    if not a[i] then begin\n"
    u"      c := c + 1;\n"
    u"      j := i + i;\n"
    u"      while j <= n do begin a[j] := true; j := j + i; end;\n"
    u"    end;\n"
    u"  result := c;\n"
    u"end;\n",
    "def sieve(n):\n"
    "    a = [False] * (n + 1)\n"
    "    c = 0\n"
    "    for i in range(2, n + 1):\n"
    "        if not a[i]:\n"
    "            c += 1\n"
    "            j = i + i\n"
    "            while j <= n:\n"
    "                a[j] = True\n"
    "                j += i\n"
    "    return c\n",
    "function sieve(n)\n"
    "  local a = {}\n"
    "  for i = 0, n do a[i] = false end\n"
    "  local c = 0\n"
    "  for i = 2, n do\n"
    "    if not a[i] then\n"
    "      c = c + 1\n"
    "      local j = i + i\n"
    "      while j <= n do a[j] = true; j = j + i end\n"
    "    end\n"
    "  end\n"
    "  return c\n"
    "end\n"};

const TProgram kCollatz{
    "collatz",
    u"function Collatz(n: integer): integer;\n"
    u"var i, x, steps: integer;\n"
    u"begin\n"
    u"  steps := 0;\n"
    u"  for i := 1 to n do begin\n"
    u"    x := i;\n"
    u"    while x <> 1 do begin\n"
    u"      if x mod 2 = 0 then x := x div 2 else x := 3 * x + 1;\n"
    u"      steps := steps + 1;\n"
    u"    end;\n"
    u"  end;\n"
    u"  result := steps;\n"
    u"end;\n",
    "def collatz(n):\n"
    "    steps = 0\n"
    "    for i in range(1, n + 1):\n"
    "        x = i\n"
    "        while x != 1:\n"
    "            if x % 2 == 0:\n"
    "                x = x // 2\n"
    "            else:\n"
    "                x = 3 * x + 1\n"
    "            steps += 1\n"
    "    return steps\n",
    "function collatz(n)\n"
    "  local steps = 0\n"
    "  for i = 1, n do\n"
    "    local x = i\n"
    "    while x ~= 1 do\n"
    "      if x % 2 == 0 then x = x // 2 else x = 3 * x + 1 end\n"
    "      steps = steps + 1\n"
    "    end\n"
    "  end\n"
    "  return steps\n"
    "end\n"};

// Words joined by blanks: the words are made first (a letter and a
// number), then joined in the form each language's programmer would use.
const TProgram kJoin{
    "join",
    u"function Join(n: integer): integer;\n"
    u"var w: array of string; i: integer; s: string;\n"
    u"begin\n"
    u"  SetLength(w, n);\n"
    u"  for i := 0 to n - 1 do w[i] := 'w' + IntToStr(i mod 97);\n"
    u"  s := '';\n"
    u"  for i := 0 to n - 1 do begin\n"
    u"    if i > 0 then s := s + ' ';\n"
    u"    s := s + w[i];\n"
    u"  end;\n"
    u"  result := Length(s);\n"
    u"end;\n",
    "def join(n):\n"
    "    words = ['w' + str(i % 97) for i in range(n)]\n"
    "    return len(' '.join(words))\n",
    "function join(n)\n"
    "  local words = {}\n"
    "  for i = 0, n - 1 do words[#words + 1] = 'w' .. tostring(i % 97) end\n"
    "  return #table.concat(words, ' ')\n"
    "end\n"};

// A complete binary tree of the given depth kept in three global arrays
// (left child, right child, value), built and then summed by recursive
// functions.
const TProgram kTree{
    "tree",
    u"var TLeft, TRight, TVal: array of integer; TCount: integer;\n"
    u"function Build(d: integer): integer;\n"
    u"var n: integer;\n"
    u"begin\n"
    u"  n := TCount; TCount := TCount + 1;\n"
    u"  TVal[n] := n mod 13;\n"
    u"  if d = 0 then begin TLeft[n] := -1; TRight[n] := -1; end\n"
    u"  else begin TLeft[n] := Build(d - 1); TRight[n] := Build(d - 1); end;\n"
    u"  result := n;\n"
    u"end;\n"
    u"function Walk(n: integer): integer;\n"
    u"begin\n"
    u"  if n < 0 then result := 0\n"
    u"  else result := TVal[n] + Walk(TLeft[n]) + Walk(TRight[n]);\n"
    u"end;\n"
    u"function Tree(depth: integer): integer;\n"
    u"var size: integer;\n"
    u"begin\n"
    u"  size := 2 shl depth;\n"
    u"  SetLength(TLeft, size); SetLength(TRight, size); SetLength(TVal, size);\n"
    u"  TCount := 0;\n"
    u"  result := Walk(Build(depth));\n"
    u"end;\n",
    "left = []\n"
    "right = []\n"
    "val = []\n"
    "count = 0\n"
    "def build(d):\n"
    "    global count\n"
    "    n = count\n"
    "    count += 1\n"
    "    val[n] = n % 13\n"
    "    if d == 0:\n"
    "        left[n] = -1\n"
    "        right[n] = -1\n"
    "    else:\n"
    "        left[n] = build(d - 1)\n"
    "        right[n] = build(d - 1)\n"
    "    return n\n"
    "def walk(n):\n"
    "    if n < 0:\n"
    "        return 0\n"
    "    return val[n] + walk(left[n]) + walk(right[n])\n"
    "def tree(depth):\n"
    "    global left, right, val, count\n"
    "    size = 2 << depth\n"
    "    left = [0] * size\n"
    "    right = [0] * size\n"
    "    val = [0] * size\n"
    "    count = 0\n"
    "    return walk(build(depth))\n",
    "left, right, val, count = {}, {}, {}, 0\n"
    "local function build(d)\n"
    "  local n = count\n"
    "  count = count + 1\n"
    "  val[n] = n % 13\n"
    "  if d == 0 then left[n] = -1; right[n] = -1\n"
    "  else left[n] = build(d - 1); right[n] = build(d - 1) end\n"
    "  return n\n"
    "end\n"
    "local function walk(n)\n"
    "  if n < 0 then return 0 end\n"
    "  return val[n] + walk(left[n]) + walk(right[n])\n"
    "end\n"
    "function tree(depth)\n"
    "  left, right, val, count = {}, {}, {}, 0\n"
    "  return walk(build(depth))\n"
    "end\n"};

// A square matrix product over arrays of floats; the result is the trace
// truncated.
const TProgram kMatMul{
    "matmul",
    u"function MatMul(n: integer): integer;\n"
    u"var a, b, c: array of double; i, j, k: integer; s: double;\n"
    u"begin\n"
    u"  SetLength(a, n * n); SetLength(b, n * n); SetLength(c, n * n);\n"
    u"  for i := 0 to n * n - 1 do begin a[i] := (i mod 7) * 0.5; b[i] := (i mod 5) * 0.25; end;\n"
    u"  for i := 0 to n - 1 do\n"
    u"    for j := 0 to n - 1 do begin\n"
    u"      s := 0;\n"
    u"      for k := 0 to n - 1 do s := s + a[i * n + k] * b[k * n + j];\n"
    u"      c[i * n + j] := s;\n"
    u"    end;\n"
    u"  s := 0;\n"
    u"  for i := 0 to n - 1 do s := s + c[i * n + i];\n"
    u"  result := Trunc(s);\n"
    u"end;\n",
    "def matmul(n):\n"
    "    a = [[((i * n + j) % 7) * 0.5 for j in range(n)] for i in range(n)]\n"
    "    b = [[((i * n + j) % 5) * 0.25 for j in range(n)] for i in range(n)]\n"
    "    c = [[0.0] * n for i in range(n)]\n"
    "    for i in range(n):\n"
    "        ai = a[i]\n"
    "        ci = c[i]\n"
    "        for j in range(n):\n"
    "            s = 0.0\n"
    "            for k in range(n):\n"
    "                s += ai[k] * b[k][j]\n"
    "            ci[j] = s\n"
    "    return int(sum(c[i][i] for i in range(n)))\n",
    "function matmul(n)\n"
    "  local a, b, c = {}, {}, {}\n"
    "  for i = 0, n * n - 1 do a[i] = (i % 7) * 0.5; b[i] = (i % 5) * 0.25 end\n"
    "  for i = 0, n - 1 do\n"
    "    for j = 0, n - 1 do\n"
    "      local s = 0.0\n"
    "      for k = 0, n - 1 do s = s + a[i * n + k] * b[k * n + j] end\n"
    "      c[i * n + j] = s\n"
    "    end\n"
    "  end\n"
    "  local s = 0.0\n"
    "  for i = 0, n - 1 do s = s + c[i * n + i] end\n"
    "  return math.floor(s)\n"
    "end\n"};

// Not tuned to: a bubble sort of floats made by a small congruential
// generator; the result is the middle element times 1000, truncated.
const TProgram kBubble{
    "bubble",
    u"function Bubble(n: integer): integer;\n"
    u"var a: array of double; i, j, x: integer; t: double;\n"
    u"begin\n"
    u"  SetLength(a, n);\n"
    u"  x := 12345;\n"
    u"  for i := 0 to n - 1 do begin x := (x * 1103 + 12345) mod 65536; a[i] := x * 0.001; end;\n"
    u"  for i := n - 1 downto 1 do\n"
    u"    for j := 0 to i - 1 do\n"
    u"      if a[j] > a[j + 1] then begin t := a[j]; a[j] := a[j + 1]; a[j + 1] := t; end;\n"
    u"  result := Trunc(a[n div 2] * 1000);\n"
    u"end;\n",
    "def bubble(n):\n"
    "    a = []\n"
    "    x = 12345\n"
    "    for i in range(n):\n"
    "        x = (x * 1103 + 12345) % 65536\n"
    "        a.append(x * 0.001)\n"
    "    for i in range(n - 1, 0, -1):\n"
    "        for j in range(i):\n"
    "            if a[j] > a[j + 1]:\n"
    "                a[j], a[j + 1] = a[j + 1], a[j]\n"
    "    return int(a[n // 2] * 1000)\n",
    "function bubble(n)\n"
    "  local a = {}\n"
    "  local x = 12345\n"
    "  for i = 0, n - 1 do x = (x * 1103 + 12345) % 65536; a[i] = x * 0.001 end\n"
    "  for i = n - 1, 1, -1 do\n"
    "    for j = 0, i - 1 do\n"
    "      if a[j] > a[j + 1] then a[j], a[j + 1] = a[j + 1], a[j] end\n"
    "    end\n"
    "  end\n"
    "  return math.floor(a[n // 2] * 1000)\n"
    "end\n"};

// Not tuned to: Roman numerals of 1..n from two global tables (values and
// their letters), their lengths summed.
const TProgram kRoman{
    "roman",
    u"var RomanValues: array of integer; RomanLetters: array of string;\n"
    u"function ToRoman(x: integer): string;\n"
    u"var i: integer;\n"
    u"begin\n"
    u"  result := '';\n"
    u"  for i := 0 to 12 do\n"
    u"    while x >= RomanValues[i] do begin\n"
    u"      result := result + RomanLetters[i];\n"
    u"      x := x - RomanValues[i];\n"
    u"    end;\n"
    u"end;\n"
    u"function Roman(n: integer): integer;\n"
    u"var i, total: integer;\n"
    u"begin\n"
    u"  RomanValues := [1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1];\n"
    u"  RomanLetters := ['M', 'CM', 'D', 'CD', 'C', 'XC', 'L', 'XL', 'X', 'IX', 'V', 'IV', 'I'];\n"
    u"  total := 0;\n"
    u"  for i := 1 to n do total := total + Length(ToRoman(i mod 3999 + 1));\n"
    u"  result := total;\n"
    u"end;\n",
    "VALUES = [1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1]\n"
    "LETTERS = ['M', 'CM', 'D', 'CD', 'C', 'XC', 'L', 'XL', 'X', 'IX', 'V', 'IV', 'I']\n"
    "def to_roman(x):\n"
    "    parts = []\n"
    "    for v, l in zip(VALUES, LETTERS):\n"
    "        while x >= v:\n"
    "            parts.append(l)\n"
    "            x -= v\n"
    "    return ''.join(parts)\n"
    "def roman(n):\n"
    "    total = 0\n"
    "    for i in range(1, n + 1):\n"
    "        total += len(to_roman(i % 3999 + 1))\n"
    "    return total\n",
    "VALUES = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1}\n"
    "LETTERS = {'M', 'CM', 'D', 'CD', 'C', 'XC', 'L', 'XL', 'X', 'IX', 'V', 'IV', 'I'}\n"
    "local function to_roman(x)\n"
    "  local parts = {}\n"
    "  for i = 1, #VALUES do\n"
    "    while x >= VALUES[i] do parts[#parts + 1] = LETTERS[i]; x = x - VALUES[i] end\n"
    "  end\n"
    "  return table.concat(parts)\n"
    "end\n"
    "function roman(n)\n"
    "  local total = 0\n"
    "  for i = 1, n do total = total + #to_roman(i % 3999 + 1) end\n"
    "  return total\n"
    "end\n"};

// A word count with each language's own dictionary: a string list's
// name=value entries here (Values[]), a dict, a table. The words are the
// 997 residues of a multiplication, each seen about n/997 times.
const TProgram kWordCount{
    "wordcount",
    u"function WordCount(n: integer): integer;\n"
    u"var d: TStringList; i: integer; w, v: string;\n"
    u"begin\n"
    u"  d := TStringList.Create;\n"
    u"  for i := 1 to n do begin\n"
    u"    w := 'w' + IntToStr((i * 7919) mod 997);\n"
    u"    v := d.Values[w];\n"
    u"    if v = '' then d.Values[w] := '1' else d.Values[w] := IntToStr(StrToInt(v) + 1);\n"
    u"  end;\n"
    u"  result := d.Count + StrToInt(d.Values['w0']);\n"
    u"  d.Free;\n"
    u"end;\n",
    "def wordcount(n):\n"
    "    d = {}\n"
    "    for i in range(1, n + 1):\n"
    "        w = 'w' + str((i * 7919) % 997)\n"
    "        d[w] = d.get(w, 0) + 1\n"
    "    return len(d) + d['w0']\n",
    "function wordcount(n)\n"
    "  local d, c = {}, 0\n"
    "  for i = 1, n do\n"
    "    local w = 'w' .. ((i * 7919) % 997)\n"
    "    local v = d[w]\n"
    "    if v == nil then c = c + 1; d[w] = 1 else d[w] = v + 1 end\n"
    "  end\n"
    "  return c + d['w0']\n"
    "end\n"};

// Not tuned to: the numbers below n whose decimal digits read the same
// backwards, each language comparing its characters the way it would.
const TProgram kPalindromes{
    "palindromes",
    u"function Palindromes(n: integer): integer;\n"
    u"var i, j, k, c: integer; s: string; same: boolean;\n"
    u"begin\n"
    u"  c := 0;\n"
    u"  for i := 1 to n do begin\n"
    u"    s := IntToStr(i);\n"
    u"    same := true;\n"
    u"    j := 1; k := Length(s);\n"
    u"    while same and (j < k) do begin\n"
    u"      if s[j] <> s[k] then same := false;\n"
    u"      j := j + 1; k := k - 1;\n"
    u"    end;\n"
    u"    if same then c := c + 1;\n"
    u"  end;\n"
    u"  result := c;\n"
    u"end;\n",
    "def palindromes(n):\n"
    "    c = 0\n"
    "    for i in range(1, n + 1):\n"
    "        s = str(i)\n"
    "        if s == s[::-1]:\n"
    "            c += 1\n"
    "    return c\n",
    "function palindromes(n)\n"
    "  local c = 0\n"
    "  for i = 1, n do\n"
    "    local s = tostring(i)\n"
    "    if s == s:reverse() then c = c + 1 end\n"
    "  end\n"
    "  return c\n"
    "end\n"};

// Not tuned to: a text of n words (a letter and a number) made by appends,
// then split at its blanks, the words of more than three letters counted.
const TProgram kSplit{
    "split",
    u"function Split(n: integer): integer;\n"
    u"var s, w: string; i, p, q, c: integer;\n"
    u"begin\n"
    u"  s := '';\n"
    u"  for i := 1 to n do begin\n"
    u"    if i > 1 then s := s + ' ';\n"
    u"    s := s + 'w' + IntToStr((i * 31) mod 1009);\n"
    u"  end;\n"
    u"  c := 0;\n"
    u"  p := 1;\n"
    u"  while p <= Length(s) do begin\n"
    u"    q := PosEx(' ', s, p);\n"
    u"    if q = 0 then q := Length(s) + 1;\n"
    u"    w := Copy(s, p, q - p);\n"
    u"    if Length(w) > 3 then c := c + 1;\n"
    u"    p := q + 1;\n"
    u"  end;\n"
    u"  result := c;\n"
    u"end;\n",
    "def split(n):\n"
    "    s = ' '.join('w' + str((i * 31) % 1009) for i in range(1, n + 1))\n"
    "    c = 0\n"
    "    for w in s.split(' '):\n"
    "        if len(w) > 3:\n"
    "            c += 1\n"
    "    return c\n",
    "function split(n)\n"
    "  local t = {}\n"
    "  for i = 1, n do t[#t + 1] = 'w' .. ((i * 31) % 1009) end\n"
    "  local s = table.concat(t, ' ')\n"
    "  local c = 0\n"
    "  for w in s:gmatch('%S+') do if #w > 3 then c = c + 1 end end\n"
    "  return c\n"
    "end\n"};

// Not tuned to: the iterations of the Mandelbrot map (at most 50) over an
// n by n grid of points, summed: nested loops of float arithmetic with a
// float condition.
const TProgram kMandel{
    "mandel",
    u"function Mandel(n: integer): integer;\n"
    u"var i, j, k, total: integer; cr, ci, zr, zi, t: double;\n"
    u"begin\n"
    u"  total := 0;\n"
    u"  for i := 0 to n - 1 do\n"
    u"    for j := 0 to n - 1 do begin\n"
    u"      cr := -2.0 + 2.5 * j / n;\n"
    u"      ci := -1.25 + 2.5 * i / n;\n"
    u"      zr := 0; zi := 0; k := 0;\n"
    u"      while (k < 50) and (zr * zr + zi * zi <= 4.0) do begin\n"
    u"        t := zr * zr - zi * zi + cr;\n"
    u"        zi := 2.0 * zr * zi + ci;\n"
    u"        zr := t;\n"
    u"        k := k + 1;\n"
    u"      end;\n"
    u"      total := total + k;\n"
    u"    end;\n"
    u"  result := total;\n"
    u"end;\n",
    "def mandel(n):\n"
    "    total = 0\n"
    "    for i in range(n):\n"
    "        for j in range(n):\n"
    "            cr = -2.0 + 2.5 * j / n\n"
    "            ci = -1.25 + 2.5 * i / n\n"
    "            zr = zi = 0.0\n"
    "            k = 0\n"
    "            while k < 50 and zr * zr + zi * zi <= 4.0:\n"
    "                zr, zi = zr * zr - zi * zi + cr, 2.0 * zr * zi + ci\n"
    "                k += 1\n"
    "            total += k\n"
    "    return total\n",
    "function mandel(n)\n"
    "  local total = 0\n"
    "  for i = 0, n - 1 do\n"
    "    for j = 0, n - 1 do\n"
    "      local cr = -2.0 + 2.5 * j / n\n"
    "      local ci = -1.25 + 2.5 * i / n\n"
    "      local zr, zi, k = 0.0, 0.0, 0\n"
    "      while k < 50 and zr * zr + zi * zi <= 4.0 do\n"
    "        zr, zi = zr * zr - zi * zi + cr, 2.0 * zr * zi + ci\n"
    "        k = k + 1\n"
    "      end\n"
    "      total = total + k\n"
    "    end\n"
    "  end\n"
    "  return total\n"
    "end\n"};

// Not tuned to: the distinct words among n, kept as a set in each
// language's way: a sorted string list asked with IndexOf here, a set, a
// table.
const TProgram kDistinct{
    "distinct",
    u"function Distinct(n: integer): integer;\n"
    u"var d: TStringList; i: integer; w: string;\n"
    u"begin\n"
    u"  d := TStringList.Create;\n"
    u"  d.Sorted := true;\n"
    u"  for i := 1 to n do begin\n"
    u"    w := 'k' + IntToStr((i * i) mod 4999);\n"
    u"    if d.IndexOf(w) < 0 then d.Add(w);\n"
    u"  end;\n"
    u"  result := d.Count;\n"
    u"  d.Free;\n"
    u"end;\n",
    "def distinct(n):\n"
    "    d = set()\n"
    "    for i in range(1, n + 1):\n"
    "        d.add('k' + str((i * i) % 4999))\n"
    "    return len(d)\n",
    "function distinct(n)\n"
    "  local d, c = {}, 0\n"
    "  for i = 1, n do\n"
    "    local w = 'k' .. ((i * i) % 4999)\n"
    "    if not d[w] then d[w] = true; c = c + 1 end\n"
    "  end\n"
    "  return c\n"
    "end\n"};

// CPU seconds of this thread.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The engine's CPU time per run of each program and size, taken before its
// peers run: a peer's row shows the engine's time divided by its own
// ("engine/peer"), so that the ratios come out of one run.
std::map<std::string, double>& EngineTimes() {
  static std::map<std::string, double> times;
  return times;
}
std::string TimeKey(const TProgram& P, int64_t N) { return std::string(P.Name) + "/" + std::to_string(N); }
void ShowRatio(benchmark::State& State, const TProgram& P, int64_t N, double Seconds) {
  const auto it = EngineTimes().find(TimeKey(P, N));
  if (it != EngineTimes().end() && Seconds > 0 && State.iterations() > 0)
    State.counters["engine/peer"] = it->second / (Seconds / double(State.iterations()));
}

// The results, worked out here, that every language must give.
int64_t Expected(const TProgram& P, int64_t n) {
  const std::string name = P.Name;
  if (name == "arith") {
    int64_t r = 0;
    for (int64_t i = 1; i <= n; ++i) r = (r + i * 3 + i % 7) % 1000003;
    return r;
  }
  if (name == "fib") {
    int64_t a = 0, b = 1;
    for (int64_t i = 0; i < n; ++i) {
      const int64_t t = a + b;
      a = b;
      b = t;
    }
    return a;
  }
  if (name == "appends") {
    int64_t len = 0;
    for (int64_t i = 1; i <= n; ++i) len += int64_t(std::to_string(i).size()) + 1;
    return len;
  }
  if (name == "sieve") {
    std::vector<bool> a(size_t(n + 1));
    int64_t c = 0;
    for (int64_t i = 2; i <= n; ++i)
      if (!a[size_t(i)]) {
        ++c;
        for (int64_t j = i + i; j <= n; j += i) a[size_t(j)] = true;
      }
    return c;
  }
  if (name == "join") {
    int64_t len = n > 0 ? n - 1 : 0;
    for (int64_t i = 0; i < n; ++i) len += 1 + int64_t(std::to_string(i % 97).size());
    return len;
  }
  if (name == "tree") {
    int64_t sum = 0;
    for (int64_t i = 0; i < (int64_t(2) << n) - 1; ++i) sum += i % 13;
    return sum;
  }
  if (name == "matmul") {
    double s = 0;
    for (int64_t i = 0; i < n; ++i) {
      double c = 0;
      for (int64_t k = 0; k < n; ++k) c += double((i * n + k) % 7) * 0.5 * (double((k * n + i) % 5) * 0.25);
      s += c;
    }
    return int64_t(s);
  }
  if (name == "bubble") {
    std::vector<double> a;
    int64_t x = 12345;
    for (int64_t i = 0; i < n; ++i) {
      x = (x * 1103 + 12345) % 65536;
      a.push_back(double(x) * 0.001);
    }
    std::sort(a.begin(), a.end());
    return int64_t(a[size_t(n / 2)] * 1000);
  }
  if (name == "roman") {
    static const int kValues[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
    static const int kLengths[] = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1};
    int64_t total = 0;
    for (int64_t i = 1; i <= n; ++i) {
      int64_t x = i % 3999 + 1;
      for (int k = 0; k < 13; ++k)
        while (x >= kValues[k]) total += kLengths[k], x -= kValues[k];
    }
    return total;
  }
  if (name == "wordcount") {
    std::set<int64_t> words;
    int64_t zero = 0;
    for (int64_t i = 1; i <= n; ++i) {
      words.insert((i * 7919) % 997);
      zero += (i * 7919) % 997 == 0;
    }
    return int64_t(words.size()) + zero;
  }
  if (name == "palindromes") {
    int64_t c = 0;
    for (int64_t i = 1; i <= n; ++i) {
      const std::string s = std::to_string(i);
      if (std::string(s.rbegin(), s.rend()) == s) ++c;
    }
    return c;
  }
  if (name == "split") {
    int64_t c = 0;
    for (int64_t i = 1; i <= n; ++i) c += (i * 31) % 1009 >= 100;
    return c;
  }
  if (name == "mandel") {
    int64_t total = 0;
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = 0; j < n; ++j) {
        const double cr = -2.0 + 2.5 * double(j) / double(n), ci = -1.25 + 2.5 * double(i) / double(n);
        double zr = 0, zi = 0;
        int64_t k = 0;
        while (k < 50 && zr * zr + zi * zi <= 4.0) {
          const double t = zr * zr - zi * zi + cr;
          zi = 2.0 * zr * zi + ci;
          zr = t;
          ++k;
        }
        total += k;
      }
    return total;
  }
  if (name == "distinct") {
    std::set<int64_t> words;
    for (int64_t i = 1; i <= n; ++i) words.insert((i * i) % 4999);
    return int64_t(words.size());
  }
  int64_t steps = 0;
  for (int64_t i = 1; i <= n; ++i)
    for (int64_t x = i; x != 1; ++steps) x = x % 2 == 0 ? x / 2 : 3 * x + 1;
  return steps;
}

void RunEngine(benchmark::State& State, const TProgram& P) {
  HtInitialize(nullptr, {&HtScriptUnit()});
  const int64_t n = State.range(0);
  THtScriptParser s(P.Engine);
  s.Run();
  const TScriptValue args[] = {TScriptValue::Integer(int32_t(n))};
  TScriptValue v;
  const double start = ThreadSeconds();
  for (auto _ : State) {
    s.CallFunction(P.Name, args, v);
    benchmark::DoNotOptimize(v);
  }
  if (State.iterations() > 0) EngineTimes()[TimeKey(P, n)] = (ThreadSeconds() - start) / double(State.iterations());
  // Every row has the counter (the CSV output wants the same columns on
  // each): the engine's own is 1.
  State.counters["engine/peer"] = 1;
  if (v.ToInt64() != Expected(P, n)) State.SkipWithError("wrong result");
}

#if HT_HAVE_PYTHON
void RunPython(benchmark::State& State, const TProgram& P) {
  if (!Py_IsInitialized()) Py_InitializeEx(0);
  const int64_t n = State.range(0);
  PyObject* globals = PyDict_New();
  PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
  PyObject* done = PyRun_String(P.Python, Py_file_input, globals, globals);
  PyObject* func = done ? PyDict_GetItemString(globals, P.Name) : nullptr;
  Py_XDECREF(done);
  if (!func) {
    PyErr_Clear();
    Py_DECREF(globals);
    State.SkipWithError("program did not compile");
    return;
  }
  int64_t result = -1;
  const double start = ThreadSeconds();
  for (auto _ : State) {
    PyObject* r = PyObject_CallFunction(func, "L", static_cast<long long>(n));
    result = r ? PyLong_AsLongLong(r) : -1;
    Py_XDECREF(r);
  }
  ShowRatio(State, P, n, ThreadSeconds() - start);
  if (PyErr_Occurred()) PyErr_Clear();
  Py_DECREF(globals);
  if (result != Expected(P, n)) State.SkipWithError("wrong result");
}
#endif

#if HT_HAVE_LUA
void RunLua(benchmark::State& State, const TProgram& P) {
  const int64_t n = State.range(0);
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_dostring(L, P.Lua) != LUA_OK) {
    lua_close(L);
    State.SkipWithError("program did not load");
    return;
  }
  int64_t result = -1;
  const double start = ThreadSeconds();
  for (auto _ : State) {
    lua_getglobal(L, P.Name);
    lua_pushinteger(L, lua_Integer(n));
    result = lua_pcall(L, 1, 1, 0) == LUA_OK ? int64_t(lua_tointeger(L, -1)) : -1;
    lua_pop(L, 1);
  }
  ShowRatio(State, P, n, ThreadSeconds() - start);
  lua_close(L);
  if (result != Expected(P, n)) State.SkipWithError("wrong result");
}
#endif

// One benchmark per language, side by side in the listing.
void Register(const TProgram& P, int64_t N, bool WithLua = true) {
  const std::string base = std::string("BM_Script_") + P.Name + "/";
  benchmark::RegisterBenchmark((base + "engine").c_str(), [&P](benchmark::State& s) { RunEngine(s, P); })
      ->Arg(N)->Unit(benchmark::kMillisecond);
#if HT_HAVE_PYTHON
  benchmark::RegisterBenchmark((base + "cpython").c_str(), [&P](benchmark::State& s) { RunPython(s, P); })
      ->Arg(N)->Unit(benchmark::kMillisecond);
#endif
#if HT_HAVE_LUA
  if (WithLua)
    benchmark::RegisterBenchmark((base + "lua").c_str(), [&P](benchmark::State& s) { RunLua(s, P); })
        ->Arg(N)->Unit(benchmark::kMillisecond);
#else
  (void)WithLua;
#endif
}

const bool kRegistered = [] {
  Register(kArith, 1'000'000);
  Register(kFib, 25);
  Register(kAppends, 20'000);
  // Lua's strings cannot grow: its 100,000 appends copy some 15 GB.
  Register(kAppends, 100'000, false);
  Register(kSieve, 200'000);
  Register(kCollatz, 20'000);
  Register(kJoin, 50'000);
  Register(kTree, 16);
  Register(kMatMul, 120);
  Register(kBubble, 2'000);
  Register(kRoman, 20'000);
  Register(kPalindromes, 200'000);
  Register(kWordCount, 20'000);
  Register(kSplit, 50'000);
  Register(kMandel, 200);
  Register(kDistinct, 20'000);
  return true;
}();

}  // namespace
