// ODE in the benchmark: dWorldQuickStep with 4 and 20 iterations, a
// sweep-and-prune space, a trimesh ground, at most 4 contacts per pair and
// auto-disable on.
#include <cmath>

#include "BenchScene.h"

#ifdef KOVRANT_BENCH_ODE
#include <ode/ode.h>
#endif

namespace bench
{
#ifdef KOVRANT_BENCH_ODE
namespace
{
constexpr int kMaxContacts = 4;

class OdeEngine : public Engine
{
public:
    explicit OdeEngine(int iterations) : m_iterations(iterations) {}
    ~OdeEngine() override { Release(); }

    std::string Name() const override { return "ODE (quick step, " + std::to_string(m_iterations) + " it)"; }

    void Reset() override { Release(); }

    bool Build(const Scene& scene) override
    {
        Release();
        static const bool initialised = dInitODE2(0) != 0;
        if (!initialised)
            return false;
        m_world = dWorldCreate();
        dWorldSetGravity(m_world, 0, 0, -kGravity);
        dWorldSetQuickStepNumIterations(m_world, m_iterations);
        dWorldSetAutoDisableFlag(m_world, 1);
        m_space = dSweepAndPruneSpaceCreate(nullptr, dSAP_AXES_XYZ);
        m_contacts = dJointGroupCreate(0);

        m_meshVertices = scene.mesh.vertices;
        m_meshIndices.assign(scene.mesh.indices.begin(), scene.mesh.indices.end());
        m_meshData = dGeomTriMeshDataCreate();
        dGeomTriMeshDataBuildSingle(m_meshData, m_meshVertices.data(), 3 * sizeof(float), scene.mesh.VertexCount(),
                                    m_meshIndices.data(), int(m_meshIndices.size()), 3 * sizeof(dTriIndex));
        m_ground = dCreateTriMesh(m_space, m_meshData, nullptr, nullptr, nullptr);

        for (const BoxSetup& setup : scene.boxes)
        {
            dBodyID body = dBodyCreate(m_world);
            dMass mass;
            dMassSetBoxTotal(&mass, setup.mass, setup.size.x, setup.size.y, setup.size.z);
            dBodySetMass(body, &mass);
            dBodySetPosition(body, setup.position.x, setup.position.y, setup.position.z);
            const dQuaternion q = {setup.rotation[3], setup.rotation[0], setup.rotation[1], setup.rotation[2]};
            dBodySetQuaternion(body, q);
            dBodySetLinearVel(body, setup.velocity.x, setup.velocity.y, setup.velocity.z);
            dGeomID geom = dCreateBox(m_space, setup.size.x, setup.size.y, setup.size.z);
            dGeomSetBody(geom, body);
            m_bodies.push_back(body);
        }
        m_sensors = scene.sensors;
        for (const SensorSetup& s : m_sensors)
        {
            const float length = std::sqrt(s.ray.x * s.ray.x + s.ray.y * s.ray.y + s.ray.z * s.ray.z);
            m_sensorRays.push_back(dCreateRay(nullptr, length));
        }
        m_rayGeom = dCreateRay(nullptr, 1.0);
        return true;
    }

    void Step() override
    {
        dSpaceCollide(m_space, this, &OdeEngine::NearCallback);
        dWorldQuickStep(m_world, kStep);
        dJointGroupEmpty(m_contacts);
        for (size_t i = 0; i < m_sensors.size(); ++i)
        {
            const SensorSetup& s = m_sensors[i];
            dVector3 from, dir;
            dBodyGetRelPointPos(m_bodies[s.box], s.origin.x, s.origin.y, s.origin.z, from);
            dBodyVectorToWorld(m_bodies[s.box], s.ray.x, s.ray.y, s.ray.z, dir);
            dGeomRaySet(m_sensorRays[i], from[0], from[1], from[2], dir[0], dir[1], dir[2]);
            dContactGeom c;
            m_sensorSum += dCollide(m_sensorRays[i], m_ground, 1, &c, sizeof(c)) > 0 ? c.depth : 1.0;
        }
    }

