#pragma once
// Where a back buffer lands in a window of another size: scaled as large as
// fits with its shape kept, centred, the rest left black. Full screen on the
// desktop shows the game's resolution this way without changing the
// desktop's video mode.
#include <algorithm>
#include <cstdint>

#include "platform/gfx/GfxTypes.h"

inline GfxRect GfxFitRect(uint32_t sourceWidth, uint32_t sourceHeight, int32_t width, int32_t height)
{
    GfxRect r;
    if (sourceWidth == 0 || sourceHeight == 0 || width <= 0 || height <= 0)
        return r;
    // Compare width * sourceHeight with height * sourceWidth in 64 bits.
    const uint64_t across = uint64_t(width) * sourceHeight, down = uint64_t(height) * sourceWidth;
    int32_t w = width, h = height;
    if (across > down)
        w = int32_t(down / sourceHeight);  // the window is wider: bars left and right
    else
        h = int32_t(across / sourceWidth);  // taller: bars above and below
    w = std::max(w, 1);
    h = std::max(h, 1);
    r.left = (width - w) / 2;
    r.top = (height - h) / 2;
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}
