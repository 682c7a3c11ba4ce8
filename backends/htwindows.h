// The Windows and DirectX headers of the back-ends, included through this one
// file: windows.h renames DrawText and DrawTextEx to their wide forms, which
// would rename the canvas operations of the same names; the macros are
// dropped here (the back-ends call the wide functions by their full names).
#pragma once

#include <windows.h>
#include <float.h>
#include <versionhelpers.h>
#include <d2d1_1.h>
#include <d3d11.h>
#include <dwrite.h>
#include <dxgi1_2.h>
#include <wincodec.h>

#undef DrawText
#undef DrawTextEx
