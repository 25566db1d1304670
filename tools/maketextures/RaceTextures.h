#pragma once
// The race's textures: the cars' paint atlases, weapons, flares, the
// pick-ups' glows, the scenery atlases, the road and the ground, the car
// shadow and the goods' icons (icon_<goods>.tga) the shop and the HUD show.
#include <filesystem>
#include <string>
#include <vector>

namespace maketextures
{

bool WriteRaceTextures(const std::filesystem::path& folder);

// The goods of the demo catalogue, by kind, as the icons name them.
struct GoodsKind {
    const char* kind; // weapon, mine, super, bumper, equipment, armor, engine
    std::vector<std::string> names;
};
const std::vector<GoodsKind>& DemoGoods();

} // namespace maketextures
