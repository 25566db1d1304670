#include "scene/BoundingVolumes.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/StringUtils.h"

namespace
{
constexpr float kEmptyExtent = 1000000.0f;
// Below this |w| a projected corner has no finite place.
constexpr float kMinimumW = 1e-6f;

// The triangles of each face, by corner number, in plane order.
constexpr int kFaceTriangles[6][2][3] = {
    {{0, 1, 2}, {0, 2, 3}}, // z-
    {{1, 5, 6}, {1, 2, 6}}, // x+
    {{2, 6, 7}, {2, 7, 3}}, // y+
    {{3, 4, 7}, {3, 4, 0}}, // x-
    {{0, 4, 5}, {0, 5, 1}}, // y-
    {{4, 5, 6}, {4, 6, 7}}, // z+
};

// Three corners of each face whose cross product (b - a) x (c - a) faces
// out of the box.
constexpr int kFacePlaneCorners[6][3] = {
    {0, 2, 1}, // z-: (c2 - c0) x (c1 - c0)
    {1, 2, 5}, // x+
    {2, 3, 6}, // y+
    {3, 0, 7}, // x-
    {0, 1, 4}, // y-
    {4, 5, 6}, // z+
};

void CornersOf(const VECTOR3& lo, const VECTOR3& hi, VECTOR3 out[8])
{
    const float xs[4] = {lo.x, hi.x, hi.x, lo.x};
    const float ys[4] = {lo.y, lo.y, hi.y, hi.y};
    for (int i = 0; i < 4; ++i) {
        out[i] = VECTOR3(xs[i], ys[i], lo.z);
        out[i + 4] = VECTOR3(xs[i], ys[i], hi.z);
    }
}

// A point through a matrix, w kept: x, y, z and w side by side in one SSE
// register where there is SSE. Dividing by w there is one division for the
// three components and gives the same bits as three.
#if defined(__SSE2__)
struct Projected {
    __m128 v;
    float W() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, 0xff)); }
    Projected DividedByW() const { return {_mm_div_ps(v, _mm_shuffle_ps(v, v, 0xff))}; }
    VECTOR3 Xyz() const
    {
        alignas(16) float f[4];
        _mm_store_ps(f, v);
        return VECTOR3(f[0], f[1], f[2]);
    }
};

// A running minimum and maximum of points, all three components at once.
// MINPS and MAXPS pick as Vec3Minimize(low, low, p) and Vec3Maximize(high,
// high, p) do (p only where it is strictly beyond; NaN never taken), so a
// fold in the same order gives the same bits.
struct Extent {
    __m128 low, high;

    Extent(const VECTOR3& lo, const VECTOR3& hi)
        : low(_mm_set_ps(0.0f, lo.z, lo.y, lo.x)), high(_mm_set_ps(0.0f, hi.z, hi.y, hi.x))
    {
    }
    void Add(const Projected& p)
    {
        low = _mm_min_ps(p.v, low);
        high = _mm_max_ps(p.v, high);
    }
    void Store(VECTOR3& lo, VECTOR3& hi) const
    {
        lo = Projected{low}.Xyz();
        hi = Projected{high}.Xyz();
    }
};

// The eight corners of the box lo..hi (in CornersOf order) through the
// matrix: fn(index, point). Each component is summed in Vec3Transform's
// order, so the results are the same to the bit; the product of each corner
// coordinate with its matrix row is shared by the four corners that use it.
template <class Fn> void TransformCorners(const VECTOR3& lo, const VECTOR3& hi, const MATRIX& m, Fn fn)
{
    const __m128 row0 = _mm_loadu_ps(m.m[0]), row1 = _mm_loadu_ps(m.m[1]);
    const __m128 row2 = _mm_loadu_ps(m.m[2]), row3 = _mm_loadu_ps(m.m[3]);
    const __m128 xs[2] = {_mm_mul_ps(_mm_set1_ps(lo.x), row0), _mm_mul_ps(_mm_set1_ps(hi.x), row0)};
    const __m128 ys[2] = {_mm_mul_ps(_mm_set1_ps(lo.y), row1), _mm_mul_ps(_mm_set1_ps(hi.y), row1)};
    const __m128 zs[2] = {_mm_mul_ps(_mm_set1_ps(lo.z), row2), _mm_mul_ps(_mm_set1_ps(hi.z), row2)};
    constexpr int kX[4] = {0, 1, 1, 0}, kY[4] = {0, 0, 1, 1};
    for (int i = 0; i < 8; ++i)
        fn(i, Projected{_mm_add_ps(_mm_add_ps(_mm_add_ps(xs[kX[i & 3]], ys[kY[i & 3]]), zs[i >> 2]), row3)});
}
#else
struct Projected {
    VECTOR4 v;
    float W() const { return v.w; }
    Projected DividedByW() const { return {VECTOR4(v.x / v.w, v.y / v.w, v.z / v.w, 1.0f)}; }
    VECTOR3 Xyz() const { return VECTOR3(v.x, v.y, v.z); }
};

