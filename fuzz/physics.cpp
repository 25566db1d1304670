// Fuzz target: the physics binding fed with what comes from data files and
// scripts: a road mesh (any floats, indices past the vertices) placed
// anywhere, props whose body templates and shapes hold any sizes, masses
// and quaternions, a few steps at any difficulty, ground-height queries at
// any point, a shadow decal over any gathered list, and the physics script
// functions called with arguments of every kind.
//
// Input (little-endian; missing bytes read as zero; a float is its 4 raw
// bytes, so NaN and infinities occur):
//   u8 vertex count, u8 triangle count
//   per vertex 3 floats; per triangle 3 u8 indices
//   3 floats: the road's place; float: its turn about z
//   u8 props (modulo 4), per prop:
//     float mass, 3 floats template sizes, u8 shapes (modulo 3), per shape:
//       u8 kind (modulo 3), 3 floats sizes, float diameter, 3 floats
//       offset, 4 floats quaternion
//     3 floats place, u8 flags (1 particle, 2 wants the controller)
//   u8 steps (modulo 64), u8 difficulty (modulo 4)
//   u8 gathered count, then that many int32 indices for the decal
//   u8 script calls (modulo 8), per call: u8 function (modulo the table
//     without CreatePhysicsWorld),
//     u8 argument count (modulo 5), per argument u8 kind (modulo 6): nil,
//     a float, the road, prop 0, a destroyed object, a string
//   the rest: points (3 floats) for ground heights
//
// The rules checked: ground heights are numbers, decal vertices lie at
// numbers, and once the world is released no data holds a body.
#include "FuzzSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <lua5.1/lua.hpp>

#include "core/GlobalTimer.h"
#include "core/Settings.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "physics/PhysicsScriptFunctions.h"
#include "physics/ShadowDecal.h"
#include "scene/GameObject.h"
#include "scene/RenderObject.h"
#include "script/ScriptObjects.h"

