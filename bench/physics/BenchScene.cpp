#include "BenchScene.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace bench
{
namespace
{
constexpr float kFieldHalf = 128.0f;
constexpr float kFieldStep = 2.0f;

void Quaternion(float axisX, float axisY, float axisZ, float angle, float out[4])
{
    const float len = std::sqrt(axisX * axisX + axisY * axisY + axisZ * axisZ);
    const float s = std::sin(angle * 0.5f) / (len > 0 ? len : 1.0f);
    out[0] = axisX * s;
    out[1] = axisY * s;
    out[2] = axisZ * s;
    out[3] = std::cos(angle * 0.5f);
}
// n car-sized boxes (2 x 4 x 1) on a square grid of `side` columns and the
// given spacing round the origin, each moved by up to `jitter` and turned a
// little, their centres `low` to `high` above the scene's surface.
void DropCarBoxes(Scene& s, int n, int side, float spacing, float jitterSize, float low, float high, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-jitterSize, jitterSize), height(low, high), angle(0.0f, 6.2831853f);
    for (int k = 0; k < n; ++k)
    {
        BoxSetup b;
        b.size = {2, 4, 1};
        const int gx = k % side, gy = k / side;
        b.position.x = (gx - 0.5f * (side - 1)) * spacing + jitter(rng);
        b.position.y = (gy - 0.5f * (side - 1)) * spacing + jitter(rng);
        b.position.z = height(rng) + s.mesh.HeightAt(b.position.x, b.position.y);
        Quaternion(jitter(rng), jitter(rng), 1.0f, angle(rng) * 0.1f, b.rotation);
        s.boxes.push_back(b);
    }
}
}  // namespace

float Mesh::HeightAt(float x, float y) const
{
    if (gridStep <= 0)
        return -1e9f;
    const float fx = (x - gridOrigin[0]) / gridStep, fy = (y - gridOrigin[1]) / gridStep;
    const int i = int(std::floor(fx)), j = int(std::floor(fy));
    if (i < 0 || j < 0 || i >= gridCells[0] || j >= gridCells[1])
        return -1e9f;
    const int row = gridCells[0] + 1;
    auto z = [&](int a, int b) { return vertices[3 * (b * row + a) + 2]; };
    const float u = fx - i, v = fy - j;
    // Each quad is split along its (i, j)-(i+1, j+1) diagonal.
    if (u >= v)
        return z(i, j) + u * (z(i + 1, j) - z(i, j)) + v * (z(i + 1, j + 1) - z(i + 1, j));
    return z(i, j) + v * (z(i, j + 1) - z(i, j)) + u * (z(i + 1, j + 1) - z(i, j + 1));
}

// A regular grid of square quads over [x0, x0 + cellsX step] x [y0, y0 +
// cellsY step], each split along its (i, j)-(i+1, j+1) diagonal, heights
// from the function.
template <class Height>
Mesh MakeGridMesh(float x0, float y0, float step, int cellsX, int cellsY, Height height)
{
    Mesh m;
    m.vertices.reserve(size_t(3) * size_t(cellsX + 1) * size_t(cellsY + 1));
    for (int j = 0; j <= cellsY; ++j)
        for (int i = 0; i <= cellsX; ++i)
        {
            const float x = x0 + i * step, y = y0 + j * step;
            m.vertices.insert(m.vertices.end(), {x, y, height(x, y)});
        }
    const int row = cellsX + 1;
    m.indices.reserve(size_t(6) * size_t(cellsX) * size_t(cellsY));
    for (int j = 0; j < cellsY; ++j)
        for (int i = 0; i < cellsX; ++i)
        {
            const int a = j * row + i, b = a + 1, c = a + row + 1, d = a + row;
            m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
        }
    m.gridOrigin[0] = x0;
    m.gridOrigin[1] = y0;
    m.gridStep = step;
    m.gridCells[0] = cellsX;
    m.gridCells[1] = cellsY;
    return m;
}

Mesh MakeHeightfield()
{
    const int cells = int(2 * kFieldHalf / kFieldStep);
    return MakeGridMesh(-kFieldHalf, -kFieldHalf, kFieldStep, cells, cells,
                        [](float x, float y) { return 0.5f * std::sin(x / 10.0f) * std::cos(y / 10.0f); });
}

Mesh MakeBumpyField(float triangleSize)
{
    constexpr float kHalf = 38.0f;
    const int cells = int(std::lround(2 * kHalf / triangleSize));
    return MakeGridMesh(-kHalf, -kHalf, 2 * kHalf / float(cells), cells, cells, [](float x, float y) {
        return 0.35f * std::sin(0.9f * x) * std::cos(0.7f * y) + 0.2f * std::sin(0.37f * x + 0.5f * y);
    });
}

