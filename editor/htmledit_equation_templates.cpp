// The templates of the equation tool bar's drop-downs and of the HTML
// editor's equation list, and the choice boxes that show them. Templates
// are MathML as the drop-downs' HTML holds it: HTML entities and a few tags
// that XML would not accept; inserting one repairs it first.
#include <string>
#include <vector>

#include "editor/htmledit_equation.h"
#include "editor/htmledit_equation_list.h"

namespace ht {

namespace {

// Builds the drop-downs as HTML strings. MathChoiceLists puts together a style element and rows of
// boxes for each button class, and MathChoiceListHTML joins the list asked for into one string.
// The markup in a box serves twice, as the picture the user sees and as the source that a click
// inserts, so changing a template changes both. Empty mrow and mtd elements are the places left to
// be filled in. Nothing is cached: each call builds all the lists again.
WString Box(int32_t Width, int32_t Height, bool Overflow, const WString& Inner) {
  // The click handlers recognise a choice by the id "math", so it has to stay on this div.
  // "position: relative" makes the box the reference for the centred math element of StyleAt;
  // without it the formulas of a list would be placed against an outer element and pile up.
  WString s = u"<div id=\"math\" class=\"eclistbox fade\" style=\"width: " + Utf8ToWide(std::to_string(Width)) +
              u"px; height: " + Utf8ToWide(std::to_string(Height)) + u"px; position: relative; ";
  // Cuts off whatever is larger than the box, so that a tall or wide formula does not cover its
  // neighbours.
  if (Overflow) s += u"overflow: hidden; ";
  return s + u"text-align: center; \">" + Inner + u"</div>";
}

// The math element is what SubPanelClick looks for inside the box. A template put into a box
// without it would be shown but could not be inserted by the template buttons.
WString Wrap(const WString& T) { return u"<math>" + T + u"</math>"; }

// Centres each formula in its box whatever its size: the top left corner goes to the middle, then
// the shift by half of the formula's own width and height brings it back. Size is in pixels, and 0
// leaves the font size out, so StyleAt(0) ends in ";}" and StyleAt(20) in "; font-size: 20px}".
WString StyleAt(int32_t Size) {
  WString s = u"<style>math {position: absolute; top: 50%; left: 50%; transform: translate(-50%, -50%)";
  if (Size == 0) return s + u";}</style>";
  return s + u"; font-size: " + Utf8ToWide(std::to_string(Size)) + u"px}</style>";
}

// Gives a table of blank cells; EmptyTable(1, 2) is one mtr with two empty mtd. A count of zero or
// less does not fail: without rows the mtable is simply empty.
WString EmptyTable(int Rows, int Cells) {
  WString s = u"<mtable>";
  for (int r = 0; r < Rows; ++r) {
    s += u"<mtr>";
    for (int c = 0; c < Cells; ++c) s += u"<mtd/>";
    s += u"</mtr>";
  }
  return s + u"</mtable>";
}

// The right-hand side of the quadratic formula, without "x =", so that it can stand alone among
// the roots and follow "x =" in the sample equations. It is a plain array, so one operand must be
// made a WString before it can be joined to a literal with "+".
const char16_t kQuadratic[] =
    u"<mfrac><mrow><mo>-</mo><mi>b</mi><mo>\u00B1</mo><msqrt><msup><mrow><mi>b</mi></mrow><mrow><mn>2</mn></mrow>"
    u"</msup><mo>-</mo><mn>4</mn><mi>a</mi><mi>c</mi></msqrt></mrow><mrow><mn>2</mn><mi>a</mi></mrow></mfrac>";

}  // namespace

// Every list: its style, then its rows of choice boxes.
std::vector<THtMathChoiceList> MathChoiceLists() {
  // The order in which the lists are added does not affect the lookup, which goes by ItemClass.
  std::vector<THtMathChoiceList> lists;
  // The three helpers make boxes 50 pixels high. This one lets a formula stick out of its box, wh
  // clips it, and wa clips it and also puts attributes on the math element.
  auto w = [](int32_t Width, const WString& T) { return Box(Width, 50, false, Wrap(T)); };
  auto wh = [](int32_t Width, const WString& T) { return Box(Width, 50, true, Wrap(T)); };
  // Attributes given here go on the math element itself, so a font size among them overrides the
  // one in the list's style element for that single box. Empty Attrs give "<math >", which is
  // still a valid tag.
  auto wa = [](int32_t Width, const WString& Attrs, const WString& T) {
    return Box(Width, 50, true, u"<math " + Attrs + u">" + T + u"</math>");
  };

  // Fractions.
  lists.push_back({"THtMathContextFrac", StyleAt(0),
                   {{w(50, u"<mfrac><mrow/><mrow/></mfrac>"), w(50, u"<mfrac bevelled=\"true\"><mrow/><mrow/></mfrac>"),
                     w(50, u"<mrow/><mo>/</mo><mrow/>")},
                    {w(50, u"<mfrac><mi>dy</mi><mi>dx</mi></mfrac>"),
                     w(50, u"<mfrac><mi>&Delta;y</mi><mi>&Delta;x</mi></mfrac>"),
                     w(50, u"<mfrac><mi>&delta;y</mi><mi>&delta;x</mi></mfrac>")}}});
  // Scripts.
  lists.push_back(
      {"THtMathContextIndex", StyleAt(20),
       {{w(50, u"<msup><mrow/><mrow/></msup>"), w(50, u"<msub><mrow/><mrow/></msub>"),
         w(50, u"<msubsup><mrow/><mrow/><mrow/></msubsup>"),
         w(50, u"<mmultiscripts><mrow/><mprescripts/><mrow/><mrow/></mmultiscripts>")},
        {w(50, u"<msub><mi>x</mi><mrow><msup><mi>y</mi><mn>2</mn></msup></mrow></msub>"),
         w(50, u"<msup><mi>e</mi><mrow><mo>-</mo><mi>i</mi><mi>&#x3c9;</mi><mi>t</mi></mrow></msup>"),
         w(50, u"<msup><mrow><mi>x</mi></mrow><mrow><mn>2</mn></mrow></msup>"),
         w(50, u"<mmultiscripts><mrow><mi>Y</mi></mrow><mprescripts/><mrow><mn>1</mn></mrow><mrow><mi>n</mi></mrow>"
               u"</mmultiscripts>")}}});
  // Roots.
  lists.push_back(
      {"THtMathContextRoot", StyleAt(20),
       {{w(50, u"<msqrt><mrow/></msqrt>"), w(50, u"<mroot><mrow/><mrow/></mroot>"),
         w(50, u"<mroot><mrow/><mn>2</mn></mroot>"), w(50, u"<mroot><mrow/><mn>3</mn></mroot>")},
        {Box(115, 50, false, u"<math style=\"font-size: 14px\">" + WString(kQuadratic) + u"</math>"),
         Box(115, 50, false,
             u"<math><msqrt><msup><mrow><mi>a</mi></mrow><mrow><mn>2</mn></mrow></msup><mo>+</mo><msup><mrow><mi>b</mi>"
             u"</mrow><mrow><mn>2</mn></mrow></msup></msqrt></math>")}}});
  // Integrals.
  {
    THtMathChoiceList l{"THtMathContextIntegral", StyleAt(18), {}};
    // Each sign fills one row with three forms: bare, with limits beside the sign, and with limits
    // below and above it. Six signs give six rows, and adding a sign to this list adds a whole
    // row.
    for (const char16_t* op : {u"&int;", u"&Int;", u"&iiint;", u"&conint;", u"&Conint;", u"&Cconint;"}) {
      const WString o = op;
      // stretchy="false" keeps the sign from growing with the expression next to it. The last
      // empty mrow in each form is the place for the integrand.
      l.Rows.push_back({Box(60, 50, false, Wrap(u"<mo stretchy=\"false\">" + o + u"</mo><mrow/>")),
                        Box(60, 50, false,
                            Wrap(u"<msubsup><mo stretchy=\"false\">" + o + u"</mo><mrow/><mrow/></msubsup><mrow/>")),
                        Box(60, 50, false,
                            Wrap(u"<mrow><munderover><mo stretchy=\"false\">" + o +
                                 u"</mo><mrow/><mrow/></munderover><mrow/></mrow>"))});
    }
    // A closing row of differentials, to be put in after the integrand.
    l.Rows.push_back({Box(60, 50, false, Wrap(u"<mi>d</mi><mi>y</mi>")), Box(60, 50, false, Wrap(u"<mi>d</mi><mi>y</mi>")),
                      Box(60, 50, false, Wrap(u"<mi>d</mi><mi>&theta;</mi>"))});
    lists.push_back(std::move(l));
  }
  // Sums and products.
  {
    THtMathChoiceList l{"THtMathContextSum", StyleAt(20), {}};
    // Each operator gives a row of five boxes: bare, both limits below and above, both limits as
    // scripts, lower limit below, and lower limit as a script. The seven operators make 35 boxes
    // before the row of finished formulas.
    for (const char16_t* op :
         {u"&Sum;", u"&prod;", u"&coprod;", u"&bigcup;", u"&bigcap;", u"&bigvee;", u"&bigwedge;"}) {
      // op is a raw pointer, so the first literal is made a WString to turn the "+" into string
      // joining.
      const WString o = WString(u"<mo stretchy=\"false\">") + op + u"</mo>";
      // munderover and msubsup take exactly three children. Where only the lower limit is wanted,
      // none fills the third position, so no place for an upper limit is offered.
      l.Rows.push_back({wa(60, u"", o + u"<mrow/>"), wa(60, u"", u"<munderover>" + o + u"<mrow/><mrow/></munderover><mrow/>"),
                        wa(60, u"", u"<msubsup>" + o + u"<mrow/><mrow/></msubsup><mrow/>"),
                        wa(60, u"", u"<munderover>" + o + u"<mrow/><none/></munderover><mrow/>"),
                        wa(60, u"", u"<msubsup>" + o + u"<mrow/><none/></msubsup><mrow/>")});
    }
    // Finished formulas. The first one writes a binomial coefficient as a fraction with
    // linethickness="0pt", which stacks n over k without a bar. The double sum has two lines of
    // conditions under its sign, so it gets a wider box of 136 and a smaller font.
    l.Rows.push_back(
        {wa(60, u"",
            u"<mrow><msub><mo stretchy=\"false\">&Sum;</mo><mrow><mi>k</mi></mrow></msub><mrow><mfenced separators=\"|\">"
            u"<mrow><mfrac linethickness=\"0pt\"><mrow><mi>n</mi></mrow><mrow><mi>k</mi></mrow></mfrac></mrow></mfenced>"
            u"</mrow></mrow>"),
         wa(60, u"",
            u"<mrow><munderover><mo stretchy=\"false\">&Sum;</mo><mrow><mi>i</mi><mo>=</mo><mn>0</mn></mrow><mrow><mi>n</mi>"
            u"</mrow></munderover><mrow/></mrow>"),
         wa(136, u"style=\"font-size: 14px; max-height: 30px \"",
            u"<mrow><munderover><mo stretchy=\"false\">&Sum;</mo><mrow><mtable><mtr><mtd><mrow><mn>0</mn><mo>&le;</mo>"
            u"<mi>&nbsp;</mi><mi>i</mi><mi>&nbsp;</mi><mo>&le;</mo><mi>&nbsp;</mi><mi>m</mi></mrow></mtd></mtr><mtr><mtd>"
            u"<mrow><mn>0</mn><mo>&lt;</mo><mi>j</mi><mo>&lt;</mo><mi>n</mi><mi>&nbsp;</mi></mrow></mtd></mtr></mtable>"
            u"</mrow><none/></munderover><mrow><mi>P</mi><mfenced separators=\"|\"><mrow><mi>i</mi><mo>,</mo><mi>j</mi>"
            u"</mrow></mfenced></mrow></mrow>"),
         wa(60, u"style=\"font-size: 16px\"",
            u"<mrow><munderover><mo stretchy=\"false\">&prod;</mo><mrow><mi>k</mi><mo>=</mo><mn>1</mn></mrow><mrow><mi>n</mi>"
            u"</mrow></munderover><mrow><msub><mrow><mi>A</mi></mrow><mrow><mi>k</mi></mrow></msub></mrow></row>")});
    lists.push_back(std::move(l));
  }
  // Fences.
  {
    // Attrs follows "<mfenced" directly and must begin with a space unless it is empty. With empty
    // Attrs, MathML's default fences apply, which are round parentheses.
    auto f = [&](const WString& Attrs) { return wh(50, u"<mfenced" + Attrs + u"><mrow/></mfenced>"); };
    // The closing fence comes first in the arguments and the opening one second, so fs("[", "]")
    // shows a "]" on the left and a "[" on the right.
    auto fs = [&](const char16_t* Close, const char16_t* Open) {
      return f(WString(u" close=\"") + Close + u"\" open=\"" + Open + u"\" separators=\"|\"");
    };
    // The last row relies on that argument order for its unusual pairs: two opening brackets, two
    // closing brackets, then the reversed pair.
    lists.push_back({"THtMathContextFenced", StyleAt(20),
                     {{f(u""), f(u" open=\"[\" close=\"]\""), f(u" open=\"{\" close=\"}\""), fs(u"&#9002;", u"&#9001;")},
                      {fs(u"&#8971;", u"&#8970;"), fs(u"&#8969;", u"&#8968;"), fs(u"|", u"|"), fs(u"&#8214;", u"&#8214;")},
                      {fs(u"[", u"["), fs(u"]", u"]"), fs(u"[", u"]"), fs(u"&#10215;", u"&#10214;")}}});
  }
  // Functions.
  {
    THtMathChoiceList l{"THtMathContextFunc", StyleAt(12), {}};
    // U+2061 is the invisible function application operator. It tells the renderer that the name
    // applies to what follows, without showing a sign. The normal variant sets the name upright,
    // since a single-letter mi would be italic by default.
    auto fn = [&](const WString& F) {
      return w(50, u"<mi mathvariant=\"normal\">" + F + u"</mi><mo>\u2061</mo><mrow/>");
    };
    // Writes the inverse as a superscript -1 on the name, so inv("sin") reads as sin to the power
    // -1 rather than arcsin. The operator and the argument stay outside the msup, so the exponent
    // belongs to the name alone.
    auto inv = [&](const WString& F) {
      return w(50, u"<mrow><msup><mi mathvariant=\"normal\">" + F +
                       u"</mi><mrow><mo>-</mo><mn>1</mn></mrow></msup></mrow><mo>\u2061</mo><mrow/>");
    };
    // The trigonometric names are used twice, plain and inverse, so a change here shows in both
    // places. The hyperbolic names below feed only the plain rows.
    const char16_t* groups[][3] = {{u"sin", u"cos", u"tan"}, {u"csc", u"sec", u"cot"}};
    const char16_t* hyper[][3] = {{u"sinh", u"cosh", u"tanh"}, {u"csch", u"sech", u"coth"}};
    for (auto& g : groups) l.Rows.push_back({fn(g[0]), fn(g[1]), fn(g[2])});
    for (auto& g : groups) l.Rows.push_back({inv(g[0]), inv(g[1]), inv(g[2])});
    for (auto& g : hyper) l.Rows.push_back({fn(g[0]), fn(g[1]), fn(g[2])});
    // Only the first three hyperbolic functions get an inverse. The list thus has seven rows of
    // three: two plain, two inverse, two hyperbolic and this one.
    l.Rows.push_back({inv(u"sinh"), inv(u"cosh"), inv(u"tanh")});
    lists.push_back(std::move(l));
  }
  // Accents and enclosures.
  {
    THtMathChoiceList l{"THtMathContextDiacritic",
                        u"<style>math {position: absolute; top: 50%; left: 50%; transform: translate(-50%, -50%); "
                        u"font-size: 20px;}</style>",
                        {}};
    // The empty mrow is the base and A the mark above it. accent="true" makes the renderer set the
    // mark close to the base and at full size instead of as a smaller script.
    auto acc = [&](const WString& A) { return wh(50, u"<mover accent=\"true\"><mrow/><mo>" + A + u"</mo></mover>"); };
    // The menclose has no child, so the box shows just the lines of the notation and the content
    // is left to be entered.
    auto enc = [&](const WString& N) { return wh(50, u"<menclose notation=\"" + N + u"\"/>"); };
    l.Rows.push_back({acc(u"&DiacriticalDot;"), acc(u"&#xa8;"), acc(u"&#x20DB;"), acc(u"^"), acc(u"&caron;")});
    l.Rows.push_back({acc(u"&#180;"), acc(u"`"), acc(u"&Breve;"), acc(u"~"), acc(u"-")});
    // The overline is followed by braces above and below. The last two boxes nest a braced
    // expression in a second mover or munder, whose empty mrow is the place for a label beyond the
    // brace.
    l.Rows.push_back({wh(50, u"<mover accent=\"true\"><mrow/><mo>&#831;</mo></mover>"),
                      wh(50, u"<mover accent=\"false\"><mrow/><mo>&OverBrace;</mo></mover>"),
                      wh(50, u"<munder accentunder=\"false\"><mrow/><mo>&UnderBrace;</mo></munder>"),
                      wh(50, u"<mover><mrow><mover accent=\"false\"><mrow/><mo>&OverBrace;</mo></mover></mrow><mrow/></mover>"),
                      wh(50, u"<munder><mrow><munder accentunder=\"false\"><mrow/><mo>&UnderBrace;</mo></munder></mrow><mrow/>"
                             u"</munder>")});
    l.Rows.push_back({acc(u"&larr;"), acc(u"&rarr;"), acc(u"&#8417;"), acc(u"&#8400;"), acc(u"&#8401;")});
    l.Rows.push_back({enc(u"box"), enc(u"roundedbox"), enc(u"circle"), enc(u"phasorangle"), enc(u"actuarial")});
    l.Rows.push_back({enc(u"left"), enc(u"right"), enc(u"top"), enc(u"bottom"), enc(u"updiagonalstrike")});
    // Two filled-in examples, with boxes of 183 and 115 to hold their longer formulas; like the
    // rest of this list they are clipped at the edge.
    l.Rows.push_back(
        {wh(183, u"<menclose notation=\"box\"><msup><mrow><mi>a</mi></mrow><mrow><mn>2</mn></mrow></msup><mo>=</mo><msup>"
                 u"<mrow><mi>b</mi></mrow><mrow><mn>2</mn></mrow></msup><mo>+</mo><msup><mrow><mi>c</mi></mrow><mrow><mn>2</mn>"
                 u"</mrow></msup></menclose>"),
         wh(115, u"<mover accent=\"false\"><mrow><mi>x</mi><mo>&CirclePlus;</mo><mi>y</mi></mrow><mo>&#175;</mo></mover>")});
    lists.push_back(std::move(l));
  }
  // Limits and logarithms.
  {
    auto lim = [&](int32_t Width, const WString& T) { return w(Width, T); };
    // Puts an empty mrow below the name for the condition, such as the variable and the value it
    // tends to. The last empty mrow takes the expression itself.
    auto under = [](const WString& F) {
      return u"<mrow><munder><mrow><mi mathvariant=\"normal\">" + F + u"</mi></mrow><mrow/></munder></mrow><mo>?</mo><mrow/>";
    };
    // The boxes with places to fill in are 80 wide, and the two worked examples in the last row
    // need 128. None of them is clipped.
    lists.push_back(
        {"THtMathContextLim", StyleAt(16),
         {{lim(80, u"<mrow><msub><mrow><mi mathvariant=\"normal\">log</mi></mrow><mrow/></msub></mrow><mo>?</mo><mrow/>"),
           lim(80, u"<mrow><mi mathvariant=\"normal\">log</mi></mrow><mo>?</mo><mrow/>"), lim(80, under(u"lim"))},
          {lim(80, under(u"min")), lim(80, under(u"max")),
           lim(80, u"<mrow><mi mathvariant=\"normal\">ln</mi></mrow><mo>?</mo><mrow/>")},
          {lim(128,
               u"<mrow><mrow><munder><mrow><mi mathvariant=\"normal\">lim</mi></mrow><mrow><mi>n</mi><mo>&rarr;</mo>"
               u"<mi>&infin;</mi></mrow></munder></mrow><mo>?</mo><mrow><msup><mrow><mfenced separators=\"|\"><mrow><mn>1</mn>"
               u"<mo>+</mo><mfrac><mrow><mn>1</mn></mrow><mrow><mi>n</mi></mrow></mfrac></mrow></mfenced></mrow><mrow><mi>n</mi>"
               u"</mrow></msup></mrow></mrow>"),
           lim(128,
               u"<mrow><mrow><munder><mrow><mi mathvariant=\"normal\">max</mi></mrow><mrow><mn>0</mn><mo>&le;</mo><mi>x</mi>"
               u"<mo>&le;</mo><mn>1</mn></mrow></munder></mrow><mo>?</mo><mrow><mi>x</mi><msup><mrow><mi>e</mi></mrow><mrow>"
               u"<mo>-</mo><msup><mrow><mi>x</mi></mrow><mrow><mn>2</mn></mrow></msup></mrow></msup></mrow></mrow>")}}});
  }
  // Matrices.
  {
    // Boxes here are 60 high instead of 50, to give room for tables of three rows, and they are
    // not clipped.
    auto m = [](int32_t Width, const WString& T) { return Box(Width, 60, false, Wrap(T)); };
    // separators="|" replaces the default comma. With a single mrow inside there is nothing to
    // separate, so no bar is shown. Attrs must begin with a space unless empty, and empty Attrs
    // give round parentheses.
    auto fenced = [](const WString& Attrs, const WString& Table) {
      return u"<mfenced" + Attrs + u" separators=\"|\"><mrow>" + Table + u"</mrow></mfenced>";
    };
    // A 3 by 3 pattern for a matrix of any size: the four corner cells are empty for the outer
    // entries, horizontal dots stand in the top and bottom rows, vertical dots at the sides and
    // diagonal dots in the centre.
    const WString dots =
        u"<mtable><mtr><mtd/><mtd><mo>&ctdot;</mo></mtd><mtd/></mtr><mtr><mtd><mo>&vellip;</mo></mtd><mtd><mo>&dtdot;</mo>"
        u"</mtd><mtd><mo>&vellip;</mo></mtd></mtr><mtr><mtd/><mtd><mo>&ctdot;</mo></mtd><mtd/></mtr></mtable>";
    const WString e22 = EmptyTable(2, 2);
    // The rows run from blank tables through single dots and identity matrices to fenced tables.
    // The identity matrices come in pairs, one with zeros written out and one with blank cells off
    // the diagonal. The pattern with dots needs the wider boxes of 152.
    lists.push_back(
        {"THtMathContextMatrix", StyleAt(13),
         {{m(68, EmptyTable(1, 2)), m(68, EmptyTable(2, 1)), m(68, EmptyTable(1, 3)), m(68, EmptyTable(3, 1))},
          {m(68, e22), m(68, EmptyTable(2, 3)), m(68, EmptyTable(3, 2)), m(68, EmptyTable(3, 3))},
          {m(68, u"<mo>&ctdot;</mo>"), m(68, u"<mo>\u2026</mo>"), m(68, u"<mo>&vellip;</mo>"), m(68, u"<mo>&dtdot;</mo>")},
          {m(68, u"<mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>0</mn></mtd></mtr><mtr><mtd><mn>0</mn></mtd><mtd><mn>1</mn>"
                 u"</mtd></mtr></mtable>"),
           m(68, u"<mtable><mtr><mtd><mn>1</mn></mtd><mtd/></mtr><mtr><mtd/><mtd><mn>1</mn></mtd></mtr></mtable>"),
           m(68, u"<mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>0</mn></mtd><mtd><mn>0</mn></mtd></mtr><mtr><mtd><mn>0</mn>"
                 u"</mtd><mtd><mn>1</mn></mtd><mtd><mn>0</mn></mtd></mtr><mtr><mtd><mn>0</mn></mtd><mtd><mn>0</mn></mtd><mtd>"
                 u"<mn>1</mn></mtd></mtr></mtable>"),
           m(68, u"<mtable><mtr><mtd><mn>1</mn></mtd><mtd/><mtd/></mtr><mtr><mtd/><mtd><mn>1</mn></mtd><mtd/></mtr><mtr>"
                 u"<mtd/><mtd/><mtd><mn>1</mn></mtd></mtr></mtable>")},
          {m(68, fenced(u"", e22)), m(68, fenced(u" close=\"]\" open=\"[\"", e22)),
           m(68, fenced(u" close=\"|\" open=\"|\"", e22)), m(68, fenced(u" close=\"&#8214;\" open=\"&#8214;\"", e22))},
          {m(152, fenced(u"", dots)), m(152, fenced(u" close=\"]\" open=\"[\"", dots))}}});
  }
  // Symbols: plain text in boxes without a math element.
  {
    // The rule is on div rather than math, because the symbols stand directly in their boxes. The
    // inner braces of the last member create one empty row; without it the access to Rows[0] below
    // would be out of range.
    THtMathChoiceList l{"THtMathContextChar",
                        u"<style>div {font-size: 18px; font-family: 'Cambria'; margin: 2px 3px !important;}</style>",
                        {{}}};
    static constexpr const char16_t* kSymbols[] = {
        u"&#177", u"&infin;", u"=", u"&ne;", u"~", u"&#215;", u"&#247;", u"!", u"&prop;", u"&lt;", u"&ll;", u"&gt;",
        u"&le;", u"&ge;", u"&MinusPlus;", u"&cong;", u"&ap;", u"&bnequiv;", u"&ForAll;", u"&comp;", u"&npart;",
        u"&radic;", u"&#8731;", u"&#8732;", u"&cup;", u"&cap;", u"&empty;", u"%", u"\u00B0", u"&#8457;", u"&#8451;",
        u"&#8710;", u"&Del;", u"&exist;", u"&Element;", u"&ni;", u"&larr;", u"&ShortUpArrow;", u"&rarr;", u"&darr;",
        u"&harr;", u"&there4;", u"+", u"-", u"\u00AC", u"&#945;", u"&#946;", u"&#947;", u"&#948;", u"&#949;",
        u"&#952;", u"&#977;", u"&#956;", u"&#960;", u"&#961;", u"&#963;", u"&#964;", u"&#966;", u"&#969;", u"*",
        u"&#8729", u"&vellip;", u"&ctdot;", u"&utdot;", u"&dtdot;", u"&alefsym;", u"&beth;", u"&#8718;"};
    // No Wrap here: THtMathContextChar reads the plain text of the box, by which time the HTML
    // parser has turned a reference such as "&le;" into its character. All symbols share one row,
    // so no "<br>" comes between them and the line breaks are left to the layout.
    for (const char16_t* s : kSymbols) l.Rows[0].push_back(Box(20, 20, false, s));
    lists.push_back(std::move(l));
  }
  // The HTML editor's sample equations.
  {
    // A box of 250 in a drop-down of width 300 leaves no room for a second one beside it, so the
    // samples can share one row and still stand one below the other.
    auto p = [](const WString& T) { return Box(250, 50, false, Wrap(T)); };
    // The first sample is an empty mrow, for starting a formula from nothing. The others are
    // complete equations, among them the binomial theorem, the quadratic formula and the area of a
    // circle.
    lists.push_back(
        {"THtEditContextEquation", StyleAt(13),
         {{p(u"<mrow/>"),
           p(u"<msup><mrow><mfenced separators=\"|\"><mrow><mi>x</mi><mo>+</mo><mi>a</mi></mrow></mfenced></mrow><mrow>"
             u"<mi>n</mi></mrow></msup><mo>=</mo><mrow><munderover><mo stretchy=\"true\">&Sum;</mo><mrow><mi>k</mi><mo>=</mo>"
             u"<mn>0</mn></mrow><mrow><mi>n</mi></mrow></munderover><mrow><mfenced><mrow><mfrac linethickness=\"0pt\"><mrow>"
             u"<mi>n</mi></mrow><mrow><mi>k</mi></mrow></mfrac></mrow></mfenced><msup><mrow><mi>x</mi></mrow><mrow><mi>k</mi>"
             u"</mrow></msup><msup><mrow><mi>a</mi></mrow><mrow><mi>n</mi><mo>-</mo><mi>k</mi></mrow></msup></mrow></mrow>"),
           p(u"<mi>x</mi><mo>=</mo>" + WString(kQuadratic)),
           p(u"<mi>A</mi><mo>=</mo><mi>&#960;</mi><msup><mrow><mi>r</mi></mrow><mrow><mn>2</mn></mrow></msup>"),
           p(u"<msup><mrow><mfenced separators=\"|\"><mrow><mn>1</mn><mo>+</mo><mi>x</mi></mrow></mfenced></mrow><mrow>"
             u"<mi>n</mi></mrow></msup><mo>=</mo><mn>1</mn><mo>+</mo><mfrac><mrow><mi>n</mi><mi>x</mi></mrow><mrow><mn>1</mn>"
             u"<mo>!</mo></mrow></mfrac><mo>+</mo><mfrac><mrow><mi>n</mi><mfenced separators=\"|\"><mrow><mi>n</mi><mo>-</mo>"
             u"<mn>1</mn></mrow></mfenced><msup><mrow><mi>x</mi></mrow><mrow><mn>2</mn></mrow></msup></mrow><mrow><mn>2</mn>"
             u"<mo>!</mo></mrow></mfrac><mo>+</mo><mo>\u2026</mo>")}}});
  }
  return lists;
}

// Builds all the lists and returns the first whose name matches. The cost is paid each time a
// drop-down asks for its HTML.
WString MathChoiceListHTML(std::string_view ItemClass) {
  for (const THtMathChoiceList& l : MathChoiceLists()) {
    // One side is a string_view, so this compares the characters and not the pointers.
    if (ItemClass != l.ItemClass) continue;
    WString html = l.Style;
    for (size_t r = 0; r < l.Rows.size(); ++r) {
      // Breaks go between rows and not after the last one: three rows get two breaks.
      if (r > 0) html += u"<br>";
      for (const WString& box : l.Rows[r]) html += box;
    }
    return html;
  }
  return {};
}

}  // namespace ht
