#pragma once
// The files of one level, all made from its track:
//   Data\Levels\<name>.lvl            the level file
//   Data\Meshes\<name>.rdf, <name>.x  the drawn ground and road
//   Data\Meshes\road_phys<N>.rdf, .x  the road's collision mesh
//   Data\Textures\<name>\map.tga      the minimap's picture
#include <filesystem>

#include "Levels.h"
#include "Track.h"
#include "scene/MeshFile.h"

namespace makelevels
{

// The drawn level: one root named after the level with the ground's tiles
// ("ground_<column>_<row>"), "road", "kerb" and "startline".
MeshFile LevelScene(const LevelDesign& design, const Track& track);
// The road and its aprons as one plain node without children, its vertices
// at most 3.5 apart across and 2 along the road, so that every 4 x 4 cell
// of the collision grid under the road holds some.
MeshFile RoadCollision(const LevelDesign& design, const Track& track);
// The minimap: the level's square (size x size around the origin) in
// 256 x 256 texels, x to the right and y down the rows.
std::vector<uint32_t> MiniMap(const LevelDesign& design, const Track& track);
constexpr int kMiniMapSize = 256;

LevelFile MakeLevelFile(const LevelDesign& design, const Track& track);

// Writes every file of the level under the game folder; false, with a line
// on stderr, when one could not be written.
bool WriteLevel(const std::filesystem::path& game, const LevelDesign& design);

} // namespace makelevels