Mesh MakeFlat(float half)
{
    Mesh m;
    m.vertices = {-half, -half, 0, half, -half, 0, half, half, 0, -half, half, 0};
    m.indices = {0, 1, 2, 0, 2, 3};
    m.gridOrigin[0] = m.gridOrigin[1] = -half;
    m.gridStep = 2 * half;
    m.gridCells[0] = m.gridCells[1] = 1;
    return m;
}

Scene MakeBoxesOnMesh(int n, const Mesh& field)
{
    Scene s;
    s.name = "B1 boxes on mesh";
    s.mesh = field;
    s.steps = 1200;
    DropCarBoxes(s, n, int(std::ceil(std::sqrt(double(n)))), 7.0f, 1.0f, 3.0f, 10.0f, uint32_t(20240 + n));
    return s;
}

Scene MakeTower(int n)
{
    Scene s;
    s.name = "B2 tower";
    s.mesh = MakeFlat(20.0f);
    s.steps = 1200;
    for (int k = 0; k < n; ++k)
    {
        BoxSetup b;
        b.size = {1, 1, 1};
        b.position.z = 0.5f + k * 1.001f + 0.001f;
        s.boxes.push_back(b);
    }
    return s;
}

Scene MakeGameLoad(const Mesh& field)
{
    Scene s;
    s.name = "B3 game load";
    s.mesh = field;
    s.steps = 1200;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), prop(0.4f, 1.0f);
    for (int c = 0; c < 12; ++c)
    {
        BoxSetup b;
        b.size = {2, 4, 1};
        b.position.x = (c % 4 - 1.5f) * 8.0f;
        b.position.y = (c / 4 - 1.0f) * 10.0f;
        b.position.z = field.HeightAt(b.position.x, b.position.y) + 1.2f;
        s.boxes.push_back(b);
        for (int w = 0; w < 4; ++w)
        {
            SensorSetup sensor;
            sensor.box = c;
            sensor.origin = {(w & 1) ? 0.8f : -0.8f, (w & 2) ? 1.6f : -1.6f, -0.4f};
            sensor.ray = {0, 0, -1.0f};
            s.sensors.push_back(sensor);
        }
    }
    for (int p = 0; p < 50; ++p)
    {
        BoxSetup b;
        const float e = prop(rng);
        b.size = {e, e, e};
        b.position.x = u(rng) * 40.0f;
        b.position.y = u(rng) * 40.0f;
        b.position.z = field.HeightAt(b.position.x, b.position.y) + 0.5f * e + 0.6f + (u(rng) + 1.0f);
        b.mass = 0.5f;
        s.boxes.push_back(b);
    }
    return s;
}

void DriveAt(const DriveSetup& drive, int step, Vec3& force, Vec3& torque)
{
    const float t = float(step) * kStep + drive.phase;
    auto wave = [t](float period) { return std::fmod(t, period) < 0.5f * period ? 1.0f : -1.0f; };
    force = {0, drive.push * wave(drive.pushPeriod), 0};
    torque = {0, 0, drive.torque * wave(drive.torquePeriod)};
}

Scene MakeDrivenGameLoad(const Mesh& field)
{
    Scene s = MakeGameLoad(field);
    s.name = "B4 driven game load";
    // Mass 1 on friction 0.5: 4.9 N holds a chassis, so 8 N slides it at
    // about 3 m/s^2 each way, and 3 N m turns it while it slides.
    for (int c = 0; c < 12; ++c)
    {
        DriveSetup d;
        d.box = c;
        d.push = 8.0f;
        d.pushPeriod = 4.0f;
        d.torque = 3.0f;
        d.torquePeriod = 3.0f;
        d.phase = 0.37f * float(c);
        s.drives.push_back(d);
    }
    return s;
}

