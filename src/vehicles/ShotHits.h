#pragma once
// What a shot meets and what its hits do. A shot's path in one frame is a
// segment; it is tested against the running level's participants and
// objects (the level's ray queries) and the road (the physics' level grid),
// and the nearest of them is hit. A hit on a participant raises its damage;
// a hit on anything else is sent to the object as damage (its script and its
// enemy controller hear of it).
#include "platform/gfx/math/Math3D.h"

class CPGameObject;
class IPParticipant;

struct ShotHit
{
    VECTOR3 point;
    // Unit length, facing back along the segment (the reversed segment
    // direction when the segment starts inside what it hits).
    VECTOR3 normal;
    float distance = 0.0f;
    // The part hit, and the object that takes the damage (the part's nearest
    // ancestor with a script, else its top object). Both null on the road.
    CPGameObject* object = nullptr;
    CPGameObject* owner = nullptr;
    // The participant hit, if it was one.
    IPParticipant* participant = nullptr;
};

// The nearest hit of the segment from origin along the unit direction for
// length; the shooter and its subtree are passed through (may be null).
// Without a level only the road is tested; without a road, only the level.
bool TraceShot(const VECTOR3& origin, const VECTOR3& direction, float length, CPGameObject* shooter, ShotHit& hit);

// A participant's damage rises by the hit's worth (the difficulty's damage
// coefficient and the armour apply); anything else is sent the amount.
void DamageShotHit(const ShotHit& hit, const VECTOR3& direction, float amount, CPGameObject* shooter);

// Every participant but the shooter whose box lies within the radius, and
// every level object near the centre (each damage owner once), takes the
// amount as a hit.
void DamageAround(const VECTOR3& centre, float radius, float amount, CPGameObject* shooter);

// The damage of a hit on a participant; nothing for one that is no racing
// participant of the game (a bare IPParticipant).
void DamageParticipant(IPParticipant* participant, float amount);
