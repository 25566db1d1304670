#include "race/Spline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "core/FileReader.h"
#include "core/MessageLog.h"
#include "physics/Physics.h"

namespace
{
constexpr float kPi = 3.1415927f;

bool IsUsablePoint(const VECTOR3& p)
{
    for (float c : {p.x, p.y, p.z})
        if (!std::isfinite(c) || std::fabs(c) > CPSpline::kMaxCoordinate)
            return false;
    return true;
}

// A segment the ring can be built from: finite points near the origin and a
// length above zero (the position along a segment divides by it).
bool IsUsableSegment(const SplineSegment& segment)
{
    return IsUsablePoint(segment.p0) && IsUsablePoint(segment.p1) && IsUsablePoint(segment.p2) &&
           IsUsablePoint(segment.p3) && segment.length > 0.0f;
}

// The fields of a piece from its start and end, whose ground length
// squared is above zero.
void FillPiece(CPLine& piece, const VECTOR3& s, const VECTOR3& e, float lengthSq)
{
    piece.start = s;
    piece.end = e;
    const float dx = e.x - s.x;
    const float dy = e.y - s.y;
    const float length = std::sqrt(lengthSq);
    const float k = 1.0f / length;
    piece.normalX = dy * k;
    piece.normalY = -dx * k;
    piece.offset = dx * k * s.y - dy * k * s.x;
    // dx / length rather than dx * k: a piece along an axis then gets its
    // angle exactly (dx * k can miss 1 by a rounding, and acos turns that
    // into 3e-4).
    const float c = std::clamp(dx / length, -1.0f, 1.0f);
    piece.angle = dy > 0.0f ? kPi + std::acos(c) : kPi - std::acos(c);
    piece.minimum = VECTOR3(std::min(s.x, e.x), std::min(s.y, e.y), 0.0f);
    piece.maximum = VECTOR3(std::max(s.x, e.x), std::max(s.y, e.y), 0.0f);
    piece.centre = VECTOR3((piece.minimum.x + piece.maximum.x) * 0.5f, (piece.minimum.y + piece.maximum.y) * 0.5f,
                           0.0f);
}
} // namespace

float CPLine::SignedDistance(const VECTOR3& p) const
{
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f))
        return 0.0f;
    return ((start.x - end.x) * p.y + (end.y - start.y) * p.x - (start.x * end.y - end.x * start.y)) / length;
}

CPSpline::CPSpline() : CPGameObject("") {}

CPSpline::~CPSpline() = default;

bool CPSpline::Load(CPFileReader& reader)
{
    SplineRecord record;
    if (!ReadSplineRecord(reader, record)) {
        GetMessageLog()->Print(0, "Level file %s: spline record \"%s\" is cut short\n", reader.GetPath().c_str(),
                               record.name.c_str());
        return false;
    }
    return Build(record, reader.GetPath());
}

bool CPSpline::Build(const SplineRecord& record, const std::string& source)
{
    Rename(record.name);
    m_looped = record.looped != 0;
    m_segments.clear();
    m_lines.clear();
    m_currentLine = nullptr;
    m_totalLength = 0.0f;

    int skipped = 0;
    for (SplineSegment segment : record.segments) {
        segment.ComputeLength();
        if (!IsUsableSegment(segment)) {
            ++skipped;
            continue;
        }
        m_segments.push_back(segment);
        m_totalLength += segment.length;
    }
    if (skipped > 0)
        GetMessageLog()->Print(0, "Level file %s: spline \"%s\": %d segment(s) of zero or unusable length skipped\n",
                               source.c_str(), GetName().c_str(), skipped);
    if (m_totalLength / kPieceSpacing > float(kMaxPieces)) {
        GetMessageLog()->Print(0, "Level file %s: spline \"%s\" is longer than %d pieces; it is dropped\n",
                               source.c_str(), GetName().c_str(), kMaxPieces);
        m_segments.clear();
        m_totalLength = 0.0f;
        return false;
    }

    BuildRing();
    if (m_lines.empty()) {
        GetMessageLog()->Print(0, "Level file %s: spline \"%s\" has no usable segment; it is dropped\n",
                               source.c_str(), GetName().c_str());
        return false;
    }
    return true;
}

bool CPSpline::PointAtDistance(float d, VECTOR3& point) const
{
    if (m_segments.empty())
        return false;
    if (m_looped || d <= m_totalLength) {
        if (d > m_totalLength)
            d -= m_totalLength;
        // Only a curve shorter than one piece spacing wraps more than once.
        if (d > m_totalLength)
            d = std::fmod(d, m_totalLength);
    }
    for (const SplineSegment& segment : m_segments) {
        if (d <= segment.length) {
            point = segment.PointAtDistance(d);
            return true;
        }
        d -= segment.length;
    }
    return false;
}