Scene MakeDrop(float speed, float thickness, const Mesh& field)
{
    Scene s;
    s.name = "drop";
    s.mesh = field;
    s.steps = 180;
    s.continuous = true;
    std::mt19937 rng(uint32_t(1000 + 10 * speed + 100 * thickness));
    std::uniform_real_distribution<float> jitter(-1.0f, 1.0f), yaw(-3.14159265f, 3.14159265f), tilt(0.05f, 0.35f);
    for (int k = 0; k < 30; ++k)
    {
        BoxSetup b;
        b.size = {2, 4, thickness};
        b.position.x = float(k % 6 - 2.5f) * 9.0f + jitter(rng);
        b.position.y = float(k / 6 - 2.0f) * 9.0f + jitter(rng);
        // A tilt about a horizontal axis, then a turn about z.
        const float heading = yaw(rng), lean = tilt(rng), across = yaw(rng);
        float q1[4], q2[4];
        Quaternion(std::cos(across), std::sin(across), 0.0f, lean, q1);
        Quaternion(0, 0, 1, heading, q2);
        // q = q1 * q2 (Hamilton): the turn first, then the tilt.
        b.rotation[0] = q1[3] * q2[0] + q1[0] * q2[3] + q1[1] * q2[2] - q1[2] * q2[1];
        b.rotation[1] = q1[3] * q2[1] - q1[0] * q2[2] + q1[1] * q2[3] + q1[2] * q2[0];
        b.rotation[2] = q1[3] * q2[2] + q1[0] * q2[1] - q1[1] * q2[0] + q1[2] * q2[3];
        b.rotation[3] = q1[3] * q2[3] - q1[0] * q2[0] - q1[1] * q2[1] - q1[2] * q2[2];
        // Lowest corner 0.3 above the surface: it lands within a step or two
        // at about the given speed.
        const float x = b.rotation[0], y = b.rotation[1], z = b.rotation[2], w = b.rotation[3];
        const float zx = 2 * (x * z - w * y), zy = 2 * (y * z + w * x), zz = 1 - 2 * (x * x + y * y);
        const float reach = std::fabs(zx) * 1.0f + std::fabs(zy) * 2.0f + std::fabs(zz) * 0.5f * thickness;
        b.position.z = field.HeightAt(b.position.x, b.position.y) + reach + 0.3f;
        b.velocity = {0, 0, -speed};
        s.boxes.push_back(b);
    }
    return s;
}

Scene MakeDenseDrop(const Mesh& field)
{
    Scene s;
    s.name = "dense drop";
    s.mesh = field;
    s.steps = 600;
    s.continuous = true;
    // Their lowest point 1 to 5 above the surface.
    DropCarBoxes(s, 200, 15, 4.6f, 0.5f, 1.5f, 5.5f, 4242u);
    return s;
}

// A car's chassis (2 x 4 x 1, mass 4) turned with the road.
BoxSetup CarChassis(const Vec3& position, const float rotation[4], const Vec3& velocity)
{
    BoxSetup b;
    b.size = {2, 4, 1};
    b.mass = 4.0f;
    b.position = position;
    std::copy(rotation, rotation + 4, b.rotation);
    b.velocity = velocity;
    return b;
}

// 40 columns of 3 unit boxes, face on face, turned with the road; onRoad
// places (across, 0, height above the road).
template <class OnRoad>
void AddWallOfBoxes(Scene& s, const float rotation[4], OnRoad onRoad)
{
    for (int c = 0; c < 40; ++c)
        for (int k = 0; k < 3; ++k)
        {
            BoxSetup b;
            b.size = {1, 1, 1};
            b.position = onRoad(float(c) - 19.5f, 0.0f, 0.5f + float(k));
            std::copy(rotation, rotation + 4, b.rotation);
            s.boxes.push_back(b);
        }
}

Scene MakeWallRun()
{
    Scene s;
    s.name = "wall run";
    s.steps = 600;
    s.continuous = true;
    const float tilt = 5.0f * 3.14159265f / 180.0f, rise = std::tan(tilt);
    // Wide and long enough that what the cars throw about stays on it.
    s.mesh = MakeGridMesh(-60.0f, -90.0f, 2.0f, 60, 130, [rise](float x, float) { return x * rise; });
    // Every box turned with the road: its x axis up the slope, z along the normal.
    const float q[4] = {0.0f, -std::sin(0.5f * tilt), 0.0f, std::cos(0.5f * tilt)};
    const Vec3 along = {std::cos(tilt), 0.0f, std::sin(tilt)}, up = {-std::sin(tilt), 0.0f, std::cos(tilt)};
    auto onRoad = [&](float u, float y, float h) {
        // u along the slope from x = 0, h along the normal.
        return Vec3{along.x * u + up.x * h, y, along.z * u + up.z * h};
    };
    // The wall: 40 columns of 3 boxes, face on face, along the slope at y = 0.
    AddWallOfBoxes(s, q, onRoad);
    // 12 cars 45 units before it, 3 apart, just clear of the road.
    for (int c = 0; c < 12; ++c)
        s.boxes.push_back(CarChassis(onRoad(3.0f * (float(c) - 5.5f), -45.0f, 0.51f), q, {0, 40.0f, 0}));
    // At 40 m/s, slowed by friction, the first car reaches the wall after
    // about 1.1 s.
    s.quietSteps = 60;
    return s;
}

