// Road splines: the record as a level file stores it and the reader's
// checks, the ring of pieces a curve gives (counts, positions, angles,
// links), what bad curves give, and the nearest-piece search with its hint,
// wrap, window and back steps.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "SplineFixtures.h"
#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "race/Spline.h"
#include "race/SplineRecord.h"
#include "scene/LogCapture.h"

using namespace race_test;

namespace
{
constexpr float kPi = 3.1415927f;

// The piece a brute-force look at the whole ring finds: the one whose
// centre is nearest on the ground among those touching the window.
int BruteNearest(CPSpline& spline, const VECTOR3& p, float r)
{
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < spline.GetPieceCount(); ++i) {
        const CPLine* piece = spline.GetPiece(i);
        const auto in = [&](const VECTOR3& q) { return std::fabs(p.x - q.x) <= r && std::fabs(p.y - q.y) <= r; };
        if (!in(piece->start) && !in(piece->end))
            continue;
        const double dx = p.x - piece->centre.x, dy = p.y - piece->centre.y;
        if (best < 0 || dx * dx + dy * dy < bestDistance) {
            best = i;
            bestDistance = dx * dx + dy * dy;
        }
    }
    return best;
}

// Independent of the spline: the curve in double precision.
struct DoubleCurve {
    struct Segment {
        double p[4][2];
        double length;
    };
    std::vector<Segment> segments;
    double total = 0;

    explicit DoubleCurve(const std::vector<SplineSegment>& in)
    {
        for (const SplineSegment& s : in) {
            Segment d{{{s.p0.x, s.p0.y}, {s.p1.x, s.p1.y}, {s.p2.x, s.p2.y}, {s.p3.x, s.p3.y}}, 0};
            const auto at = Bezier(d, 0.9);
            d.length = std::hypot(at[0] - d.p[0][0], at[1] - d.p[0][1]);
            total += d.length;
            segments.push_back(d);
        }
    }
    static std::array<double, 2> Bezier(const Segment& s, double t)
    {
        const double u = 1 - t, w[4] = {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
        std::array<double, 2> out{0, 0};
        for (int i = 0; i < 4; ++i) {
            out[0] += w[i] * s.p[i][0];
            out[1] += w[i] * s.p[i][1];
        }
        return out;
    }
    // Looped: the distance wraps once.
    std::array<double, 2> At(double d) const
    {
        if (d > total)
            d -= total;
        for (const Segment& s : segments) {
            if (d <= s.length)
                return Bezier(s, d / s.length);
            d -= s.length;
        }
        return Bezier(segments.back(), 1.0);
    }
};

float ExpectedAngle(const VECTOR3& from, const VECTOR3& to)
{
    // The angle points against the running direction.
    double a = std::atan2(-(to.y - from.y), -(to.x - from.x));
    if (a < 0)
        a += 2 * M_PI;
    return float(a);
}
} // namespace

TEST(SplineRecord, FieldsComeInTheFileOrderAndWriteBackTheSame)
{
    CPFileWriter writer("a.lvl");
    writer.WriteString("c_path");
    writer.WriteInt(7);
    writer.WriteInt(1);
    for (int i = 1; i <= 12; ++i)
        writer.WriteFloat(float(i));
    CPFileReader reader("a.lvl");
    reader.LoadFromMemory(writer.GetBytes().data(), writer.GetBytes().size());

    SplineRecord record;
    ASSERT_TRUE(ReadSplineRecord(reader, record));
    EXPECT_TRUE(reader.IsAtEnd());
    EXPECT_EQ(record.name, "c_path");
    EXPECT_EQ(record.looped, 7);
    ASSERT_EQ(record.segments.size(), 1u);
    const SplineSegment& s = record.segments[0];
    // The end point is stored second, before the control points.
    EXPECT_EQ(s.p0, VECTOR3(1, 2, 3));
    EXPECT_EQ(s.p3, VECTOR3(4, 5, 6));
    EXPECT_EQ(s.p1, VECTOR3(7, 8, 9));
    EXPECT_EQ(s.p2, VECTOR3(10, 11, 12));
    EXPECT_GT(s.length, 0.0f);

    EXPECT_EQ(RecordBytes(record), writer.GetBytes());
}

