#include "Levels.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/Random.h"

namespace makelevels
{

namespace
{

constexpr double kTwoPi = 6.283185307179586;

// Level 1: a ring of about 320 units whose radius swells three times a
// lap, so the long left bends are broken by short right-hand kinks.
VECTOR2 Ring(double u)
{
    const double a = kTwoPi * u;
    const double r = 320.0 + 35.0 * std::sin(3.0 * a) + 12.0 * std::sin(2.0 * a + 1.0);
    return VECTOR2(float(r * std::cos(a)), float(r * std::sin(a)));
}

// A closed centripetal Catmull-Rom curve through the points: it passes
// through each, never loops or cusps between them.
VECTOR2 ThroughPoints(const std::vector<VECTOR2>& q, double u)
{
    const int m = int(q.size());
    const double scaled = u * m;
    const int k = std::min(int(scaled), m - 1);
    const double t = scaled - k;
    const VECTOR2 p[4] = {q[size_t((k + m - 1) % m)], q[size_t(k)], q[size_t((k + 1) % m)], q[size_t((k + 2) % m)]};
    double knot[4] = {0, 0, 0, 0};
    for (int i = 1; i < 4; ++i) {
        const VECTOR2 d = p[i] - p[i - 1];
        knot[i] = knot[i - 1] + std::max(std::sqrt(std::hypot(double(d.x), double(d.y))), 1e-3);
    }
    const double x = knot[1] + t * (knot[2] - knot[1]);
    auto lerp = [](const VECTOR2& a, const VECTOR2& b, double ta, double tb, double at) {
        const float w = float((at - ta) / (tb - ta));
        return a * (1.0f - w) + b * w;
    };
    const VECTOR2 a1 = lerp(p[0], p[1], knot[0], knot[1], x);
    const VECTOR2 a2 = lerp(p[1], p[2], knot[1], knot[2], x);
    const VECTOR2 a3 = lerp(p[2], p[3], knot[2], knot[3], x);
    const VECTOR2 b1 = lerp(a1, a2, knot[0], knot[2], x);
    const VECTOR2 b2 = lerp(a2, a3, knot[1], knot[3], x);
    return lerp(b1, b2, knot[1], knot[2], x);
}

// Level 2: a long straight along the south, S-bends up the east side, a
// hairpin on the west side and a sweep back to the straight.
VECTOR2 Circuit(double u)
{
    static const std::vector<VECTOR2> points = {
        {0, -400},     {250, -400},   {420, -370},  {470, -250},  {430, -130},  {350, -60},   {400, 50},
        {330, 150},    {390, 260},    {330, 370},   {200, 400},   {90, 330},    {-30, 390},   {-150, 350},
        {-200, 250},   {-195, 100},   {-200, -60},  {-215, -130}, {-250, -152}, {-285, -128}, {-290, -50},
        {-285, 100},   {-320, 190},   {-390, 200},  {-440, 120},  {-450, -100}, {-440, -300}, {-380, -390},
        {-250, -405},
    };
    return ThroughPoints(points, u) * 0.82f;
}

VECTOR3 Right(const TrackPoint& p) { return -p.left; }

QUATERNION Conjugate(const QUATERNION& q) { return QUATERNION(-q.x, -q.y, -q.z, q.w); }

// The objects of the level file's rule for models: placed as level objects,
// whose stored turn the level conjugates.
LevelObject Model(const std::string& name, const VECTOR3& at, const QUATERNION& turn, const VECTOR3& scale = {1, 1, 1})
{
    return LevelObject{name, at, Conjugate(turn), scale};
}

float Random() { return float(Rand()) / 32767.0f; }

} // namespace

QUATERNION FacingAlong(const VECTOR3& direction)
{
    const VECTOR3 up(0, 0, 1);
    QUATERNION q;
    QuaternionRotationAxis(&q, &up, std::atan2(direction.x, -direction.y));
    return q;
}

std::vector<LevelDesign> DemoLevels()
{
    std::vector<LevelDesign> levels(2);
    LevelDesign& one = levels[0];
    one.name = "level1";
    one.number = 1;
    one.size = 1000.0f;
    one.shape = Ring;
    one.seed = 11;
    one.pickups = {{"bonus_remont", 0.07f, 3.0f}, {"bonus_fast", 0.13f, -3.0f}, {"bonus_slow", 0.21f, 3.0f},
                   {"bonus_plus", 0.29f, 0.0f},   {"bonus_minus", 0.37f, -3.0f}, {"sphere", 0.45f, 4.0f},
                   {"bonus_remont", 0.52f, -3.0f}, {"portal", 0.58f, 0.0f},     {"vortex", 0.65f, -4.0f},
                   {"whirl", 0.71f, 3.0f},        {"lightpost", 0.79f, -5.5f},  {"halo", 0.87f, 0.0f},
                   {"bonus_fast", 0.93f, 3.0f}};
    one.landmarks = {{"gate", 0.0f, 0.0f},       {"grandstand", 0.015f, 28.0f}, {"bridge", 0.5f, 0.0f},
                     {"house", 0.2f, 55.0f},     {"house", 0.34f, -60.0f},     {"house", 0.68f, 52.0f},
                     {"house", 0.84f, -50.0f},   {"tyres", 0.25f, 17.5f},      {"tyres", 0.6f, -17.5f}};

    LevelDesign& two = levels[1];
    two.name = "level2";
    two.number = 2;
    two.size = 1150.0f;
    two.shape = Circuit;
    two.seed = 23;
    two.pickups = {{"bonus_remont", 0.05f, 3.0f}, {"bonus_fast", 0.12f, -3.0f}, {"bonus_slow", 0.22f, 3.0f},
                   {"bonus_plus", 0.3f, 0.0f},    {"bonus_minus", 0.38f, -3.0f}, {"sphere", 0.46f, -4.0f},
                   {"portal", 0.54f, 0.0f},       {"bonus_remont", 0.6f, 3.0f},  {"vortex", 0.66f, 4.0f},
                   {"whirl", 0.74f, -3.0f},       {"lightpost", 0.82f, 5.5f},    {"halo", 0.9f, 0.0f}};
    two.landmarks = {{"gate", 0.0f, 0.0f},     {"grandstand", 0.012f, -28.0f}, {"bridge", 0.07f, 0.0f},
                     {"house", 0.3f, 50.0f},   {"house", 0.45f, -55.0f},      {"house", 0.62f, 50.0f},
                     {"house", 0.93f, 55.0f},  {"tyres", 0.57f, 17.5f},       {"tyres", 0.35f, -17.5f}};
    return levels;
}

std::vector<LevelObject> LevelObjects(const LevelDesign& design, const Track& track)
{
    const float length = track.GetLength();
    std::vector<LevelObject> objects;
    std::map<std::string, int> counts;
    auto numbered = [&](const std::string& model) { return model + std::to_string(++counts[model]); };

    // The starts behind the start line, two by two, facing the way the race
    // runs: the player on the right of the front row with the first
    // opponent beside it, the others behind. The level lifts the opponents
    // by 2 itself, so they are stored that much lower: every car starts
    // just above the road and settles, none drops far enough to count as
    // falling.
    auto start = [&](const std::string& name, float s, float d, float lift) {
        VECTOR3 at = track.Place(s, d);
        at.z += lift;
        objects.push_back(LevelObject{name, at, FacingAlong(track.At(s).forward), {1, 1, 1}});
    };
    start("player", -6.0f, -3.0f, 0.4f);
    const float grid[3][2] = {{-6.0f, 3.0f}, {-14.0f, 3.0f}, {-14.0f, -3.0f}};
    for (int i = 0; i < design.opponents && i < 3; ++i)
        start("enemy" + std::to_string(i + 1), grid[i][0], grid[i][1], 0.4f - 2.0f);
    // The start posts across the start line.
    objects.push_back(LevelObject{"stolb_start_left", track.Place(0.0f, 10.0f), {0, 0, 0, 1}, {1, 1, 1}});
    objects.push_back(LevelObject{"stolb_start_right", track.Place(0.0f, -10.0f), {0, 0, 0, 1}, {1, 1, 1}});

    // The checkpoints: boxes across the road (checkpoint.x is made at its
    // size), the first just past the line, each allowing 20 s more.
    for (int k = 0; k < design.checkpoints; ++k) {
        const float s = 15.0f + float(k) * length / float(design.checkpoints);
        objects.push_back(Model("checkpoint" + std::to_string(k + 1) + ",20", track.Place(s, 0.0f),
                                FacingAlong(track.At(s).forward)));
    }

    // Pick-ups on the road.
    for (const Placement& p : design.pickups) {
        const float s = p.along * length;
        objects.push_back(Model(numbered(p.model), track.Place(s, p.side), FacingAlong(track.At(s).forward)));
    }

    // Landmarks: the gate and the bridge span the road; the others face it.
    for (const Placement& p : design.landmarks) {
        const float s = p.along * length;
        const TrackPoint at = track.At(s);
        VECTOR3 place = track.Place(s, p.side);
        if (std::fabs(p.side) > Track::kApronHalf)
            place.z = track.GroundHeight(place.x, place.y);
        const VECTOR3 facing = p.side == 0.0f ? at.forward : (p.side > 0 ? Right(at) : at.left);
        objects.push_back(Model(numbered(p.model), place, FacingAlong(facing)));
        if (std::string(p.model) == "bridge")
            objects.push_back(LevelObject{"src_bridge", place + VECTOR3(0, 0, 6.5f), {0, 0, 0, 1}, {1, 1, 1}});
    }

    // Crash barriers along the outside of the bends.
    for (float s = 0.0f; s < length; s += 10.0f) {
        const TrackPoint at = track.At(s);
        if (std::fabs(at.curvature) < 1.0f / 220.0f)
            continue;
        const float side = at.curvature > 0 ? -17.5f : 17.5f;
        VECTOR3 place = track.Place(s, side);
        place.z = track.GroundHeight(place.x, place.y);
        objects.push_back(Model(numbered("armco"), place, FacingAlong(Right(at))));
    }

    // A stack of crates and two barrels on the apron: they have bodies, so
    // cars knock them about.
    {
        const float s = 0.3f * length;
        for (int i = 0; i < 3; ++i)
            objects.push_back(Model(numbered("crate"), track.Place(s + 1.2f * float(i), 12.5f) + VECTOR3(0, 0, 0.05f),
                                    FacingAlong(track.At(s).forward)));
        for (int i = 0; i < 2; ++i)
            objects.push_back(Model(numbered("barrel"), track.Place(s + 6.0f + float(i), -12.5f) + VECTOR3(0, 0, 0.05f),
                                    FacingAlong(track.At(s).forward)));
    }

    // Trees: some beside the road, more further out; none close to any
    // part of the road.
    SeedRand(design.seed);
    auto tree = [&](float x, float y) {
        if (std::fabs(x) > design.size * 0.5f - 10.0f || std::fabs(y) > design.size * 0.5f - 10.0f)
            return;
        if (track.Nearest(x, y, 24.0f).distance < 24.0f)
            return;
        const float scale = 0.8f + 0.5f * Random();
        VECTOR3 turn(std::cos(6.2832f * Random()), std::sin(6.2832f * Random()), 0.0f);
        Vec3Normalize(&turn, &turn);
        objects.push_back(Model(numbered(Rand() % 3 == 0 ? "pine" : "tree"), VECTOR3(x, y, track.GroundHeight(x, y)),
                                FacingAlong(turn), VECTOR3(scale, scale, scale)));
    };
    for (int i = 0; i < design.trees; ++i) {
        const float s = Random() * length;
        const float side = (Rand() % 2 ? 1.0f : -1.0f) * (24.0f + 30.0f * Random());
        const VECTOR3 at = track.Place(s, side);
        tree(at.x, at.y);
    }
    for (int i = 0; i < design.forest; ++i)
        tree((Random() - 0.5f) * design.size, (Random() - 0.5f) * design.size);

    // An enemy source out in the country and three mission checkpoints.
    objects.push_back(LevelObject{"src_forest", track.Place(0.75f * length, 40.0f), {0, 0, 0, 1}, {1, 1, 1}});
    for (int k = 1; k <= 3; ++k) {
        const float s = float(k) * 0.25f * length;
        objects.push_back(Model("chk" + std::to_string(k) + "_flag", track.Place(s, 9.5f), FacingAlong(track.At(s).forward)));
    }
    return objects;
}

std::vector<LevelSpline> LevelSplines(const Track& track)
{
    const float length = track.GetLength();
    const int pieces = std::max(8, int(std::ceil(length / 25.0f)));
    const float span = length / float(pieces);
    std::vector<LevelSpline> splines;
    const struct {
        const char* name;
        float d;
    } curves[] = {{"c_path", 0.0f}, {"left", Track::kRoadHalf}, {"right", -Track::kRoadHalf}};
    for (const auto& curve : curves) {
        LevelSpline spline;
        spline.name = curve.name;
        spline.looped = 1;
        // A cubic piece from each point to the next with the curve's own
        // rate of change at both ends (a Hermite piece written as Bezier).
        auto rate = [&](float s) {
            const float h = 0.5f;
            return (track.Place(s + h, curve.d) - track.Place(s - h, curve.d)) * (1.0f / (2.0f * h));
        };
        for (int k = 0; k < pieces; ++k) {
            const float s0 = float(k) * span, s1 = float(k + 1) * span;
            LevelSplineSegment segment;
            segment.p0 = track.Place(s0, curve.d);
            segment.p3 = track.Place(k + 1 == pieces ? 0.0f : s1, curve.d);
            segment.p1 = segment.p0 + rate(s0) * (span / 3.0f);
            segment.p2 = segment.p3 - rate(s1) * (span / 3.0f);
            spline.segments.push_back(segment);
        }
        splines.push_back(spline);
    }
    return splines;
}

} // namespace makelevels
