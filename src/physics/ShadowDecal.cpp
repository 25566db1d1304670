#include "physics/ShadowDecal.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <vector>

#include "core/RoomByHalves.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "render/Vertex.h"
#include "scene/GameObject.h"
#include "scene/RenderObject.h"

namespace
{
// How far the decal floats above the road, against z-fighting.
constexpr float kLift = 0.03f;
// How far the footprint reaches past the shadow object's box on each side.
constexpr float kMargin = 0.1f;

float Cross(const VECTOR2& a, const VECTOR2& b) { return a.x * b.y - a.y * b.x; }
float Dot(const VECTOR2& a, const VECTOR2& b) { return a.x * b.x + a.y * b.y; }

// A road triangle by its vertex numbers, in ascending order.
using VertexKey = std::array<int32_t, 3>;

// The three vertex indices in rising order (three compares, no sort call).
VertexKey SortedKey(int32_t a, int32_t b, int32_t c)
{
    if (a > b)
        std::swap(a, b);
    if (b > c)
        std::swap(b, c);
    if (a > b)
        std::swap(a, b);
    return {a, b, c};
}

// A set of vertex keys, emptied in one step: each slot holds the stamp of
// the use it was filled in.
class KeyTable
{
public:
    // Room for count keys at most, and none held.
    void Start(int32_t count)
    {
        size_t wanted = 16;
        while (wanted < size_t(std::max(count, 1)) * 2)
            wanted *= 2;
        if (wanted > m_slots.size()) {
            m_slots.assign(wanted, Slot());
            m_stamp = 0;
        }
        if (++m_stamp == 0) {
            std::fill(m_slots.begin(), m_slots.end(), Slot());
            m_stamp = 1;
        }
    }
    // False when the key is held already; otherwise it is now.
    bool Insert(const VertexKey& key)
    {
        const size_t mask = m_slots.size() - 1;
        uint32_t hash = uint32_t(key[0]) * 0x9E3779B1u;
        hash = (hash ^ uint32_t(key[1])) * 0x85EBCA77u;
        hash = (hash ^ uint32_t(key[2])) * 0xC2B2AE3Du;
        for (size_t at = (hash ^ (hash >> 15)) & mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.stamp != m_stamp) {
                slot.stamp = m_stamp;
                slot.key = key;
                return true;
            }
            if (slot.key == key)
                return false;
        }
    }

private:
    struct Slot {
        VertexKey key{};
        uint32_t stamp = 0;
    };
    std::vector<Slot> m_slots;
    uint32_t m_stamp = 0;
};

KeyTable& LaidTriangles()
{
    // With room for the most a decal can hold from the start.
    static thread_local KeyTable table = [] {
        KeyTable made;
        made.Start(CPPhysicData::kGatherCapacity);
        return made;
    }();
    return table;
}

// The most room any decal has taken: every decal takes at least that much
// when it grows, so a car that meets a denser stretch of road than it met
// before finds the room another car made there.
size_t& MostDecalRoom()
{
    static thread_local size_t most = 0;
    return most;
}

// The affine frame of a rectangle: O + u E1 + v E2.
struct Frame {
    VECTOR2 origin, edge1, edge2;
    float det = 0.0f;

    Frame(const VECTOR2& o, const VECTOR2& e1, const VECTOR2& e2) : origin(o), edge1(e1), edge2(e2)
    {
        det = Cross(e1, e2);
    }
    // Edges that span an area: not parallel, not zero, nothing that is not
    // a number.
    bool Invertible() const
    {
        const float scale = std::sqrt(Dot(edge1, edge1) * Dot(edge2, edge2));
        return std::isfinite(det) && std::isfinite(scale) && std::fabs(det) > 1e-6f * scale && det != 0.0f;
    }
    // (u, v) of a point.
    VECTOR2 Coordinates(const VECTOR2& p) const
    {
        const VECTOR2 d(p.x - origin.x, p.y - origin.y);
        return VECTOR2(Cross(d, edge2) / det, Cross(edge1, d) / det);
    }
    VECTOR2 Point(float u, float v) const
    {
        return VECTOR2(origin.x + u * edge1.x + v * edge2.x, origin.y + u * edge1.y + v * edge2.y);
    }
};
}

void FitDecalRectangle(VECTOR2& origin, VECTOR2& edge1, VECTOR2& edge2, const VECTOR2& q)
{
    const Frame frame(origin, edge1, edge2);
    if (frame.Invertible()) {
        float uMin = 0.0f, uMax = 1.0f, vMin = 0.0f, vMax = 1.0f;
        const VECTOR2 points[3] = {q, VECTOR2(q.x + edge1.x, q.y + edge1.y), VECTOR2(q.x + edge2.x, q.y + edge2.y)};
        for (const VECTOR2& p : points) {
            const VECTOR2 c = frame.Coordinates(p);
            uMin = std::min(uMin, c.x);
            uMax = std::max(uMax, c.x);
            vMin = std::min(vMin, c.y);
            vMax = std::max(vMax, c.y);
        }
        const VECTOR2 o = frame.Point(uMin, vMin);
        const VECTOR2 e1 = frame.Point(uMax, vMin), e2 = frame.Point(uMin, vMax);
        origin = o;
        edge1 = VECTOR2(e1.x - o.x, e1.y - o.y);
        edge2 = VECTOR2(e2.x - o.x, e2.y - o.y);
        return;
    }
    const VECTOR2 toQ(q.x - origin.x, q.y - origin.y);
    if (Dot(edge1, edge1) <= 1e-30f) {
        edge1 = toQ;
        return;
    }
    if (Dot(edge2, edge2) <= 1e-30f) {
        edge2 = toQ;
        return;
    }
    // Parallel edges: stretch E1 over E2's reach, then E2 towards Q.
    const float t = Dot(edge1, edge2) / Dot(edge1, edge1);
    VECTOR2 q2 = q;
    if (t < 0.0f) {
        origin = VECTOR2(origin.x + t * edge1.x, origin.y + t * edge1.y);
        q2 = VECTOR2(q2.x + t * edge1.x, q2.y + t * edge1.y);
        edge1 = VECTOR2(edge1.x * (1.0f - t), edge1.y * (1.0f - t));
    } else if (t > 1.0f) {
        edge1 = edge2;
    }
    edge2 = VECTOR2(q2.x - origin.x, q2.y - origin.y);
}

