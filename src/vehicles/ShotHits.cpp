#include "vehicles/ShotHits.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/SmartPtr.h"
#include "physics/LevelCollision.h"
#include "physics/Physics.h"
#include "race/Level.h"
#include "race/Participant.h"
#include "scene/GameObject.h"
#include "vehicles/Player.h"
#include "vehicles/Shot.h"

namespace
{

IPParticipant* ParticipantOf(CPGameObject* object)
{
    while (object && object->GetParent())
        object = object->GetParent();
    return dynamic_cast<IPParticipant*>(object);
}

// The plane's normal made unit length; false for a plane never written.
bool FaceNormal(const PLANE& plane, VECTOR3& normal)
{
    const VECTOR3 n(plane.a, plane.b, plane.c);
    const float lengthSq = Vec3LengthSq(&n);
    if (!(lengthSq > 1e-12f) || !std::isfinite(lengthSq))
        return false;
    normal = n / std::sqrt(lengthSq);
    return true;
}

// The participants a level holds: its opponents, its player and the camera
// target, each once.
template <class Fn> void ForEachParticipant(CPLevel& level, Fn fn)
{
    const std::vector<IPParticipant*>& participants = level.GetParticipants();
    for (IPParticipant* p : participants)
        fn(p);
    auto listed = [&](IPParticipant* p) {
        return std::find(participants.begin(), participants.end(), p) != participants.end();
    };
    IPParticipant* player = level.GetPlayer();
    IPParticipant* target = level.GetCameraTarget();
    if (player && !listed(player))
        fn(player);
    if (target && target != player && !listed(target))
        fn(target);
}

} // namespace

bool TraceShot(const VECTOR3& origin, const VECTOR3& direction, float length, CPGameObject* shooter, ShotHit& hit)
{
    hit = ShotHit();
    if (!(length > 0.0f))
        return false;
    RayQuery query;
    query.excluded = shooter;
    query.origin = origin;
    query.direction = direction;
    query.distance = length;
    bool found = false;
    PLANE plane;
    if (CPLevel* level = GetLevel()) {
        if (level->HitsAnyParticipant(query)) {
            found = true;
            plane = query.hitPlane;
        }
        // The level's objects only count where they lie nearer.
        CPGameObject* participantPart = query.hitObject;
        query.hitPlane = PLANE();
        if (level->CrossPlayerRay(query) && query.hitObject != participantPart) {
            found = true;
            plane = query.hitPlane;
        }
    }
    if (found) {
        hit.distance = query.distance;
        hit.object = query.hitObject;
        hit.owner = query.hitOwner;
        hit.participant = ParticipantOf(query.hitObject);
        if (hit.participant)
            hit.owner = hit.participant;
        if (!FaceNormal(plane, hit.normal))
            hit.normal = -direction;
    }
    if (CPPhysics* physics = GetPhysics()) {
        const float reach = found ? hit.distance : length;
        TriangleGridHit road;
        if (reach > 0.0f && physics->GetLevelCollision().CastRay(origin, direction * reach, road)) {
            found = true;
            hit = ShotHit();
            hit.distance = road.fraction * reach;
            hit.normal = road.normal;
            if (!NormaliseShotDirection(hit.normal))
                hit.normal = -direction;
        }
    }
    if (!found)
        return false;
    hit.point = origin + direction * hit.distance;
    return true;
}

void DamageParticipant(IPParticipant* participant, float amount)
{
    if (auto* player = dynamic_cast<CPPlayer*>(participant))
        player->AddDamage(amount);
}

void DamageShotHit(const ShotHit& hit, const VECTOR3& direction, float amount, CPGameObject* shooter)
{
    if (!(amount > 0.0f))
        return;
    if (hit.participant)
        DamageParticipant(hit.participant, amount);
    else if (hit.owner)
        hit.owner->SendDamage(hit.point, direction, amount, shooter);
}

void DamageAround(const VECTOR3& centre, float radius, float amount, CPGameObject* shooter)
{
    CPLevel* level = GetLevel();
    if (!level || !(amount > 0.0f) || !(radius >= 0.0f))
        return;
    ForEachParticipant(*level, [&](IPParticipant* p) {
        if (p != shooter && (p->GetBoundsBox().IntersectsSphere(centre, radius) ||
                             p->GetPickBox().IntersectsSphere(centre, radius)))
            DamageParticipant(p, amount);
    });
    // Kept between bursts so that a burst allocates nothing once warm.
    static std::vector<CPSmartPtr<CPGameObject>> nearby;
    static std::vector<CPGameObject*> damaged;
    nearby.clear();
    damaged.clear();
    level->CollectRayHits(centre, radius, nearby);
    for (const CPSmartPtr<CPGameObject>& object : nearby) {
        if (!object || ParticipantOf(object.Get()))
            continue;
        CPGameObject* owner = object->FindScriptOwner();
        if (!owner || owner == shooter || std::find(damaged.begin(), damaged.end(), owner) != damaged.end())
            continue;
        damaged.push_back(owner);
        owner->SendDamage(centre, owner->GetPosition() - centre, amount, shooter);
    }
    nearby.clear();
}