struct Extent {
    VECTOR3 low, high;

    Extent(const VECTOR3& lo, const VECTOR3& hi) : low(lo), high(hi) {}
    void Add(const Projected& p)
    {
        const VECTOR3 q = p.Xyz();
        Vec3Minimize(&low, &low, &q);
        Vec3Maximize(&high, &high, &q);
    }
    void Store(VECTOR3& lo, VECTOR3& hi) const
    {
        lo = low;
        hi = high;
    }
};

template <class Fn> void TransformCorners(const VECTOR3& lo, const VECTOR3& hi, const MATRIX& m, Fn fn)
{
    VECTOR3 corners[8];
    CornersOf(lo, hi, corners);
    for (int i = 0; i < 8; ++i) {
        Projected p;
        Vec3Transform(&p.v, &corners[i], &m);
        fn(i, p);
    }
}
#endif

bool IsZeroMatrix(const MATRIX& m)
{
#if defined(__SSE2__)
    // Every element compared with zero at once (-0 counts as zero, NaN not).
    const __m128 zero = _mm_setzero_ps();
    const __m128 nonZero = _mm_or_ps(
        _mm_or_ps(_mm_cmpneq_ps(_mm_loadu_ps(m.m[0]), zero), _mm_cmpneq_ps(_mm_loadu_ps(m.m[1]), zero)),
        _mm_or_ps(_mm_cmpneq_ps(_mm_loadu_ps(m.m[2]), zero), _mm_cmpneq_ps(_mm_loadu_ps(m.m[3]), zero)));
    return _mm_movemask_ps(nonZero) == 0;
#else
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != 0.0f)
                return false;
    return true;
#endif
}
}

CPAxisBox CPAxisBox::Empty()
{
    CPAxisBox box;
    box.min = VECTOR3(kEmptyExtent, kEmptyExtent, kEmptyExtent);
    box.max = VECTOR3(-kEmptyExtent, -kEmptyExtent, -kEmptyExtent);
    box.centre = VECTOR3(0.0f, 0.0f, 0.0f);
    box.half = VECTOR3(-kEmptyExtent, -kEmptyExtent, -kEmptyExtent);
    return box;
}

void CPAxisBox::Recompute()
{
    centre = (min + max) * 0.5f;
    half = (max - min) * 0.5f;
}

void CPAxisBox::Merge(const CPAxisBox& other)
{
    Extend(other);
    Recompute();
}

void CPAxisBox::Extend(const CPAxisBox& other)
{
    Vec3Minimize(&min, &min, &other.min);
    Vec3Maximize(&max, &max, &other.max);
}

void CPAxisBox::MergeBounds(const CPAxisBox& other)
{
    Vec3Minimize(&min, &min, &other.min);
    Vec3Maximize(&max, &max, &other.max);
    half = (max - min) * 0.5f;
    centre = min + half;
}

void CPAxisBox::FromBoundingBox(const CPBoundingBox& box)
{
    min = box.GetWorldMin();
    max = box.GetWorldMax();
    half = (max - min) * 0.5f;
    centre = min + half;
}

void CPAxisBox::FromBoxes(const std::vector<CPBoundingBox>& boxes)
{
    if (boxes.empty()) {
        *this = Empty();
        return;
    }
    min = boxes[0].GetWorldMin();
    max = boxes[0].GetWorldMax();
    for (size_t i = 1; i < boxes.size(); ++i) {
        Vec3Minimize(&min, &min, &boxes[i].GetWorldMin());
        Vec3Maximize(&max, &max, &boxes[i].GetWorldMax());
    }
    Recompute();
}

void CPAxisBox::GrowByMatrix(const MATRIX& matrix)
{
    if (IsZeroMatrix(matrix))
        return;
    Extent extent(min, max);
    TransformCorners(min, max, matrix, [&](int, const Projected& p) {
        if (std::fabs(p.W()) >= kMinimumW)
            extent.Add(p.DividedByW());
    });
    extent.Store(min, max);
}

bool CPAxisBox::Contains(const VECTOR3& point) const
{
    return std::fabs(centre.x - point.x) < half.x && std::fabs(centre.y - point.y) < half.y &&
           std::fabs(centre.z - point.z) < half.z;
}

bool CPAxisBox::IntersectsSphere(const VECTOR3& point, float radius) const
{
    float distanceSq = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float p = (&point.x)[axis];
        const float lo = (&min.x)[axis];
        const float hi = (&max.x)[axis];
        if (p < lo)
            distanceSq += (lo - p) * (lo - p);
        else if (p > hi)
            distanceSq += (p - hi) * (p - hi);
    }
    return distanceSq <= radius * radius;
}

