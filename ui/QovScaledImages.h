// Images for a DPI: a bitmap strip of equal images, drawn for 96 DPI on a mask colour, made into an
// image list at the size for another DPI. At 96 DPI the list is the bitmap's own with its mask;
// at any other it is smoothed from it, 32-bit with the mask colour made transparent.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "winlayer/gdi.h"

// The strip of bitmap bitmapId of module, images cx wide at 96 DPI, for dpi. FALSE, and images
// left as they were, when the bitmap cannot be loaded or the list not made.
BOOL QovLoadScaledImageStrip(CQovImageList& images, HINSTANCE module, UINT bitmapId, int cx, COLORREF mask, UINT dpi);
// The smoothed list of a strip bitmap (32-bit with alpha, whatever the DPI); the same failures.
BOOL QovMakeScaledImageStrip(CQovImageList& images, HBITMAP strip, int cx, COLORREF mask, UINT dpi);

// Pixels 0xAARRGGBB (straight alpha, rows top first) of w x h scaled to dw x dh: each new pixel is
// the average of what it covers of the old ones, weighted by their alpha, so a colour next to a
// transparent pixel keeps its colour and only fades.
std::vector<uint32_t> QovScalePixels(const std::vector<uint32_t>& pixels, int w, int h, int dw, int dh);