void CPSpline::BuildRing()
{
    if (m_segments.empty())
        return;
    std::vector<CPLine> lines;
    lines.reserve(size_t(m_totalLength / kPieceSpacing) + 1);
    // Past the end of an open curve the last point found stands in, so the
    // piece there has no length and is left out.
    VECTOR3 last = m_segments.front().p0;
    for (float s = 0.0f; s < m_totalLength; s += kPieceSpacing) {
        VECTOR3 start, end;
        if (!PointAtDistance(s, start))
            start = last;
        last = start;
        if (!PointAtDistance(s + kPieceSpacing, end))
            end = last;
        last = end;
        const float dx = end.x - start.x;
        const float dy = end.y - start.y;
        const float lengthSq = dx * dx + dy * dy;
        if (lengthSq > 0.0f) {
            lines.emplace_back();
            FillPiece(lines.back(), start, end, lengthSq);
        }
    }

    // The ring is closed whether the curve is looped or not.
    m_lines = std::move(lines);
    const size_t n = m_lines.size();
    for (size_t i = 0; i < n; ++i) {
        m_lines[i].next = &m_lines[(i + 1) % n];
        m_lines[i].previous = &m_lines[(i + n - 1) % n];
    }
    m_currentLine = n ? m_lines.data() : nullptr;
}

void CPSpline::SetGroundHeights(const std::function<float(const VECTOR3&)>& groundHeight)
{
    for (CPLine& piece : m_lines) {
        piece.start.z = groundHeight(piece.start);
        piece.end.z = groundHeight(piece.end);
        piece.centre.z = groundHeight(piece.centre);
    }
}

void CPSpline::SetGroundHeights(const CPPhysics& physics)
{
    SetGroundHeights([&physics](const VECTOR3& p) { return physics.GetGroundHeight(p); });
}

CPLine* CPSpline::GetPiece(int32_t index)
{
    return index >= 0 && index < GetPieceCount() ? &m_lines[size_t(index)] : nullptr;
}

const CPLine* CPSpline::GetPiece(int32_t index) const
{
    return index >= 0 && index < GetPieceCount() ? &m_lines[size_t(index)] : nullptr;
}

int32_t CPSpline::IndexOf(const CPLine* piece) const
{
    if (!piece || m_lines.empty())
        return -1;
    const CPLine* first = m_lines.data();
    const CPLine* end = first + m_lines.size();
    const std::less<const CPLine*> before;
    if (before(piece, first) || !before(piece, end))
        return -1;
    return int32_t(piece - first);
}

CPLine* CPSpline::Step(CPLine* piece, int32_t steps)
{
    const int32_t index = IndexOf(piece);
    if (index < 0)
        return nullptr;
    const int64_t n = GetPieceCount();
    const int64_t to = ((int64_t(index) + steps) % n + n) % n;
    return &m_lines[size_t(to)];
}

float CPSpline::FindNearestSegment(const VECTOR3& position, float& radius, int32_t backSteps, CPLine*& hint)
{
    if (m_lines.empty()) {
        hint = nullptr;
        return 0.0f;
    }
    CPLine* h = IndexOf(hint) >= 0 ? hint : m_currentLine;

    const float r = radius;
    const auto inWindow = [&](const VECTOR3& p) {
        return std::fabs(position.x - p.x) <= r && std::fabs(position.y - p.y) <= r;
    };
    const auto distanceOf = [&](const CPLine* piece) {
        const float dx = position.x - piece->centre.x;
        const float dy = position.y - piece->centre.y;
        return dx * dx + dy * dy;
    };

    // The best distance starts at r x 100, so a piece beyond that is never
    // taken and the hint stays.
    float best = r * 100.0f;
    CPLine* nearest = h;
    const bool startIn = inWindow(h->start);
    const bool endIn = inWindow(h->end);
    if (startIn || endIn)
        best = std::min(best, distanceOf(h));

    enum class Walk { NotYetInside, Inside, Left };
    Walk back = startIn ? Walk::Inside : Walk::NotYetInside;
    Walk forward = endIn ? Walk::Inside : Walk::NotYetInside;
    const auto visit = [&](Walk& walk, CPLine* piece) {
        if (walk == Walk::Left)
            return;
        if (inWindow(piece->start) || inWindow(piece->end)) {
            walk = Walk::Inside;
            const float d = distanceOf(piece);
            if (d < best) {
                best = d;
                nearest = piece;
            }
        } else if (walk == Walk::Inside) {
            walk = Walk::Left;
        }
    };

    CPLine* b = h->previous;
    CPLine* f = h->next;
    while (back != Walk::Left || forward != Walk::Left) {
        if (b == f) {
            // The walks meet on the far side of an even ring: that piece
            // is looked at once, by a walk still going.
            visit(back != Walk::Left ? back : forward, b);
            break;
        }
        visit(back, b);
        visit(forward, f);
        b = b->previous;
        f = f->next;
    }

    m_currentLine = nearest;
    hint = nearest;
    const CPLine* answer = Step(nearest, -int32_t(std::clamp<int64_t>(backSteps, -INT32_MAX, INT32_MAX)));
    radius = answer->SignedDistance(position);
    return answer->angle;
}
