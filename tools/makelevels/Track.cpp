#include "Track.h"

#include <algorithm>
#include <cmath>

namespace makelevels
{

namespace
{

constexpr int kShapeSamples = 40000;
// Bends bank by this much per unit of curvature, up to kMaxBank.
constexpr float kBankPerCurvature = 18.0f;
constexpr float kMaxBank = 0.08f;
// The windows of the moving averages that keep the road's height and its
// banking smooth.
constexpr float kHeightWindow = 30.0f;
constexpr float kCurvatureWindow = 15.0f;
// The ground stays this far below the road's plane where the road covers it.
constexpr float kGroundBelowRoad = 0.15f;

float SmoothStep(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The circular moving average of values over +-half samples (half below
// the count).
std::vector<float> Smoothed(const std::vector<float>& values, int half)
{
    const int n = int(values.size());
    half = std::min(half, n / 2 - 1);
    // Prefix sums over three copies, so a window may reach past either end.
    std::vector<double> prefix(3 * size_t(n) + 1, 0.0);
    for (int i = 0; i < 3 * n; ++i)
        prefix[size_t(i) + 1] = prefix[size_t(i)] + values[size_t(i % n)];
    std::vector<float> out(values.size());
    for (int i = 0; i < n; ++i)
        out[size_t(i)] = float((prefix[size_t(n + i + half + 1)] - prefix[size_t(n + i - half)]) / double(2 * half + 1));
    return out;
}

} // namespace

float HillHeight(float x, float y)
{
    return 5.0f * std::sin(x / 110.0f + 0.7f) * std::cos(y / 140.0f - 0.3f) + 3.0f * std::sin((x - y) / 90.0f + 1.3f);
}

Track::Track(const std::function<VECTOR2(double u)>& shape)
{
    // The shape's length, finely.
    std::vector<VECTOR2> raw(kShapeSamples + 1);
    std::vector<double> along(kShapeSamples + 1, 0.0);
    for (int i = 0; i <= kShapeSamples; ++i) {
        raw[size_t(i)] = shape(double(i % kShapeSamples) / kShapeSamples);
        if (i > 0) {
            const VECTOR2 step = raw[size_t(i)] - raw[size_t(i) - 1];
            along[size_t(i)] = along[size_t(i) - 1] + std::hypot(double(step.x), double(step.y));
        }
    }
    m_length = float(along.back());
    const int n = std::max(16, int(std::lround(m_length / kStep)));
    const double step = double(m_length) / n;

    // Resampled at equal steps of length.
    m_points.resize(size_t(n));
    size_t j = 0;
    for (int i = 0; i < n; ++i) {
        const double s = i * step;
        while (j + 1 < along.size() && along[j + 1] < s)
            ++j;
        const double span = along[j + 1] - along[j];
        const float t = span > 0 ? float((s - along[j]) / span) : 0.0f;
        const VECTOR2 p = raw[j] + (raw[j + 1] - raw[j]) * t;
        m_points[size_t(i)].position = VECTOR3(p.x, p.y, 0.0f);
    }
    std::vector<float> heights(static_cast<size_t>(n)), turns(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const VECTOR3& a = m_points[size_t((i + n - 1) % n)].position;
        const VECTOR3& b = m_points[size_t((i + 1) % n)].position;
        VECTOR3 forward(b.x - a.x, b.y - a.y, 0.0f);
        Vec3Normalize(&forward, &forward);
        m_points[size_t(i)].forward = forward;
        m_points[size_t(i)].left = VECTOR3(-forward.y, forward.x, 0.0f);
        heights[size_t(i)] = HillHeight(m_points[size_t(i)].position.x, m_points[size_t(i)].position.y);
    }
    for (int i = 0; i < n; ++i) {
        const VECTOR3& f0 = m_points[size_t((i + n - 1) % n)].forward;
        const VECTOR3& f1 = m_points[size_t((i + 1) % n)].forward;
        const float turn = std::atan2(f0.x * f1.y - f0.y * f1.x, f0.x * f1.x + f0.y * f1.y);
        turns[size_t(i)] = turn / float(2.0 * step);
    }
    const std::vector<float> curvature = Smoothed(turns, int(kCurvatureWindow / step));
    const std::vector<float> road = Smoothed(heights, int(kHeightWindow / step));
    for (int i = 0; i < n; ++i) {
        TrackPoint& p = m_points[size_t(i)];
        p.curvature = curvature[size_t(i)];
        p.bank = std::clamp(p.curvature * kBankPerCurvature, -kMaxBank, kMaxBank);
        p.position.z = road[size_t(i)];
    }
    BuildBuckets();
}

int Track::Index(float s) const
{
    const int n = int(m_points.size());
    const float step = m_length / float(n);
    int i = int(std::floor(s / step));
    i %= n;
    return i < 0 ? i + n : i;
}

TrackPoint Track::At(float s) const
{
    const int n = int(m_points.size());
    const float step = m_length / float(n);
    s = std::fmod(s, m_length);
    if (s < 0)
        s += m_length;
    const int i = Index(s);
    const float t = std::clamp(s / step - float(i), 0.0f, 1.0f);
    const TrackPoint& a = m_points[size_t(i)];
    const TrackPoint& b = m_points[size_t((i + 1) % n)];
    TrackPoint p = a;
    p.position = a.position + (b.position - a.position) * t;
    p.forward = a.forward + (b.forward - a.forward) * t;
    Vec3Normalize(&p.forward, &p.forward);
    p.left = VECTOR3(-p.forward.y, p.forward.x, 0.0f);
    p.curvature = a.curvature + (b.curvature - a.curvature) * t;
    p.bank = a.bank + (b.bank - a.bank) * t;
    return p;
}

float Track::SurfaceHeight(float s, float d) const
{
    const TrackPoint p = At(s);
    return p.position.z - p.bank * d;
}

VECTOR3 Track::Place(float s, float d) const
{
    const TrackPoint p = At(s);
    VECTOR3 at = p.position + p.left * d;
    at.z = p.position.z - p.bank * d;
    return at;
}

void Track::BuildBuckets()
{
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (const TrackPoint& p : m_points) {
        lo[0] = std::min(lo[0], p.position.x), hi[0] = std::max(hi[0], p.position.x);
        lo[1] = std::min(lo[1], p.position.y), hi[1] = std::max(hi[1], p.position.y);
    }
    m_originX = lo[0] - kBucket;
    m_originY = lo[1] - kBucket;
    m_columns = int((hi[0] - m_originX) / kBucket) + 2;
    m_rows = int((hi[1] - m_originY) / kBucket) + 2;
    m_buckets.assign(size_t(m_columns) * size_t(m_rows), {});
    for (size_t i = 0; i < m_points.size(); ++i) {
        const int cx = int((m_points[i].position.x - m_originX) / kBucket);
        const int cy = int((m_points[i].position.y - m_originY) / kBucket);
        m_buckets[size_t(cy) * size_t(m_columns) + size_t(cx)].push_back(int(i));
    }
}

NearestPoint Track::Nearest(float x, float y, float radius) const
{
    NearestPoint best;
    int bestIndex = -1;
    float bestSquared = radius * radius;
    const int x0 = int(std::floor((x - radius - m_originX) / kBucket)), x1 = int(std::floor((x + radius - m_originX) / kBucket));
    const int y0 = int(std::floor((y - radius - m_originY) / kBucket)), y1 = int(std::floor((y + radius - m_originY) / kBucket));
    for (int cy = std::max(y0, 0); cy <= std::min(y1, m_rows - 1); ++cy)
        for (int cx = std::max(x0, 0); cx <= std::min(x1, m_columns - 1); ++cx)
            for (int i : m_buckets[size_t(cy) * size_t(m_columns) + size_t(cx)]) {
                const VECTOR3& p = m_points[size_t(i)].position;
                const float squared = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
                if (squared < bestSquared)
                    bestSquared = squared, bestIndex = i;
            }
    if (bestIndex < 0)
        return best;
    const TrackPoint& p = m_points[size_t(bestIndex)];
    const VECTOR3 offset(x - p.position.x, y - p.position.y, 0.0f);
    const float step = m_length / float(m_points.size());
    best.s = float(bestIndex) * step + Vec3Dot(&offset, &p.forward);
    best.d = Vec3Dot(&offset, &p.left);
    best.distance = std::fabs(best.d);
    return best;
}

float Track::GroundHeight(float x, float y) const
{
    const float hills = HillHeight(x, y);
    const NearestPoint near = Nearest(x, y, kFlatHalf + kBlend + kBucket);
    if (near.distance > kFlatHalf + kBlend)
        return hills;
    const float road = SurfaceHeight(near.s, near.d) - kGroundBelowRoad;
    const float t = SmoothStep((near.distance - kFlatHalf) / kBlend);
    return road + (hills - road) * t;
}

float Track::MinimumRadius() const
{
    float most = 0.0f;
    for (const TrackPoint& p : m_points)
        most = std::max(most, std::fabs(p.curvature));
    return most > 0.0f ? 1.0f / most : 1e9f;
}

float Track::MinimumSeparation() const
{
    const float step = m_length / float(m_points.size());
    const float apart = 150.0f, radius = 200.0f;
    float least = radius;
    for (size_t i = 0; i < m_points.size(); i += 4) {
        const VECTOR3& a = m_points[i].position;
        const int x0 = int((a.x - radius - m_originX) / kBucket), x1 = int((a.x + radius - m_originX) / kBucket);
        const int y0 = int((a.y - radius - m_originY) / kBucket), y1 = int((a.y + radius - m_originY) / kBucket);
        for (int cy = std::max(y0, 0); cy <= std::min(y1, m_rows - 1); ++cy)
            for (int cx = std::max(x0, 0); cx <= std::min(x1, m_columns - 1); ++cx)
                for (int j : m_buckets[size_t(cy) * size_t(m_columns) + size_t(cx)]) {
                    float gap = std::fabs(float(j) - float(i)) * step;
                    gap = std::min(gap, m_length - gap);
                    if (gap < apart)
                        continue;
                    const VECTOR3& b = m_points[size_t(j)].position;
                    least = std::min(least, std::hypot(a.x - b.x, a.y - b.y));
                }
    }
    return least;
}

} // namespace makelevels
