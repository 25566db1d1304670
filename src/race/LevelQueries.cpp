// The level's geometric questions: segments against the level and its
// objects, the objects near a point, the object grid, and whether the player
// drives against the track.
#include "race/Level.h"

#include <cmath>

#include "core/Settings.h"
#include "race/LevelBranch.h"
#include "race/Participant.h"

namespace
{

// Half the side of the square around the player that the object lists are
// searched in.
constexpr float kNearPlayer = 10.0f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// The backwards test wraps with its own period.
constexpr float kHeadingPeriod = 6.283f;

float Wrap(float angle, float period)
{
    if (!std::isfinite(angle))
        return 0.0f;
    angle = std::fmod(angle, period);
    if (angle < 0.0f)
        angle += period;
    return angle;
}

// A cell index along one axis, or -1 outside 0 .. count - 1.
int32_t CellIndex(float coordinate, float extent, int32_t count)
{
    const float cell = (coordinate + extent * 0.5f) * 0.1f;
    if (!(cell >= 0.0f) || cell >= float(count))
        return -1;
    return int32_t(cell);
}

int32_t ClampCell(float cell, int32_t count)
{
    if (!(cell >= 0.0f))
        return 0;
    if (cell >= float(count - 1))
        return count - 1;
    return int32_t(cell);
}

} // namespace

bool CPLevel::IsNearPlayer(const RayQuery& query) const
{
    if (!m_player)
        return false;
    const float c = query.distance * 0.5f;
    const VECTOR3& d = query.direction;
    const VECTOR3 middle = query.origin + d * c;
    const VECTOR3 r = m_player->GetPosition() - middle;
    return std::fabs(r.x) <= c * std::fabs(d.x) + kNearPlayer && std::fabs(r.y) <= c * std::fabs(d.y) + kNearPlayer &&
           std::fabs(r.x * d.y - r.y * d.x) <= kNearPlayer * (std::fabs(d.x) + std::fabs(d.y));
}

static bool TestObjects(const std::vector<CPGameObject*>& objects, RayQuery& query)
{
    bool hit = false;
    for (CPGameObject* object : objects)
        if (object->IntersectRay(query))
            hit = true;
    return hit;
}

static bool TestObjects(const std::vector<CPSmartPtr<CPGameObject>>& objects, RayQuery& query)
{
    bool hit = false;
    for (const CPSmartPtr<CPGameObject>& object : objects)
        if (object && object->IntersectRay(query))
            hit = true;
    return hit;
}

bool CPLevel::CrossPlayerRay(RayQuery& query)
{
    bool hit = quadlevels == 0 && m_tree && m_tree->IntersectSegment(query);
    if (IsNearPlayer(query)) {
        hit |= TestObjects(m_levelObjects, query);
        hit |= TestObjects(m_extraObjects, query);
    }
    query.endPoint = query.origin + query.direction * query.distance;
    return hit;
}

bool CPLevel::CrossRay(RayQuery& query)
{
    bool hit = quadlevels == 0 && m_tree && m_tree->IntersectSegment(query);
    if (IsNearPlayer(query)) {
        if (m_player->IntersectRay(query))
            hit = true;
        hit |= TestObjects(m_levelObjects, query);
        hit |= TestObjects(m_extraObjects, query);
    }
    query.endPoint = query.origin + query.direction * query.distance;
    return hit;
}

bool CPLevel::HitsAnyParticipant(RayQuery& query)
{
    for (IPParticipant* participant : m_participants)
        if (participant->IntersectRay(query))
            return true;
    return m_cameraTarget && m_cameraTarget->IntersectRay(query);
}

void CPLevel::PlayerFireAt(const VECTOR3& point, CPGameObject* target)
{
    if (m_player)
        m_player->FireAt(point, target);
}

void CPLevel::CollectRayHits(const VECTOR3& point, float radius, std::vector<CPSmartPtr<CPGameObject>>& out)
{
    // A plain mesh is boxed by its part boxes (its pick box), a body or an
    // animated part by its object box: either within the radius will do.
    auto near = [&](const CPGameObject* object) {
        return object->GetPickBox().IntersectsSphere(point, radius) ||
               object->GetBoundsBox().IntersectsSphere(point, radius);
    };
    if (quadlevels == 0 && m_tree)
        m_tree->CollectInSphere(point, radius, out);
    if (m_player) {
        const VECTOR3& p = m_player->GetPosition();
        if (near(m_player))
            out.emplace_back(m_player);
        if (std::fabs(p.x - point.x) < radius + kNearPlayer && std::fabs(p.y - point.y) < radius + kNearPlayer)
            for (CPGameObject* object : m_levelObjects)
                if (near(object))
                    out.emplace_back(object);
        if (m_gridWidth > 0 && m_gridHeight > 0 && !m_grid.empty()) {
            const int32_t x0 = ClampCell((m_levelWidth * 0.5f + p.x - kNearPlayer) * 0.1f, m_gridWidth);
            const int32_t x1 = ClampCell((m_levelWidth * 0.5f + p.x + kNearPlayer) * 0.1f, m_gridWidth);
            const int32_t y0 = ClampCell((m_levelDepth * 0.5f + p.y - kNearPlayer) * 0.1f, m_gridHeight);
            const int32_t y1 = ClampCell((m_levelDepth * 0.5f + p.y + kNearPlayer) * 0.1f, m_gridHeight);
            for (int32_t ix = x0; ix <= x1; ++ix)
                for (int32_t iy = y0; iy <= y1; ++iy)
                    for (CPGameObject* object : m_grid[size_t(ix) * size_t(m_gridHeight) + size_t(iy)])
                        if (near(object))
                            out.emplace_back(object);
        }
    }
    for (const CPSmartPtr<CPGameObject>& object : m_extraObjects)
        if (object && near(object.Get()))
            out.push_back(object);
}

void CPLevel::AddToGrid(CPGameObject* object)
{
    if (!object || m_grid.empty())
        return;
    const int32_t ix = CellIndex(object->GetPosition().x, m_levelWidth, m_gridWidth);
    const int32_t iy = CellIndex(object->GetPosition().y, m_levelDepth, m_gridHeight);
    if (ix < 0 || iy < 0)
        return;
    m_grid[size_t(ix) * size_t(m_gridHeight) + size_t(iy)].push_back(object);
}

bool CPLevel::IsPlayerMovingBackwards() const
{
    if (!m_player)
        return false;
    // The pieces' angle points against the running direction: turned round,
    // it is the direction the lap runs in.
    float t = m_trackDirection - kPi;
    if (m_reversed)
        t += kPi;
    t = Wrap(t, kTwoPi);
    const float d = Wrap(m_targetHeading - t, kHeadingPeriod);
    return d > 1.57f && d < 4.713f;
}