TEST(SplineRecord, RecordsCutShortOrWithBadCountsAreRefused)
{
    const std::vector<uint8_t> whole = RecordBytes(Record("left", true, Circle(100, 2)));
    const auto withCount = [](int32_t count, int segmentsPresent) {
        CPFileWriter writer("a.lvl");
        writer.WriteString("right");
        writer.WriteInt(0);
        writer.WriteInt(count);
        for (int i = 0; i < segmentsPresent * 12; ++i)
            writer.WriteFloat(1.0f + float(i));
        return writer.GetBytes();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"name cut", std::vector<uint8_t>(whole.begin(), whole.begin() + 6)},
        {"count cut", std::vector<uint8_t>(whole.begin(), whole.begin() + 4 + 4 + 4 + 2)},
        {"segment cut", std::vector<uint8_t>(whole.begin(), whole.end() - 5)},
        {"negative count", withCount(-1, 1)},
        {"count above the bytes", withCount(2, 1)},
        {"huge count", withCount(INT32_MAX, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPFileReader reader("Data\\Levels\\Broken.lvl");
        reader.LoadFromMemory(c.bytes.data(), c.bytes.size());
        SplineRecord record;
        EXPECT_FALSE(ReadSplineRecord(reader, record));
        EXPECT_TRUE(reader.HasOverrun());
        EXPECT_TRUE(record.segments.empty());

        scene_test::LogCapture log;
        reader.LoadFromMemory(c.bytes.data(), c.bytes.size());
        CPSpline spline;
        EXPECT_FALSE(spline.Load(reader));
        EXPECT_EQ(spline.GetPieceCount(), 0);
        EXPECT_EQ(log.Count("broken.lvl"), 1u) << log.Text();
    }
}

TEST(Spline, AStraightOfLength90GivesEightPiecesOpenAndNineLooped)
{
    for (bool looped : {false, true}) {
        SCOPED_TRACE(looped);
        auto spline = LoadSpline(Record("c_path", looped, {Straight({0, 0, 0}, {100, 0, 0})}));
        EXPECT_EQ(spline->GetName(), "c_path");
        EXPECT_NEAR(spline->GetTotalLength(), 90.0f, 1e-4f);
        ASSERT_EQ(spline->GetPieceCount(), looped ? 9 : 8);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const CPLine& piece = *spline->GetPiece(i);
            // Distances 0, 10.5, ... 73.5 along a chord of 90 that spans 100 in x.
            EXPECT_NEAR(piece.start.x, 100.0f * 10.5f * float(i) / 90.0f, 1e-3f);
            EXPECT_NEAR(piece.end.x - piece.start.x, 11.67f, 1e-2f);
            EXPECT_EQ(piece.angle, kPi);
            EXPECT_FLOAT_EQ(piece.centre.x, (piece.start.x + piece.end.x) / 2);
            EXPECT_EQ(piece.centre.y, 0.0f);
            EXPECT_EQ(piece.flag, 0);
        }
        if (looped) {
            // The step at 84 wraps to 4.5: a piece back to the start, running -x.
            const CPLine& closing = *spline->GetPiece(8);
            EXPECT_NEAR(closing.start.x, 93.333f, 1e-2f);
            EXPECT_NEAR(closing.end.x, 5.0f, 1e-3f);
            EXPECT_EQ(closing.angle, 0.0f);
        }
        // Closed either way.
        const int last = spline->GetPieceCount() - 1;
        EXPECT_EQ(spline->GetPiece(last)->next, spline->GetFirstLine());
        EXPECT_EQ(spline->GetFirstLine()->previous, spline->GetPiece(last));
        EXPECT_EQ(spline->GetCurrentLine(), spline->GetFirstLine());
    }
}

