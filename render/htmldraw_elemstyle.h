// The computed style of a rendered element: the CSS engine's style plus what
// needs the document behind the element (custom properties, installed fonts,
// the canvas's brushes).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "css/htmlcss_rules.h"
#include "css/htmlcss_style.h"

namespace ht {

class THtBrush;
class THtFont;
class TElement;
class TAbstractAnimation;

// The custom properties of one element: its own declarations over those it
// inherits, by name as written ("--x"), their var() references resolved.
// A value is shared by every element that inherits it unchanged.
struct TCustomProperties {
  std::vector<std::pair<WString, std::shared_ptr<const TCSSTokens>>> Items;  // sorted by name
  // The value of Name; null when the element has no such property.
  const TCSSTokens* Find(WStringView Name) const;
};

// What substituting var() references may cost the elements of one restyle
// pass, and the custom properties resolved in it: an element whose own
// custom property declarations equal an earlier one's, over the same
// inherited properties, takes the earlier result instead of making its own.
class TVariableBudget {
 public:
  // Tokens the substitutions of one element, and of all elements of a
  // pass, make at most (one value makes at most 4096); past them a value
  // that refers to a custom property is invalid.
  static constexpr size_t kMaxElementTokens = 16384;
  static constexpr size_t kMaxPassTokens = size_t(1) << 19;

  // Spans one restyle pass: nothing spent at its start, nothing shared
  // kept after its end (the declarations compared may go with the pass).
  class TPass {
   public:
    explicit TPass(TVariableBudget& Budget) : budget_(Budget) {
      budget_.StartPass();
      ++budget_.Passes;
    }
    ~TPass() {
      if (--budget_.Passes == 0) budget_.EndPass();
    }
    TPass(const TPass&) = delete;
    TPass& operator=(const TPass&) = delete;

   private:
    TVariableBudget& budget_;
  };

  // Tokens substituted in the current (or last) pass.
  size_t Spent = 0;

  // An element's own custom property declarations: name and tokens, the
  // one of highest priority per name.
  using TOwn = std::vector<std::pair<WStringView, const TCSSTokens*>>;
  using TInherited = std::shared_ptr<const TCustomProperties>;
  // The properties resolved earlier from declarations equal to Own over
  // Inherited; null when there is no such result.
  const std::shared_ptr<const TCustomProperties>* FindShared(const TInherited& Inherited, const TOwn& Own) const;
  // Kept for the pass; Inherited is held so that its address names it.
  void AddShared(TInherited Inherited, TOwn Own, std::shared_ptr<const TCustomProperties> Result);

  // A declaration with its var() references substituted from one set of
  // custom properties: the rule of its expanded members, shared by every
  // element of the pass that substitutes the same declaration from the same
  // properties (a page whose sheet writes its colours as variables would
  // otherwise keep a copy of each such declaration for each element). Null
  // Section: the substituted value is not valid.
  struct TSubstituted {
    std::shared_ptr<const TCustomProperties> Properties;  // held so that its address names it
    std::shared_ptr<TCSSSection> Section;
  };
  // The substitution of Declaration from Properties made earlier in the
  // running pass; null outside a pass or when there is none.
  const TSubstituted* FindSubstituted(const TCSSValue* Declaration, const TCustomProperties* Properties) const;
  // Kept until the pass ends; does nothing outside a pass.
  void AddSubstituted(const TCSSValue* Declaration, TSubstituted Result);

 private:
  struct TShared {
    TInherited Inherited;
    TOwn Own;
    std::shared_ptr<const TCustomProperties> Result;
  };
  void StartPass() {
    Spent = 0;
    Shared.clear();
  }
  void EndPass() {
    Shared.clear();
    Substituted.clear();
  }
  static size_t HashOf(const TCustomProperties* Inherited, const TOwn& Own);
  std::unordered_multimap<size_t, TShared> Shared;
  struct TSubstitutedKeyHash {
    size_t operator()(const std::pair<const TCSSValue*, const TCustomProperties*>& K) const {
      return std::hash<const void*>()(K.first) * 31 + std::hash<const void*>()(K.second);
    }
  };
  std::unordered_map<std::pair<const TCSSValue*, const TCustomProperties*>, TSubstituted, TSubstitutedKeyHash>
      Substituted;
  int Passes = 0;  // passes running (a pass may start inside another)
};

class TElementStyle : public TBaseElementStyle {
 public:
  static const TBaseElementStyleClass& ClassInfo();
  const TBaseElementStyleClass& ClassType() const override { return ClassInfo(); }

