#include "platform/gfx/math/Math3D.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint32_t Channel(float v)
{
    if (!(v > 0.0f)) return 0;  // NaN too
    return std::uint32_t(std::lround(std::min(v, 1.0f) * 255.0f));
}

}  // namespace

std::uint32_t COLORVALUE::ToARGB() const
{
    return (Channel(a) << 24) | (Channel(r) << 16) | (Channel(g) << 8) | Channel(b);
}

COLORVALUE* ColorLerp(COLORVALUE* out, const COLORVALUE* c1, const COLORVALUE* c2, float s)
{
    *out = *c1 + (*c2 - *c1) * s;
    return out;
}

COLORVALUE* ColorModulate(COLORVALUE* out, const COLORVALUE* c1, const COLORVALUE* c2)
{
    *out = COLORVALUE(c1->r * c2->r, c1->g * c2->g, c1->b * c2->b, c1->a * c2->a);
    return out;
}