namespace
{
class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t U8() { return m_at < m_size ? m_data[m_at++] : 0; }
    float Float()
    {
        uint8_t raw[4] = {U8(), U8(), U8(), U8()};
        float value;
        std::memcpy(&value, raw, 4);
        return value;
    }
    int32_t I32()
    {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v |= uint32_t(U8()) << (8 * k);
        return int32_t(v);
    }
    VECTOR3 Vector() { return VECTOR3(Float(), Float(), Float()); }
    bool Empty() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

CPGameObject* MeshObject(const char* name)
{
    auto* object = new CPGameObject(name);
    object->SetKind(kRenderNodeMesh);
    object->SetRenderNode(new CPRenderObject(object));
    return object;
}

void CallScriptFunctions(Bytes& in, CPGameObject* road, CPGameObject* prop)
{
    lua_State* L = luaL_newstate();
    // CreatePhysicsWorld reads no argument, and the level's world it makes
    // costs more than all the rest of an input.
    std::vector<const luaL_Reg*> functions;
    for (const luaL_Reg* entry = GetPhysicsScriptFunctions(); entry->name; ++entry)
        if (std::string(entry->name) != "CreatePhysicsWorld")
            functions.push_back(entry);
    auto dead = std::make_unique<CPGameObject>("dead");
    void* deadAddress = static_cast<IPMMObject*>(dead.get());
    dead.reset();
    const int calls = in.U8() % 8;
    for (int call = 0; call < calls; ++call) {
        const luaL_Reg& entry = *functions[in.U8() % functions.size()];
        lua_pushcfunction(L, entry.func);
        const int arguments = in.U8() % 5;
        for (int a = 0; a < arguments; ++a) {
            switch (in.U8() % 6) {
            case 0: lua_pushnil(L); break;
            case 1: lua_pushnumber(L, in.Float()); break;
            case 2: PushScriptObject(L, road); break;
            case 3: PushScriptObject(L, prop); break;
            case 4: lua_pushlightuserdata(L, deadAddress); break;
            default: lua_pushstring(L, "x"); break;
            }
        }
        lua_pcall(L, arguments, 0, 0);
        lua_settop(L, 0);
    }
    lua_close(L);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    static const bool installed = [] {
        InstallPhysicsBinding();
        return true;
    }();
    (void)installed;
    Bytes in(data, size);
    auto physics = std::make_unique<CPPhysics>();
    // Small pools: making the level's (thousands of records) would cost
    // more than everything else an input does.
    PhysicsSizeInfo sizes;
    sizes.rigidBodiesCount = sizes.animatedBodiesCount = sizes.rigidParticleCount = 8;
    sizes.geometriesCount = 32;
    sizes.overlapPairsCount = 64;
    sizes.sensorsCount = sizes.constraintSetsCount = 8;
    sizes.jointsCount = sizes.groupsCount = 16;
    physics->CreateWorld(sizes);

    // The road.
    std::vector<CPVertex> vertices(in.U8());
    const int triangles = in.U8();
    for (CPVertex& v : vertices) {
        v.x = in.Float();
        v.y = in.Float();
        v.z = in.Float();
    }
    std::vector<uint16_t> indices;
    for (int t = 0; t < 3 * triangles; ++t)
        indices.push_back(in.U8());
    std::unique_ptr<CPGameObject> road(MeshObject("road"));
    static_cast<CPRenderObject*>(road->GetRenderNode())->SetMesh(vertices, indices);
    road->SetPosition(in.Vector());
    const float turn = in.Float();
    const float half = std::isfinite(turn) ? std::fmod(turn, 6.3f) * 0.5f : 0.0f;
    road->SetOrientation(QUATERNION(0, 0, std::sin(half), std::cos(half)));
    road->UpdateTransform();
    physics->BuildLevelCollision(road->GetRenderNode());

    // The props.
    std::vector<std::unique_ptr<CPGameObject>> props;
    const int propCount = in.U8() % 4;
    for (int p = 0; p < propCount; ++p) {
        props.emplace_back(MeshObject("prop"));
        CPGameObject* prop = props.back().get();
        IPPhysicsData* template_ = prop->CreatePhysicsData();
        const float mass = in.Float();
        const VECTOR3 sizes = in.Vector();
        template_->SetBody(sizes.x, sizes.y, sizes.z, mass);
        const int shapes = in.U8() % 3;
        for (int s = 0; s < shapes; ++s) {
            const int kind = in.U8() % 3;
            const VECTOR3 shapeSizes = in.Vector();
            const float diameter = in.Float();
            const VECTOR3 offset = in.Vector();
            const QUATERNION q(in.Float(), in.Float(), in.Float(), in.Float());
            if (kind == 1)
                template_->AddCylinderShape(offset, q, diameter, shapeSizes.y, mass);
            else
                template_->AddBoxShape(offset, q, shapeSizes.x, shapeSizes.y, shapeSizes.z, mass);
            if (kind == 2)
                template_->GetShapes().back().kind = 7;  // a kind the engine does not know
        }
        const VECTOR3 place = in.Vector();
        const uint8_t flags = in.U8();
        auto* physicData = static_cast<CPPhysicData*>(template_);
        physicData->SetParticle(flags & 1);
        physicData->SetWantsController(flags & 2);
        if (std::isfinite(place.x) && std::isfinite(place.y) && std::isfinite(place.z))
            prop->SetPosition(place);
        prop->UpdateTransform();
        physics->AddObject(prop, 1, p % 2);
        physicData->SetupRigidBody();
        physics->ActivateObject(prop);
    }

    // The steps.
    const int steps = in.U8() % 64;
    const int savedDifficulty = cam_speed;
    cam_speed = in.U8() % 4;
    g_DeltaTime = 1.0f / 120.0f;
    for (int s = 0; s < steps; ++s)
        physics->Update();
    if (!props.empty())
        RemovePhysicsObject(static_cast<CPPhysicData*>(props.back()->GetPhysicsData()));

    // A decal over a gathered list of any indices.
    std::unique_ptr<CPGameObject> shadow(MeshObject("shadow"));
    shadow->AddPartBox(CPBoundingBox(VECTOR3(), VECTOR3(1, 1, 1)));
    shadow->UpdateTransform();
    if (!props.empty()) {
        auto* data = static_cast<CPPhysicData*>(props[0]->GetPhysicsData());
        const int gathered = in.U8();
        std::vector<int32_t> list;
        for (int n = 0; n < gathered; ++n)
            list.push_back(in.I32());
        if (!list.empty()) {
            data->GatherBuffer() = list;
            data->SetGatheredCount(int32_t(list.size()) + (gathered & 7) - 3);
        }
        BuildProjectedQuad(shadow.get(), props[0]->GetWorldMatrix(), data);
        for (const CPVertex& v : static_cast<CPRenderObject*>(shadow->GetRenderNode())->GetSourceVertices())
            FUZZ_CHECK(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }

    CallScriptFunctions(in, road.get(), props.empty() ? nullptr : props[0].get());

    while (!in.Empty()) {
        const float height = physics->GetGroundHeight(in.Vector());
        FUZZ_CHECK(std::isfinite(height));
    }

    physics->ReleaseAll();
    for (const auto& prop : props)
        FUZZ_CHECK(!prop->GetPhysicsData()->HasBody());
    cam_speed = savedDifficulty;
    props.clear();
    physics.reset();
    return 0;
}