TEST(Spline, AClosedBezierRingMatchesTheCurveComputedIndependently)
{
    const std::vector<SplineSegment> circle = Circle(150.0f, 8);
    auto spline = LoadSpline(Record("c_path", true, circle));
    const DoubleCurve curve(circle);
    const double steps = curve.total / 10.5;
    ASSERT_GT(steps - std::floor(steps), 0.01); // the count is not on an edge
    const int expected = int(std::ceil(steps));
    EXPECT_NEAR(spline->GetTotalLength(), curve.total, 1e-2);
    ASSERT_EQ(spline->GetPieceCount(), expected);

    for (int i = 0; i < expected; ++i) {
        SCOPED_TRACE(i);
        const CPLine& piece = *spline->GetPiece(i);
        const auto s = curve.At(10.5 * i), e = curve.At(10.5 * i + 10.5);
        EXPECT_NEAR(piece.start.x, s[0], 2e-3);
        EXPECT_NEAR(piece.start.y, s[1], 2e-3);
        EXPECT_NEAR(piece.end.x, e[0], 2e-3);
        EXPECT_NEAR(piece.end.y, e[1], 2e-3);
        EXPECT_NEAR(piece.centre.x, (s[0] + e[0]) / 2, 2e-3);
        EXPECT_NEAR(piece.centre.y, (s[1] + e[1]) / 2, 2e-3);
        EXPECT_NEAR(piece.angle, ExpectedAngle(piece.start, piece.end), 1e-4);
        // The line form: unit normal, both ends on it.
        EXPECT_NEAR(std::hypot(piece.normalX, piece.normalY), 1.0, 1e-5);
        EXPECT_NEAR(piece.normalX * piece.start.x + piece.normalY * piece.start.y + piece.offset, 0.0, 1e-3);
        EXPECT_NEAR(piece.normalX * piece.end.x + piece.normalY * piece.end.y + piece.offset, 0.0, 1e-3);
        EXPECT_EQ(piece.next, spline->GetPiece((i + 1) % expected));
        EXPECT_EQ(piece.previous, spline->GetPiece((i + expected - 1) % expected));
        EXPECT_EQ(spline->IndexOf(&piece), i);
    }
}

