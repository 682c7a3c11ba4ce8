// Folds single spaces between words into the blocks of the words before
// them, or keeps a block for each, while the object lives: for tests that
// address a text's blocks one by one.
#pragma once

#include "render/htmldraw_text.h"

namespace ht {

class TSpaceFolding {
 public:
  explicit TSpaceFolding(bool On) : old_(FoldsSingleSpaces()) { SetFoldsSingleSpaces(On); }
  ~TSpaceFolding() { SetFoldsSingleSpaces(old_); }
  TSpaceFolding(const TSpaceFolding&) = delete;
  TSpaceFolding& operator=(const TSpaceFolding&) = delete;

 private:
  bool old_;
};

// Joins the words a single space folds between into one block while the
// object lives, or keeps a block per word.
class TWordJoining {
 public:
  explicit TWordJoining(bool On) : old_(JoinsWords()) { SetJoinsWords(On); }
  ~TWordJoining() { SetJoinsWords(old_); }
  TWordJoining(const TWordJoining&) = delete;
  TWordJoining& operator=(const TWordJoining&) = delete;

 private:
  bool old_;
};

}  // namespace ht
