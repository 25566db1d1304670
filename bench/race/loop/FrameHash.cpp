#include "FrameHash.h"

#include <cstring>

#include "physics/Physics.h"
#include "race/Level.h"
#include "scene/GameObject.h"
#include "scene/RenderObject.h"
#include "vehicles/Player.h"

namespace
{
struct Fnv {
    uint64_t value = 14695981039346656037ull;

    void Bytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            value = (value ^ p[i]) * 1099511628211ull;
    }
    void Vector(const VECTOR3& v) { Bytes(&v, sizeof v); }
    void Box(const CPAxisBox& box)
    {
        Vector(box.min);
        Vector(box.max);
        Vector(box.centre);
        Vector(box.half);
    }
    void Oriented(const CPBoundingBox& box)
    {
        Vector(box.GetWorldMin());
        Vector(box.GetWorldMax());
        for (int i = 0; i < 8; ++i)
            Vector(box.GetCorner(i));
    }
};

void HashTree(Fnv& hash, const CPGameObject& object)
{
    hash.Bytes(&object.GetWorldMatrix(), sizeof(MATRIX));
    hash.Box(object.GetBoundsBox());
    hash.Box(object.GetPickBox());
    hash.Oriented(object.GetObjectBox());
    for (const CPBoundingBox& box : object.GetPartBoxes())
        hash.Oriented(box);
    for (const auto& child : object.GetChildren())
        if (child)
            HashTree(hash, *child);
}

// The shadow decal a car laid under it this frame (its mesh, as drawn).
void HashShadow(Fnv& hash, IPParticipant* participant)
{
    const auto* car = dynamic_cast<CPPlayer*>(participant);
    const CPGameObject* shadow = car ? car->GetShadow() : nullptr;
    const auto* mesh = shadow ? dynamic_cast<const CPRenderObject*>(shadow->GetRenderNode()) : nullptr;
    if (!mesh)
        return;
    hash.Bytes(mesh->GetSourceVertices().data(), mesh->GetSourceVertices().size() * sizeof(CPVertex));
    hash.Bytes(mesh->GetIndices().data(), mesh->GetIndices().size() * sizeof(uint16_t));
}
}

uint64_t HashPhysicsObjects()
{
    Fnv hash;
    if (CPPhysics* physics = GetPhysics())
        for (const CPGameObject* object : physics->GetPhysicsObjects())
            if (object)
                HashTree(hash, *object);
    if (CPLevel* level = GetLevel()) {
        for (IPParticipant* participant : level->GetParticipants())
            HashShadow(hash, participant);
        HashShadow(hash, level->GetPlayer());
    }
    return hash.value;
}