TEST(Spline, PieceAnglesPointAgainstTheRunningDirection)
{
    struct Case {
        VECTOR3 to;
        float angle;
    } cases[] = {
        {{100, 0, 0}, kPi}, {{-100, 0, 0}, 0.0f}, {{0, 100, 0}, 3 * kPi / 2}, {{0, -100, 0}, kPi / 2},
        {{100, 100, 0}, 5 * kPi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        auto spline = LoadSpline(Record("left", false, {Straight({0, 0, 0}, c.to)}));
        ASSERT_GT(spline->GetPieceCount(), 0);
        EXPECT_NEAR(spline->GetFirstLine()->angle, c.angle, 1e-5f);
    }
}

TEST(Spline, SignedDistanceIsNegativeOnTheLeft)
{
    CPLine piece;
    piece.start = VECTOR3(0, 0, 0);
    piece.end = VECTOR3(10, 0, 0);
    EXPECT_FLOAT_EQ(piece.SignedDistance(VECTOR3(5, 3, 9)), -3.0f);
    EXPECT_FLOAT_EQ(piece.SignedDistance(VECTOR3(5, -3, 0)), 3.0f);
    // A piece without length answers 0 rather than dividing by zero.
    EXPECT_EQ(CPLine().SignedDistance(VECTOR3(5, 3, 0)), 0.0f);
}

TEST(Spline, BadCurvesAreSkippedOrDropped)
{
    const SplineSegment point = Straight({5, 5, 0}, {5, 5, 0});
    SplineSegment notANumber = Straight({0, 0, 0}, {100, 0, 0});
    notANumber.p1.y = std::numeric_limits<float>::quiet_NaN();
    const SplineSegment farOut = Straight({0, 0, 0}, {1e30f, 0, 0});
    const SplineSegment a = Straight({0, 0, 0}, {100, 0, 0});
    const SplineSegment b = Straight({100, 0, 0}, {100, 100, 0});
    const SplineSegment longest = Straight({-9.9e5f, 0, 0}, {9.9e5f, 0, 0});
    struct Case {
        const char* what;
        SplineRecord record;
        bool builds;
        int pieces;
        const char* logged;
    } cases[] = {
        {"no segments", Record("c_path", true, {}), false, 0, "no usable segment"},
        {"only zero-length segments", Record("c_path", true, {point, point}), false, 0, "no usable segment"},
        {"open and shorter than a piece", Record("c_path", false, {Straight({0, 0, 0}, {10, 0, 0})}), false, 0,
         "no usable segment"},
        {"looped and shorter than a piece", Record("c_path", true, {Straight({0, 0, 0}, {10, 0, 0})}), true, 1,
         nullptr},
        {"zero-length segment between two", Record("c_path", false, {a, point, b}), true, 17, "1 segment(s)"},
        {"the same without it", Record("c_path", false, {a, b}), true, 17, nullptr},
        {"not a number", Record("c_path", false, {notANumber, b}), true, 8, "1 segment(s)"},
        {"far out", Record("c_path", false, {farOut, b}), true, 8, "1 segment(s)"},
        {"too long", Record("c_path", true, {longest, longest}), false, 0, "longer than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene_test::LogCapture log;
        CPSpline spline;
        EXPECT_EQ(spline.Build(c.record, "Data\\Levels\\x.lvl"), c.builds);
        EXPECT_EQ(spline.GetPieceCount(), c.pieces);
        if (c.logged)
            EXPECT_EQ(log.Count(c.logged), 1u) << log.Text();
        else
            EXPECT_EQ(log.Text(), "");
        for (int i = 0; i < spline.GetPieceCount(); ++i)
            EXPECT_TRUE(std::isfinite(spline.GetPiece(i)->angle));
    }
}

TEST(Spline, GroundHeightsSetEveryPieceZ)
{
    auto spline = LoadSpline(Record("c_path", true, Circle(50.0f, 4)));
    spline->SetGroundHeights([](const VECTOR3& p) { return 0.5f * p.x + 2.0f * p.y + 1.0f; });
    for (int i = 0; i < spline->GetPieceCount(); ++i) {
        const CPLine& piece = *spline->GetPiece(i);
        for (const VECTOR3* p : {&piece.start, &piece.end, &piece.centre})
            EXPECT_FLOAT_EQ(p->z, 0.5f * p->x + 2.0f * p->y + 1.0f);
    }
}

TEST(SplineSearch, FindsTheNearestPieceFromAMovingHintAsABruteForceLookDoes)
{
    auto spline = LoadSpline(Record("c_path", true, Circle(150.0f, 8)));
    const int n = spline->GetPieceCount();
    CPLine* hint = spline->GetFirstLine();
    // A car going round twice, weaving across the road, in steps of about
    // four pieces, so the search crosses the ring's seam both ways.
    for (int step = 0; step < 2 * n; ++step) {
        SCOPED_TRACE(step);
        const double a = step * 2 * M_PI / (n / 4.0) * (step < n ? 1 : -1);
        const float r = 150.0f + 6.0f * float(std::sin(step * 1.7));
        const VECTOR3 p(float(r * std::cos(a)), float(r * std::sin(a)), 3.0f);
        float radius = 40.0f;
        const float angle = spline->FindNearestSegment(p, radius, 0, hint);
        const int expected = BruteNearest(*spline, p, 40.0f);
        ASSERT_GE(expected, 0);
        ASSERT_EQ(spline->IndexOf(hint), expected);
        EXPECT_EQ(spline->GetCurrentLine(), hint);
        EXPECT_EQ(angle, hint->angle);
        EXPECT_FLOAT_EQ(radius, hint->SignedDistance(p));
        // Outside the counter-clockwise ring lies on the right: positive.
        if (std::fabs(r - 150.0f) > 0.5f) {
            EXPECT_EQ(radius > 0, r > 150.0f) << radius;
        }
    }
}

TEST(SplineSearch, HintWindowAndBackSteps)
{
    // Two long straights 20 apart joined at their ends: a position between
    // them is nearer the top one, but a search stays on the stretch of road
    // its hint is on once its walks leave the window.
    const std::vector<SplineSegment> loop = {
        Straight({0, 0, 0}, {300, 0, 0}), Straight({300, 0, 0}, {300, 20, 0}),
        Straight({300, 20, 0}, {0, 20, 0}), Straight({0, 20, 0}, {0, 0, 0})};
    auto spline = LoadSpline(Record("c_path", true, loop));
    const int n = spline->GetPieceCount();
    const auto pieceAt = [&](float x, float y) { return spline->GetPiece(BruteNearest(*spline, {x, y, 0}, 6.0f)); };
    CPLine* bottom = pieceAt(150, 0);
    CPLine* top = pieceAt(150, 20);
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(top, nullptr);
    const VECTOR3 between(150, 12, 0);

    struct Case {
        const char* what;
        VECTOR3 position;
        float radius;
        int32_t backSteps;
        CPLine* hint;
        CPLine* found;   // the new hint
        CPLine* answer;  // whose angle and line distance come back
    } cases[] = {
        {"on the bottom stretch", between, 15.0f, 0, bottom, bottom, bottom},
        {"on the top stretch", between, 15.0f, 0, top, top, top},
        {"hint far away, nothing in the window", {1000, 1000, 0}, 15.0f, 0, bottom, bottom, bottom},
        {"two back", between, 15.0f, 2, top, top, spline->Step(top, -2)},
        {"one ahead", between, 15.0f, -1, top, top, top->next},
        {"a whole ring back", between, 15.0f, n, top, top, top},
        {"the first piece from across the seam", {1, -2, 0}, 15.0f, 0, spline->GetPiece(n - 3),
         spline->GetFirstLine(), spline->GetFirstLine()},
        {"a foreign hint starts at the current line", between, 15.0f, 0, nullptr, bottom, bottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPLine* hint = c.hint;
        if (!hint) {
            // Leave the current line on the bottom stretch, then hand a piece of another ring.
            float r = 15.0f;
            CPLine* start = bottom;
            spline->FindNearestSegment(between, r, 0, start);
            static CPLine stranger;
            hint = &stranger;
        }
        float radius = c.radius;
        const float angle = spline->FindNearestSegment(c.position, radius, c.backSteps, hint);
        EXPECT_EQ(hint, c.found);
        EXPECT_EQ(spline->GetCurrentLine(), c.found);
        EXPECT_EQ(angle, c.answer->angle);
        EXPECT_FLOAT_EQ(radius, c.answer->SignedDistance(c.position));
    }
}

TEST(SplineSearch, SmallRingsAndEmptySplines)
{
    // A looped straight of 18 gives two pieces, there and back: the far one
    // is found although both walks meet on it at once.
    auto two = LoadSpline(Record("c_path", true, {Straight({0, 0, 0}, {20, 0, 0})}));
    ASSERT_EQ(two->GetPieceCount(), 2);
    CPLine* hint = two->GetPiece(0);
    float radius = 3.0f;
    two->FindNearestSegment(VECTOR3(10, 0.5f, 0), radius, 0, hint);
    EXPECT_EQ(hint, two->GetPiece(1));

    // No ring: no piece, the radius kept, no angle.
    CPSpline empty;
    CPLine* none = two->GetPiece(0);
    radius = 40.0f;
    EXPECT_EQ(empty.FindNearestSegment(VECTOR3(1, 2, 3), radius, 1, none), 0.0f);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(radius, 40.0f);
    EXPECT_EQ(empty.Step(nullptr, 3), nullptr);
    EXPECT_EQ(empty.IndexOf(two->GetPiece(0)), -1);

    // Steps wrap whatever their size.
    EXPECT_EQ(two->Step(two->GetPiece(0), INT32_MIN), two->GetPiece(0));
    EXPECT_EQ(two->Step(two->GetPiece(0), INT32_MAX), two->GetPiece(1));
}
