#include "sky/CloudSet.h"

#include <algorithm>
#include <cmath>

#include "sky/SkyText.h"

void CloudSet::Read(CPSkyText& text, float scaleBy, float turnBy)
{
    scale = scaleBy;
    angle = turnBy;
    MATRIX turn;
    MatrixRotationZ(&turn, turnBy);
    auto place = [&](const VECTOR3& v) {
        const VECTOR3 scaled = v * scaleBy;
        VECTOR3 out;
        Vec3TransformCoord(&out, &scaled, &turn);
        return out;
    };

    // A count larger than the lines left reads no further than the end.
    std::vector<VECTOR3> points;
    const int32_t pointCount = text.Next().Int();
    for (int32_t i = 0; i < pointCount && !text.AtEnd(); ++i)
        points.push_back(place(text.Next().Vector()));

    VECTOR3 low, high;
    const int32_t particleCount = text.Next().Int();
    for (int32_t i = 0; i < particleCount && !text.AtEnd(); ++i) {
        CloudParticle p;
        p.position = place(text.Next().Vector());
        const CPSkyLine ab = text.Next();
        p.valueA = ab.Int(0);
        p.valueB = ab.Int(1);
        p.valueC = text.Next().Float();
        const int32_t k = text.Next().Int();
        const CPSkyLine sizes = text.Next();
        p.sizeA = sizes.Float(0) * scaleBy;
        p.sizeB = sizes.Float(1) * scaleBy;
        if (k >= 0 && size_t(k) < points.size()) {
            const VECTOR3 away = p.position - points[size_t(k)];
            Vec3Normalize(&p.direction, &away);
        }
        p.owner = this;
        const float r = std::sqrt(p.sizeA * p.sizeA + p.sizeB * p.sizeB);
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], p.position[axis] - r);
            high[axis] = std::max(high[axis], p.position[axis] + r);
        }
        particles.push_back(p);
    }
    float reach[3];
    for (int axis = 0; axis < 3; ++axis)
        reach[axis] = std::max(std::fabs(low[axis]), std::fabs(high[axis]));
    halfWidth = reach[0] * 0.5f;
    extent = std::max({reach[0], reach[1], reach[2]});

    valueA = text.Next().Float();
    valueB = text.Next().Float();
    for (float& value : valuesCtoH)
        value = text.Next().Float();
}