    void Drive(int box, const Vec3& force, const Vec3& torque) override
    {
        dBodyID body = m_bodies[box];
        dBodyEnable(body);
        // Accumulated forces are zeroed by each step.
        dBodyAddRelForce(body, force.x, force.y, force.z);
        dBodyAddRelTorque(body, torque.x, torque.y, torque.z);
    }

    void Pose(int box, Vec3& position, float axes[3][3]) const override
    {
        const dReal* p = dBodyGetPosition(m_bodies[box]);
        const dReal* r = dBodyGetRotation(m_bodies[box]);
        position = {float(p[0]), float(p[1]), float(p[2])};
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 3; ++c)
                axes[row][c] = float(r[c * 4 + row]);
    }

    bool IsResting(int box) const override { return !dBodyIsEnabled(m_bodies[box]); }

    int CastRays(const std::vector<RayCast>& rays, std::vector<RayHit>& hits) override
    {
        hits.assign(rays.size(), RayHit());
        int count = 0;
        for (size_t i = 0; i < rays.size(); ++i)
        {
            const RayCast& r = rays[i];
            const double length = std::sqrt(double(r.ray.x) * r.ray.x + double(r.ray.y) * r.ray.y + double(r.ray.z) * r.ray.z);
            dGeomRaySetLength(m_rayGeom, length);
            dGeomRaySet(m_rayGeom, r.origin.x, r.origin.y, r.origin.z, r.ray.x, r.ray.y, r.ray.z);
            dContactGeom c;
            if (dCollide(m_rayGeom, m_ground, 1, &c, sizeof(c)) > 0)
            {
                hits[i].hit = true;
                hits[i].fraction = float(c.depth / length);
                ++count;
            }
        }
        return count;
    }

private:
    static void NearCallback(void* data, dGeomID a, dGeomID b)
    {
        auto* self = static_cast<OdeEngine*>(data);
        dBodyID ba = dGeomGetBody(a), bb = dGeomGetBody(b);
        if (!ba && !bb)
            return;
        dContact contacts[kMaxContacts];
        const int n = dCollide(a, b, kMaxContacts, &contacts[0].geom, sizeof(dContact));
        for (int i = 0; i < n; ++i)
        {
            contacts[i].surface.mode = dContactApprox1;
            contacts[i].surface.mu = kFriction;
            contacts[i].surface.bounce = 0;
            dJointID j = dJointCreateContact(self->m_world, self->m_contacts, &contacts[i]);
            dJointAttach(j, ba, bb);
        }
    }

    void Release()
    {
        for (dGeomID g : m_sensorRays)
            dGeomDestroy(g);
        m_sensorRays.clear();
        if (m_rayGeom)
            dGeomDestroy(m_rayGeom);
        m_rayGeom = nullptr;
        if (m_contacts)
            dJointGroupDestroy(m_contacts);
        if (m_space)
            dSpaceDestroy(m_space);  // destroys its geoms
        if (m_meshData)
            dGeomTriMeshDataDestroy(m_meshData);
        if (m_world)
            dWorldDestroy(m_world);
        m_contacts = nullptr;
        m_space = nullptr;
        m_meshData = nullptr;
        m_world = nullptr;
        m_bodies.clear();
    }

    int m_iterations;
    dWorldID m_world = nullptr;
    dSpaceID m_space = nullptr;
    dJointGroupID m_contacts = nullptr;
    dTriMeshDataID m_meshData = nullptr;
    dGeomID m_ground = nullptr;
    dGeomID m_rayGeom = nullptr;
    std::vector<float> m_meshVertices;
    std::vector<dTriIndex> m_meshIndices;
    std::vector<dBodyID> m_bodies;
    std::vector<SensorSetup> m_sensors;
    std::vector<dGeomID> m_sensorRays;
    double m_sensorSum = 0;
};
}  // namespace

std::vector<std::unique_ptr<Engine>> MakeOdeEngines()
{
    std::vector<std::unique_ptr<Engine>> engines;
    engines.push_back(std::make_unique<OdeEngine>(4));
    engines.push_back(std::make_unique<OdeEngine>(20));
    return engines;
}
#else
std::vector<std::unique_ptr<Engine>> MakeOdeEngines() { return {}; }
#endif
}  // namespace bench
