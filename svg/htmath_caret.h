// Shared steps of the formula caret and of formula editing: walking the
// element children of formula nodes (the text children of tokens are no
// caret positions), making new formula nodes, and setting token text.
#pragma once

#include <cstdint>
#include <memory>

#include "svg/htmathml.h"

namespace ht {

// N is a formula element (it has a tag), not a text or other markup node.
bool IsMathElementNode(const THtNode* N);
// Element children of E: first, last, count; siblings among elements.
TMathElement* MathFirstElement(const TMathElement* E);
TMathElement* MathLastElement(const TMathElement* E);
int32_t MathElementCount(const TMathElement* E);
TMathElement* MathNextElement(const TMathElement* E);
TMathElement* MathPreviousElement(const TMathElement* E);
// E's parent as a formula node (null at the root).
inline TMathElement* MathParent(const TMathElement* E) { return E ? TMathElement::From(E->Parent) : nullptr; }
// X is E or lies inside it.
bool MathInside(const TMathElement* X, const TMathElement* E);
// E is a row of the "mrow" kind: "mrow", "mtd", "menclose" or the document.
bool IsMathMrowKind(const TMathElement* E);

// A new formula node of the registry's class for Tag.
std::unique_ptr<THtXMLNode> NewMathElement(WStringView Tag);
// A new "mi" token holding Text.
std::unique_ptr<THtXMLNode> NewMathToken(const WString& Text);
// Replaces the text of a token by Text (one text child, none when empty).
void SetMathTokenText(TMathElement& Token, const WString& Text);
// Inserts Node into Parent before the child Before (null: at the end) and
// returns it as a formula node.
TMathElement* InsertMathNode(TMathElement& Parent, std::unique_ptr<THtXMLNode> Node, THtNode* Before);

}  // namespace ht