bool CPAxisBox::IntersectSegment(const VECTOR3& origin, const VECTOR3& direction, float length) const
{
    const float h = length * 0.5f;
    const VECTOR3 mid = origin + direction * h;
    const VECTOR3 d = centre - mid;
    const VECTOR3 u(std::fabs(direction.x), std::fabs(direction.y), std::fabs(direction.z));
    if (std::fabs(d.x) > half.x + h * u.x || std::fabs(d.y) > half.y + h * u.y || std::fabs(d.z) > half.z + h * u.z)
        return false;
    if (std::fabs(d.y * direction.z - d.z * direction.y) > half.y * u.z + half.z * u.y)
        return false;
    if (std::fabs(d.z * direction.x - d.x * direction.z) > half.x * u.z + half.z * u.x)
        return false;
    if (std::fabs(d.x * direction.y - d.y * direction.x) > half.x * u.y + half.y * u.x)
        return false;
    return true;
}

CPBoundingBox::CPBoundingBox() : CPBoundingBox(VECTOR3(), VECTOR3()) {}

CPBoundingBox::CPBoundingBox(const VECTOR3& centre, const VECTOR3& half) : m_centre(centre), m_half(half)
{
    MatrixIdentity(&m_world);
    MatrixIdentity(&m_local);
    m_worldMin = centre - half;
    m_worldMax = centre + half;
}

void CPBoundingBox::Set(const VECTOR3& centre, const VECTOR3& half)
{
    m_centre = centre;
    m_half = half;
}

void CPBoundingBox::Bake(const MATRIX& matrix)
{
    VECTOR3 corners[8];
    CornersOf(m_centre - m_half, m_centre + m_half, corners);
    VECTOR3 low, high;
    for (int i = 0; i < 8; ++i) {
        Vec3TransformCoord(&corners[i], &corners[i], &matrix);
        if (i == 0) {
            low = high = corners[0];
        } else {
            Vec3Minimize(&low, &low, &corners[i]);
            Vec3Maximize(&high, &high, &corners[i]);
        }
    }
    m_centre = (low + high) * 0.5f;
    m_half = (high - low) * 0.5f;
}

void CPBoundingBox::Update()
{
    m_half.x = std::max(m_half.x, kMinimumHalf);
    m_half.y = std::max(m_half.y, kMinimumHalf);
    m_half.z = std::max(m_half.z, kMinimumHalf);
    // Every rigid transform leaves w exactly one, where the division (which
    // would dominate) changes nothing.
    // The bounds start from corner 0 (which the fold then leaves alone).
    Extent extent{VECTOR3(), VECTOR3()};
    TransformCorners(m_centre - m_half, m_centre + m_half, m_world, [&](int i, const Projected& p) {
        const Projected corner = p.W() == 1.0f ? p : p.DividedByW();
        m_corners[i] = corner.Xyz();
        if (i == 0)
            extent = Extent(m_corners[0], m_corners[0]);
        else
            extent.Add(corner);
    });
    m_planesStale = true;
    extent.Store(m_worldMin, m_worldMax);
}

void CPBoundingBox::UpdatePlanes() const
{
    for (int face = 0; face < 6; ++face) {
        const VECTOR3& a = m_corners[kFacePlaneCorners[face][0]];
        const VECTOR3& b = m_corners[kFacePlaneCorners[face][1]];
        const VECTOR3& c = m_corners[kFacePlaneCorners[face][2]];
        PlaneFromPoints(&m_planes[face], &a, &b, &c);
    }
    m_planesStale = false;
}

bool CPBoundingBox::IntersectRay(const VECTOR3& origin, const VECTOR3& direction, float& distance,
                                 PLANE& plane) const
{
    if (m_planesStale)
        UpdatePlanes();
    bool inside = true;
    for (const PLANE& p : m_planes)
        if (PlaneDotCoord(&p, &origin) > 0.0f) {
            inside = false;
            break;
        }
    if (inside) {
        distance = 0.0f;
        return true;
    }
    bool hit = false;
    for (int face = 0; face < 6; ++face) {
        const PLANE& p = m_planes[face];
        const float facing = PlaneDotNormal(&p, &direction);
        if (!(facing < 0.0f))
            continue;
        const float s = -PlaneDotCoord(&p, &origin) / facing;
        if (!(s >= 0.0f && s < distance))
            continue;
        const VECTOR3 at = origin + direction * s;
        for (const auto& triangle : kFaceTriangles[face]) {
            if (PointInTriangle(at, m_corners[triangle[0]], m_corners[triangle[1]], m_corners[triangle[2]])) {
                plane = p;
                distance = s;
                hit = true;
                break;
            }
        }
    }
    return hit;
}
