#pragma once
// The scenes of the physics benchmark and the interface every engine under
// test implements. Scenes are engine-neutral: a static triangle mesh, boxes
// with their start poses, sensor rays fixed to some boxes, and loose rays.
// z is up, gravity 9.8, step 1/60 s, friction 0.5, no restitution.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench
{
constexpr float kStep = 1.0f / 60.0f;
constexpr float kGravity = 9.8f;
constexpr float kFriction = 0.5f;

struct Vec3
{
    float x = 0, y = 0, z = 0;
};

struct BoxSetup
{
    Vec3 size;                     // full sizes
    Vec3 position;
    float rotation[4] = {0, 0, 0, 1};  // quaternion x, y, z, w
    float mass = 1.0f;
    Vec3 velocity;  // at the start
};

// A box driven every step: a push along its long axis (body y) and a yaw
// torque (about body z), each a square wave so the box keeps moving to and
// fro and turning without leaving the field.
struct DriveSetup
{
    int box = 0;
    float push = 0;          // N
    float pushPeriod = 1;    // s
    float torque = 0;        // N m
    float torquePeriod = 1;  // s
    float phase = 0;         // s
};
// The body-frame force and torque of a drive at a step.
void DriveAt(const DriveSetup& drive, int step, Vec3& force, Vec3& torque);

// A ray fixed to a box: origin and whole ray (direction times length) in
// the box's frame.
struct SensorSetup
{
    int box = 0;
    Vec3 origin;
    Vec3 ray;
};

struct RayCast
{
    Vec3 origin;
    Vec3 ray;  // whole ray
};

struct Mesh
{
    std::vector<float> vertices;  // x, y, z per vertex
    std::vector<int32_t> indices; // three per triangle, counter-clockwise seen from above
    int VertexCount() const { return int(vertices.size() / 3); }
    int TriangleCount() const { return int(indices.size() / 3); }
    // Height of the surface under (x, y), or a very low value off the mesh.
    float HeightAt(float x, float y) const;
    // Set for regular grids so HeightAt is O(1).
    float gridOrigin[2] = {0, 0};
    float gridStep = 0;
    int gridCells[2] = {0, 0};
};

struct Scene
{
    std::string name;
    Mesh mesh;
    std::vector<BoxSetup> boxes;
    std::vector<SensorSetup> sensors;
    std::vector<DriveSetup> drives;
    int steps = 0;
    // Engines that can sweep fast bodies between steps are also run so
    // (Bullet's continuous collision), beside their defaults.
    bool continuous = false;
    // Steps before the first box of `hitBoxes` can be reached (the wall
    // scene: the cars' run-up); 0 when the scene has no such phase.
    int quietSteps = 0;
};

// B1 ground: 256 x 256 units in 2-unit quads, z = 0.5 sin(x/10) cos(y/10).
Mesh MakeHeightfield();
// A flat square of the given half size (two triangles).
Mesh MakeFlat(float half);
// B1: n car-sized boxes (2 x 4 x 1) dropped from z 3..10 on a jittered grid.
Scene MakeBoxesOnMesh(int n, const Mesh& field);
// B2: a tower of n unit boxes with gaps of 0.001 on flat ground, 20 s.
Scene MakeTower(int n);
// B3 game load: 12 chassis with 4 downward sensors each and 50 props.
Scene MakeGameLoad(const Mesh& field);
// B4: the game load with the 12 chassis driven every step.
Scene MakeDrivenGameLoad(const Mesh& field);
// Drop table: 30 plates 2 x 4 x thickness, tilted, arriving at the field
// with the given downward speed.
Scene MakeDrop(float speed, float thickness, const Mesh& field);
// A bumpy field 76 x 76 units of square quads of the given side, each
// split in two: z = 0.35 sin(0.9 x) cos(0.7 y) + 0.2 sin(0.37 x + 0.5 y).
Mesh MakeBumpyField(float triangleSize);
// 200 car-sized boxes (2 x 4 x 1) dropped from 1-5 units onto a bumpy field.
Scene MakeDenseDrop(const Mesh& field);
// A road 120 x 260 units of 2-unit quads tilted across by 5 degrees (it
// rises along x), and on it a wall of 120 touching unit boxes (40 along x,
// 3 high) with 12 cars (2 x 4 x 1, mass 4) running at it at 40 m/s along y.
Scene MakeWallRun();
// Where the cars of MakeWallRun start, in its box list.
constexpr int kWallBoxes = 120;
// 100 unit boxes dropped in four staggered layers of 5 x 5 onto flat ground,
// settling into a pile.
Scene MakePile();
// A road 120 x 260 units of 2-unit quads that climbs at 5 degrees along y,
// a wall of 120 touching unit boxes across it (40 along x, 3 high, turned
// with the road) and 12 chassis (2 x 4 x 1, mass 4, with the game load's 4
// sensor rays each) 45 units before it running up the road at it at 40 m/s;
// 360 steps.
Scene MakeCrash();
// A bumpy field 64 x 64 units, z as MakeBumpyField's, of square quads of the
// given side, each split in two.
Mesh MakeBumpyField64(float triangleSize);
// 200 car-sized boxes (2 x 4 x 1) 3.7 units apart, each turned about z at
// random, dropped from 1-2 and 3-4 units (neighbours alternate) onto the
// field; 360 steps.
Scene MakeFieldDrop64(const Mesh& field);
// B3 loose rays: downward rays of 6 units over the field.
std::vector<RayCast> MakeRays(int n);

// What an engine reports about one ray.
struct RayHit
{
    bool hit = false;
    float fraction = 0.0f;  // along the ray
};

class Engine
{
public:
    virtual ~Engine() = default;
    virtual std::string Name() const = 0;
    // Whether this configuration takes part in the scene (a configuration
    // that only differs in how it sweeps fast bodies runs the scenes that
    // ask for that).
    virtual bool Runs(const Scene&) const { return true; }
    // Frees the world of the last Build.
    virtual void Reset() = 0;
    // Builds the world for the scene (timed and measured by the caller).
    virtual bool Build(const Scene& scene) = 0;
    // One step of 1/60 s, sensors included.
    virtual void Step() = 0;
    // Sets the force and torque (body frame, through the centre) that act
    // on box i during the next step only.
    virtual void Drive(int box, const Vec3& force, const Vec3& torque) = 0;
    // Per-stage timing, for engines that have it: on for a separate run
    // whose times are not reported as step times.
    virtual void SetProfiling(bool) {}
    virtual bool StageBreakdown(std::string&) const { return false; }
    // Pose of box i: position and rotation rows (body axes in world).
    virtual void Pose(int box, Vec3& position, float axes[3][3]) const = 0;
    virtual bool IsResting(int box) const = 0;
    // Loose rays against the static mesh; returns the number of hits.
    virtual int CastRays(const std::vector<RayCast>& rays, std::vector<RayHit>& hits) = 0;
    // A hash of every body's whole state (pose, velocities, rest state), bit
    // for bit; 0 for engines that do not give one.
    virtual uint64_t StateHash() const { return 0; }
};

// The engines of this build; names only for those compiled out.
std::vector<std::unique_ptr<Engine>> MakeOurEngines();
std::vector<std::unique_ptr<Engine>> MakeBulletEngines();
std::vector<std::unique_ptr<Engine>> MakeOdeEngines();
}  // namespace bench
