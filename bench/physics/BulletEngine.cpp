// Bullet in the benchmark: sequential impulse with its sweep-and-prune
// broad phase (like ours) and 4 iterations, and with its default dynamic
// AABB tree and 10 iterations. Static BVH triangle mesh, box shapes,
// stepSimulation(1/60, 0). Each of the two as it comes (no continuous
// collision) and, in the scenes that ask for it, with continuous collision
// on as well.
#include <algorithm>

#include "BenchScene.h"

#ifdef KOVRANT_BENCH_BULLET
#include <btBulletDynamicsCommon.h>
#endif

namespace bench
{
#ifdef KOVRANT_BENCH_BULLET
namespace
{
class BulletEngine : public Engine
{
public:
    BulletEngine(bool sweep, int iterations, bool continuous)
        : m_sweep(sweep), m_iterations(iterations), m_continuous(continuous)
    {
    }
    ~BulletEngine() override { Release(); }

    std::string Name() const override
    {
        return std::string("Bullet (") + (m_sweep ? "axis sweep" : "AABB tree") + ", " + std::to_string(m_iterations) +
               " it" + (m_continuous ? ", CCD" : "") + ")";
    }
    bool Runs(const Scene& scene) const override { return !m_continuous || scene.continuous; }

    void Reset() override { Release(); }

    bool Build(const Scene& scene) override
    {
        Release();
        m_config = new btDefaultCollisionConfiguration();
        m_dispatcher = new btCollisionDispatcher(m_config);
        if (m_sweep)
            m_broadphase = new btAxisSweep3(btVector3(-200, -200, -50), btVector3(200, 200, 100), 1024);
        else
            m_broadphase = new btDbvtBroadphase();
        m_solver = new btSequentialImpulseConstraintSolver();
        m_world = new btDiscreteDynamicsWorld(m_dispatcher, m_broadphase, m_solver, m_config);
        m_world->setGravity(btVector3(0, 0, -kGravity));
        m_world->getSolverInfo().m_numIterations = m_iterations;

        m_mesh = new btTriangleIndexVertexArray(scene.mesh.TriangleCount(), const_cast<int*>(scene.mesh.indices.data()),
                                                3 * sizeof(int), scene.mesh.VertexCount(),
                                                const_cast<btScalar*>(scene.mesh.vertices.data()), 3 * sizeof(float));
        m_groundShape = new btBvhTriangleMeshShape(m_mesh, true);
        btRigidBody::btRigidBodyConstructionInfo groundInfo(0, nullptr, m_groundShape);
        groundInfo.m_friction = kFriction;
        groundInfo.m_restitution = 0;
        m_ground = new btRigidBody(groundInfo);
        m_world->addRigidBody(m_ground);

        for (const BoxSetup& setup : scene.boxes)
        {
            auto* shape = new btBoxShape(btVector3(setup.size.x / 2, setup.size.y / 2, setup.size.z / 2));
            m_shapes.push_back(shape);
            btVector3 inertia;
            shape->calculateLocalInertia(setup.mass, inertia);
            btTransform t(btQuaternion(setup.rotation[0], setup.rotation[1], setup.rotation[2], setup.rotation[3]),
                          btVector3(setup.position.x, setup.position.y, setup.position.z));
            auto* motion = new btDefaultMotionState(t);
            m_motions.push_back(motion);
            btRigidBody::btRigidBodyConstructionInfo info(setup.mass, motion, shape, inertia);
            info.m_friction = kFriction;
            info.m_restitution = 0;
            auto* body = new btRigidBody(info);
            body->setLinearVelocity(btVector3(setup.velocity.x, setup.velocity.y, setup.velocity.z));
            if (m_continuous)
            {
                // A body that moves more than a quarter of its thinnest side
                // in a step is swept with a sphere a little smaller than it.
                const float least = std::min(setup.size.x, std::min(setup.size.y, setup.size.z));
                body->setCcdMotionThreshold(0.25f * least);
                body->setCcdSweptSphereRadius(0.4f * least);
            }
            m_world->addRigidBody(body);
            m_bodies.push_back(body);
        }
        m_sensors = scene.sensors;
        return true;
    }