  // Substitutes the document-wide custom property named by the var() at the
  // cursor. A missing property falls back to what follows its name; a
  // reference that comes back to a property being substituted, or a chain
  // deeper than kMaxVariableDepth, leaves the cursor at the end, so the
  // declaration counts as invalid and the property keeps its inherited or
  // initial value.
  void ResolveVariable(TCSSTokenSequence& Cursor) override;
  // The first installed family of the nearest font-family list (generic
  // names mapped by the document's canvas); the list's last entry when none
  // is installed; the element's default family without a list.
  void GetFontFamily(std::string& Text) override;
  // Custom properties are shared when they are the same object, and so
  // are the declarations substituted from them (see
  // TVariableBudget::TSubstituted): a style that substituted variables may
  // be shared as well.
  bool IsShareable() const override;
  bool HoldsSameValuesAs(const TBaseElementStyle& Other) const override;
  void CopyValuesFrom(const TBaseElementStyle& Other) override;
  // The font of the computed style from the document's font collection:
  // the font size in px times the style's and the document's zoom, the
  // family of GetFontFamily, the style bits without underline and
  // strike-out; scaled to the element's pixel scale. Null without a
  // document or font collection.
  THtFont* GetFont();
  // Colour with its alpha scaled by Opacity (rounded, clamped to 0..255).
  static uint32_t ApplyOpacity(uint32_t Colour, float Opacity);
  // A solid brush of the document's canvas in ApplyOpacity's colour; owned
  // by the canvas. Null when the element has no document canvas.
  THtBrush* GetOpacityBrush(uint32_t Colour, float Opacity);

  static constexpr int kMaxVariableDepth = 32;

  // ---- Custom properties (htmldraw_variables.cpp) ----
  // Resolves the element's custom properties from Customs (its own
  // custom property declarations in cascade order, or null for none) over
  // Parent's, then replaces each declaration of Weights that refers to
  // one by a copy with the references substituted (a shorthand by its
  // members). A declaration whose reference resolves to nothing drops out.
  // Budget, when given, bounds the tokens substituted (a value past it is
  // invalid) and shares custom properties resolved from equal inputs.
  void SubstituteVariables(TCSSWeightList& Weights, const TCSSWeightList* Customs, const TElementStyle* Parent,
                           TVariableBudget* Budget = nullptr);
  // Frees the copies of the restyle before the last; called once the
  // restyle no longer compares with the old values.
  void DropRetiredVariables() {
    if (Vars_) Vars_->RetiredSections.clear();
  }
  // The element's custom properties; null when it has none.
  std::shared_ptr<const TCustomProperties> CustomProperties;

  // ---- Transitions (htmldraw_transitions.cpp) ----
  // Starts the transitions a restyle calls for, from the value snapshot
  // (the values before the restyle) to the new values; always false. Does
  // nothing for a paged document, with transitions switched off, without
  // declared transitions or without a snapshot.
  virtual bool StartTransitions();
  // Delay of a transition that starts now: transition-delay when declared,
  // else the delay written in the transition shorthand, else 0.
  int32_t TransitionDelayOf(const TCSSTransition& Transition);

 private:
  void StartPropertyTransition(const TCSSPropRec& Prop, TCSSTransition& Given);
  void StartNumberTransition(const WString& Name, TCSSTransition& Given, const TCSSPropRec& Prop, float Old,
                             float New);
  void StartColorTransition(TCSSTransition& Given, const TCSSPropRec& Prop, uint32_t Old, uint32_t New);
  void StartTransformTransition(TCSSTransition& Given);
  // The transition Name runs on: Given when it is bound to Prop under that
  // name, else the list entry Name, else a copy of Given filed as Name.
  TCSSTransition& TransitionFor(const WString& Name, TCSSTransition& Given, const TCSSPropRec& Prop);

  TElement* OwnerElement() const;
  // What substituting var() references keeps; made when a style first
  // meets one (most styles never do, and do without its bytes).
  struct TVarState {
    // The fallback tokens of the last unresolved var(); the cursor
    // returned by ResolveVariable may run over them until the next call.
    TCSSTokens Fallback;
    // The substituted declarations, one rule each, and those of the
    // restyle before (the value snapshot may still point at them); shared
    // with the other elements that substituted the same declarations from
    // the same custom properties, and with the styles copied from this one.
    std::vector<std::shared_ptr<TCSSSection>> Sections, RetiredSections;
  };
  TVarState& Vars() {
    if (!Vars_) Vars_ = std::make_unique<TVarState>();
    return *Vars_;
  }
  std::unique_ptr<TVarState> Vars_;
};

// The transition Animation drives stops running; called when the animation
// is removed.
void HtEndTransitionOf(TAbstractAnimation& Animation);

// The CSS a style element contributes: false for a type other than
// "text/css" (ASCII case ignored; no type counts as CSS). The text is
// trimmed and a wrapping comment or CDATA marker pair dropped.
bool HtStyleElementCSS(WStringView Type, WStringView Text, WString& CSS);
// The same as a part of Text, without a copy.
bool HtStyleElementCSS(WStringView Type, WStringView Text, WStringView& CSS);

}  // namespace ht