Scene MakeCrash()
{
    Scene s;
    s.name = "crash";
    s.steps = 360;
    s.continuous = true;
    const float tilt = 5.0f * 3.14159265f / 180.0f, rise = std::tan(tilt);
    s.mesh = MakeGridMesh(-60.0f, -90.0f, 2.0f, 60, 130, [rise](float, float y) { return y * rise; });
    // Every box turned with the road: its y axis up the slope, z along the normal.
    const float q[4] = {std::sin(0.5f * tilt), 0.0f, 0.0f, std::cos(0.5f * tilt)};
    const Vec3 along = {0.0f, std::cos(tilt), std::sin(tilt)}, up = {0.0f, -std::sin(tilt), std::cos(tilt)};
    auto onRoad = [&](float x, float v, float h) {
        // v along the slope from y = 0, h along the normal.
        return Vec3{x, along.y * v + up.y * h, along.z * v + up.z * h};
    };
    // The wall across the road at v = 0.
    AddWallOfBoxes(s, q, onRoad);
    for (int c = 0; c < 12; ++c)
    {
        s.boxes.push_back(CarChassis(onRoad(3.0f * (float(c) - 5.5f), -45.0f, 0.51f), q,
                                     {along.x * 40.0f, along.y * 40.0f, along.z * 40.0f}));
        for (int w = 0; w < 4; ++w)
        {
            SensorSetup sensor;
            sensor.box = kWallBoxes + c;
            sensor.origin = {(w & 1) ? 0.8f : -0.8f, (w & 2) ? 1.6f : -1.6f, -0.4f};
            sensor.ray = {0, 0, -1.0f};
            s.sensors.push_back(sensor);
        }
    }
    s.quietSteps = 60;
    return s;
}

Mesh MakeBumpyField64(float triangleSize)
{
    constexpr float kHalf = 32.0f;
    const int cells = int(std::lround(2 * kHalf / triangleSize));
    return MakeGridMesh(-kHalf, -kHalf, 2 * kHalf / float(cells), cells, cells, [](float x, float y) {
        return 0.35f * std::sin(0.9f * x) * std::cos(0.7f * y) + 0.2f * std::sin(0.37f * x + 0.5f * y);
    });
}

Scene MakeFieldDrop64(const Mesh& field)
{
    Scene s;
    s.name = "field drop";
    s.mesh = field;
    s.steps = 360;
    s.continuous = true;
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> jitter(-0.4f, 0.4f), drop(0.0f, 0.9f), turn(-3.1f, 3.1f);
    for (int k = 0; k < 200; ++k)
    {
        const int i = k % 14, j = k / 14;
        BoxSetup b;
        b.size = {2, 4, 1};
        b.position.x = -24.0f + 3.7f * float(i) + jitter(rng);
        b.position.y = -26.0f + 3.7f * float(j) + jitter(rng);
        // Neighbours along x and y start at least a metre apart in height,
        // so no two boxes overlap whatever their turns.
        const float lowest = ((i + j) & 1) ? 3.0f : 1.0f;
        b.position.z = field.HeightAt(b.position.x, b.position.y) + 0.5f + lowest + drop(rng);
        Quaternion(0.0f, 0.0f, 1.0f, turn(rng), b.rotation);
        s.boxes.push_back(b);
    }
    return s;
}

Scene MakePile()
{
    Scene s;
    s.name = "pile";
    s.mesh = MakeGridMesh(-30.0f, -30.0f, 2.0f, 30, 30, [](float, float) { return 0.0f; });
    s.steps = 1200;
    s.continuous = true;
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> jitter(-0.1f, 0.1f), turn(-0.25f, 0.25f);
    // Every other layer is shifted by half a spacing, so its boxes come
    // down on the edges of the ones below and tumble into a heap. Turned by
    // at most 0.25 rad, no two boxes overlap at the start.
    for (int layer = 0; layer < 4; ++layer)
        for (int k = 0; k < 25; ++k)
        {
            BoxSetup b;
            b.size = {1, 1, 1};
            const float shift = (layer & 1) ? 0.75f : 0.0f;
            b.position.x = float(k % 5 - 2) * 1.5f + shift + jitter(rng);
            b.position.y = float(k / 5 - 2) * 1.5f + shift + jitter(rng);
            b.position.z = 0.8f + 1.6f * float(layer);
            Quaternion(turn(rng), turn(rng), 1.0f, turn(rng), b.rotation);
            s.boxes.push_back(b);
        }
    return s;
}

std::vector<RayCast> MakeRays(int n)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-120.0f, 120.0f);
    std::vector<RayCast> rays;
    for (int i = 0; i < n; ++i)
    {
        RayCast r;
        r.origin = {u(rng), u(rng), 3.0f};
        r.ray = {0.3f, -0.2f, -6.0f};
        rays.push_back(r);
    }
    return rays;
}
}  // namespace bench