    void Step() override
    {
        m_world->stepSimulation(kStep, 0);
        // The chassis probes: one ray test each.
        for (const SensorSetup& s : m_sensors)
        {
            const btTransform& t = m_bodies[s.box]->getWorldTransform();
            const btVector3 from = t * btVector3(s.origin.x, s.origin.y, s.origin.z);
            const btVector3 to = from + t.getBasis() * btVector3(s.ray.x, s.ray.y, s.ray.z);
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            m_world->rayTest(from, to, result);
            m_sensorSum += result.hasHit() ? result.m_closestHitFraction : 1.0f;
        }
    }

    void Drive(int box, const Vec3& force, const Vec3& torque) override
    {
        btRigidBody* body = m_bodies[box];
        const btMatrix3x3& basis = body->getWorldTransform().getBasis();
        body->activate(true);
        // Forces are cleared at the end of each stepSimulation.
        body->applyCentralForce(basis * btVector3(force.x, force.y, force.z));
        body->applyTorque(basis * btVector3(torque.x, torque.y, torque.z));
    }

    void Pose(int box, Vec3& position, float axes[3][3]) const override
    {
        const btTransform& t = m_bodies[box]->getWorldTransform();
        position = {float(t.getOrigin().x()), float(t.getOrigin().y()), float(t.getOrigin().z())};
        const btMatrix3x3& m = t.getBasis();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                axes[r][c] = float(m[c][r]);  // row r = body axis r in world
    }

    bool IsResting(int box) const override { return m_bodies[box]->getActivationState() == ISLAND_SLEEPING; }

    int CastRays(const std::vector<RayCast>& rays, std::vector<RayHit>& hits) override
    {
        hits.assign(rays.size(), RayHit());
        int count = 0;
        for (size_t i = 0; i < rays.size(); ++i)
        {
            const btVector3 from(rays[i].origin.x, rays[i].origin.y, rays[i].origin.z);
            const btVector3 to = from + btVector3(rays[i].ray.x, rays[i].ray.y, rays[i].ray.z);
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            m_world->rayTest(from, to, result);
            if (result.hasHit())
            {
                hits[i].hit = true;
                hits[i].fraction = float(result.m_closestHitFraction);
                ++count;
            }
        }
        return count;
    }

private:
    void Release()
    {
        if (m_world)
        {
            for (btRigidBody* b : m_bodies)
                m_world->removeRigidBody(b);
            if (m_ground)
                m_world->removeRigidBody(m_ground);
        }
        for (btRigidBody* b : m_bodies)
            delete b;
        for (btMotionState* m : m_motions)
            delete m;
        for (btCollisionShape* s : m_shapes)
            delete s;
        m_bodies.clear();
        m_motions.clear();
        m_shapes.clear();
        delete m_ground;
        delete m_groundShape;
        delete m_mesh;
        delete m_world;
        delete m_solver;
        delete m_broadphase;
        delete m_dispatcher;
        delete m_config;
        m_ground = nullptr;
        m_groundShape = nullptr;
        m_mesh = nullptr;
        m_world = nullptr;
        m_solver = nullptr;
        m_broadphase = nullptr;
        m_dispatcher = nullptr;
        m_config = nullptr;
    }

    bool m_sweep;
    int m_iterations;
    bool m_continuous;
    btDefaultCollisionConfiguration* m_config = nullptr;
    btCollisionDispatcher* m_dispatcher = nullptr;
    btBroadphaseInterface* m_broadphase = nullptr;
    btSequentialImpulseConstraintSolver* m_solver = nullptr;
    btDiscreteDynamicsWorld* m_world = nullptr;
    btTriangleIndexVertexArray* m_mesh = nullptr;
    btBvhTriangleMeshShape* m_groundShape = nullptr;
    btRigidBody* m_ground = nullptr;
    std::vector<btRigidBody*> m_bodies;
    std::vector<btMotionState*> m_motions;
    std::vector<btCollisionShape*> m_shapes;
    std::vector<SensorSetup> m_sensors;
    double m_sensorSum = 0;
};
}  // namespace

std::vector<std::unique_ptr<Engine>> MakeBulletEngines()
{
    static_assert(sizeof(btScalar) == sizeof(float), "compare in single precision");
    std::vector<std::unique_ptr<Engine>> engines;
    for (const bool continuous : {false, true})
    {
        engines.push_back(std::make_unique<BulletEngine>(true, 4, continuous));
        engines.push_back(std::make_unique<BulletEngine>(false, 10, continuous));
    }
    return engines;
}
#else
std::vector<std::unique_ptr<Engine>> MakeBulletEngines() { return {}; }
#endif
}  // namespace bench
