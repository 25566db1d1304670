#pragma once
// A hash of what the physics moves, after each race frame: every object
// the physics task keeps in step with its body, with its whole tree of
// parts (world matrices, bounds, pick and object boxes, part boxes), and
// the shadow decal each car laid under it. Two
// builds that race the same give the same hash in every frame, so the first
// frame where they differ shows where a change of speed changed the race.
#include <cstdint>

uint64_t HashPhysicsObjects();
