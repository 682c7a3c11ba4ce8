// Box blur of 32-bit pixel buffers and two small record helpers of shadow
// painting. The blur runs the same box filter twice (close to a Gaussian),
// with running sums, so its cost grows with the number of pixels and not with
// the radius. Back-ends blur what they have already painted with it.
#pragma once

#include <cstdint>

#include "canvas/htcanvas_contract.h"

namespace ht {

// Radii above this are reduced to it: a hostile blur radius costs no more
// than this one (and both passes keep giving identical bytes).
constexpr int32_t kMaxBoxBlurRadius = 4096;

// Blurs Rect (Right and Bottom exclusive) of a buffer of Height rows of Stride
// bytes, 4 bytes per pixel, in place: two box passes. The four bytes of a
// pixel are four independent channels. Rect is clipped to the buffer; the
// radius is reduced so that the window fits the clipped rectangle, and a
// radius below 1 changes nothing. Uses the vectorised pass when the
// processor has SSE4.2; both give the same bytes.
void BoxBlur(uint8_t* bits, int32_t width, int32_t height, int32_t stride, const TRect& rect, int32_t radius);

// One horizontal and one vertical box step, plain or vectorised.
void BoxBlurPass(uint8_t* bits, int32_t width, int32_t height, int32_t stride, const TRect& rect,
                 int32_t radius);
void BoxBlurPassPlain(uint8_t* bits, int32_t width, int32_t height, int32_t stride, const TRect& rect,
                      int32_t radius);
// False (nothing done) where the processor lacks SSE4.2.
bool BoxBlurPassVector(uint8_t* bits, int32_t width, int32_t height, int32_t stride, const TRect& rect,
                       int32_t radius);

// Bounds of the shadow parameters that documents control. The shadow painter
// draws a larger blur, corner radius or offset as these, so a hostile
// "box-shadow" costs no more than the largest allowed one.
constexpr float kMaxShadowBlur = 100.0f;
constexpr float kMaxShadowRadius = 500.0f;
constexpr float kMaxShadowOffset = 500.0f;
// A small shadow gets a bitmap of its own only up to this side; a longer,
// thin box takes the large way, whose cost does not grow with the box.
constexpr int32_t kMaxSmallShadowSide = 2048;

// (X, Y, X + W, Y + H).
constexpr TRectF RectFBounds(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }

// Params with the box, kind, colour, corner radius, offsets and blur taken
// from the arguments, Flag1 as Alpha and Flag2 as Inset; BackgroundColor and
// OpaqueBackground keep the values of Params.
THtShadowParams MakeShadowParams(const THtShadowParams& params, const TRectF& rect, uint8_t kind, uint32_t color,
                                 float radius, float offsetX, float offsetY, float blur, uint8_t flag1,
                                 uint8_t flag2);

}  // namespace ht
