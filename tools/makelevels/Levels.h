#pragma once
// The demo levels: each a centre line, its size and what stands along it.
#include <functional>
#include <string>
#include <vector>

#include "Track.h"
#include "race/LevelFileWriter.h"

namespace makelevels
{

// Something placed beside the road: along as a share of the lap (0..1),
// side as the sideways offset (positive to the left).
struct Placement {
    const char* model;
    float along;
    float side;
};

struct LevelDesign {
    std::string name; // "level<N>": the level number N picks the size, sky and opponents
    int number = 0;
    float size = 1000.0f; // the level's width and depth, as the level reads them from its number
    std::function<VECTOR2(double u)> shape;
    int opponents = 3;
    int checkpoints = 6;
    // The pick-ups and the larger scenery (gate, bridge, stand, houses).
    std::vector<Placement> pickups;
    std::vector<Placement> landmarks;
    int trees = 120;      // beside the road
    int forest = 120;     // further out
    uint32_t seed = 1;    // the scenery's random placement
};

std::vector<LevelDesign> DemoLevels();

// Every object of the level file, in file order: the starts, the start
// posts, the checkpoints, the pick-ups, the scenery, the enemy sources and
// the mission checkpoints.
std::vector<LevelObject> LevelObjects(const LevelDesign& design, const Track& track);
// The three road curves: "c_path" on the centre, "left" and "right" at the
// road's edges, closed loops of cubic pieces about 25 units long.
std::vector<LevelSpline> LevelSplines(const Track& track);

// The quaternion that turns a model's -y onto the horizontal direction.
QUATERNION FacingAlong(const VECTOR3& direction);

} // namespace makelevels
