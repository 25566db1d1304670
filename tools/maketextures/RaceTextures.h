#pragma once
// The race's textures: the cars' paint atlases, weapons, flares, the
// pick-ups' glows, the scenery atlases, the road and the ground, the car
// shadow and the particles' pictures.
#include <filesystem>

namespace maketextures
{

bool WriteRaceTextures(const std::filesystem::path& folder);

} // namespace maketextures