void BuildProjectedQuad(CPGameObject* shadow, const MATRIX& world, const CPPhysicData* data)
{
    auto* mesh = shadow ? dynamic_cast<CPRenderObject*>(shadow->GetRenderNode()) : nullptr;
    if (!mesh)
        return;
    // A shadow model without a box has no footprint (the empty box's
    // half-size is negative: laid out, it would cover the whole level).
    const VECTOR3 half = shadow->GetPickBox().half;
    if (!(half.x >= 0.0f && half.y >= 0.0f && half.z >= 0.0f))
        return;
    const float hx = half.x, hy = half.y, hz = half.z;
    const VECTOR3 local[4] = {
        VECTOR3(-hx - kMargin, -hy - kMargin, -hz),
        VECTOR3(hx + kMargin, -hy - kMargin, -hz),
        VECTOR3(-hx - kMargin, kMargin - hy, -hz),
        VECTOR3(-hx - kMargin, hy - kMargin, -hz),
    };
    VECTOR3 placed[4];
    for (int k = 0; k < 4; ++k)
        Vec3TransformCoord(&placed[k], &local[k], &world);
    VECTOR2 origin(placed[0].x, placed[0].y);
    VECTOR2 edge1(placed[1].x - placed[0].x, placed[1].y - placed[0].y);
    VECTOR2 edge2(placed[2].x - placed[0].x, placed[2].y - placed[0].y);
    FitDecalRectangle(origin, edge1, edge2, VECTOR2(placed[3].x, placed[3].y));
    const Frame frame(origin, edge1, edge2);
    if (!frame.Invertible())
        return;

    // The mesh's own arrays are refilled, so a frame's decal needs no new room.
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
    mesh->TakeMesh(vertices, indices);
    vertices.clear();
    indices.clear();
    const CPPhysics* physics = GetPhysics();
    if (physics && data) {
        const CPLevelCollision& level = physics->GetLevelCollision();
        const std::vector<int32_t>& gathered = data->GetGathered();
        // The count and the indices come from another subsystem's step:
        // neither is trusted to fit the list or the grid.
        const int32_t count =
            std::clamp(data->GetGatheredCount(), 0, std::min(int32_t(gathered.size()), CPPhysicData::kGatherCapacity));
        // A triangle gathered twice (the same three vertices) is laid once,
        // where it was first gathered: the vertices of those laid so far are
        // kept in a table that is cleared by stamp, kept from call to call (the
        // decals are built one at a time), so a frame's decals need no new room.
        KeyTable& laid = LaidTriangles();
        laid.Start(count);
        // Room grows by halves up to the most a decal can hold, and to no
        // less than any decal took, so that a decal a little larger than the
        // ones before does not take new room; the mesh's world copy takes
        // as much.
        const size_t room = size_t(count) * 3, most = size_t(CPPhysicData::kGatherCapacity) * 3;
        if (vertices.capacity() < room || indices.capacity() < room) {
            ReserveByHalves(vertices, room, MostDecalRoom(), most);
            ReserveByHalves(indices, room, MostDecalRoom(), most);
            MostDecalRoom() = std::max(MostDecalRoom(), vertices.capacity());
        }
        for (int32_t n = 0; n < count; ++n) {
            const int32_t triangle = gathered[size_t(n)];
            VECTOR3 corners[3];
            if (!level.GetCorners(triangle, corners))
                continue;
            if (!std::all_of(std::begin(corners), std::end(corners), [](const VECTOR3& c) {
                    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
                }))
                continue;
            const int32_t* index = level.GetTriangles()[triangle].vertexIndex;
            if (!laid.Insert(SortedKey(index[0], index[1], index[2])))
                continue;
            for (const VECTOR3& corner : corners) {
                indices.push_back(uint16_t(vertices.size()));
                CPVertex& v = vertices.emplace_back();
                v.x = corner.x;
                v.y = corner.y;
                v.z = corner.z + kLift;
                v.nz = 1.0f;
                v.diffuse = 0xffffffffu;
                const VECTOR2 uv = frame.Coordinates(VECTOR2(corner.x, corner.y));
                v.u0 = uv.x;
                v.v0 = uv.y;
            }
        }
    }
    // A model's meshes are drawn from buffers made once, at load; the decal
    // changes every frame, so it is written into the frame's ring instead.
    mesh->SetOwnBuffers(false);
    mesh->ReserveWorldCopy(vertices.capacity());
    mesh->SetMesh(std::move(vertices), std::move(indices));
}
