// Builds the demo levels from their centre lines:
//   makelevels GAME_FOLDER
// For each level <name> (number N) it writes Data/Levels/<name>.lvl,
// Data/Meshes/<name>.rdf and .x (the drawn ground and road),
// Data/Meshes/road_phys<N>.rdf and .x (the road's collision) and
// Data/Textures/<name>/map.tga (the minimap). The same run always writes
// the same files.
#include <cstdio>
#include <filesystem>

#include "LevelFiles.h"
#include "Levels.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makelevels GAME_FOLDER\n");
        return 2;
    }
    bool ok = true;
    for (const makelevels::LevelDesign& design : makelevels::DemoLevels())
        ok &= makelevels::WriteLevel(std::filesystem::path(argv[1]), design);
    return ok ? 0 : 1;
}
