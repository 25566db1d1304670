#pragma once
// Pool sizes of a physics world. Copied into the world at creation; the pools
// never grow afterwards. Twelve int32 fields in this order.
#include <cstdint>

struct PhysicsSizeInfo
{
    int32_t rigidBodiesCount = 50;      // RigidBody pool
    int32_t animatedBodiesCount = 50;   // AnimatedBody pool
    int32_t rigidParticleCount = 50;    // rigid particles (RigidBody records flagged as particles)
    int32_t constraintSetsCount = 50;   // ControllerNode pool
    int32_t overlapPairsCount = 1225;   // broad-phase overlap pair nodes (50 * 49 / 2)
    int32_t geometriesCount = 50;       // Geometry pool
    int32_t jointsCount = 100;          // joint pool
    int32_t groupsCount = 100;          // stack and joint group records
    int32_t reserved8 = 2000;           // stored only
    int32_t sensorsCount = 100;         // Sensor pool
    int32_t reserved10 = 200;           // stored only
    int32_t reserved11 = -1;            // stored only
};
static_assert(sizeof(PhysicsSizeInfo) == 12 * sizeof(int32_t), "twelve int32 fields");
