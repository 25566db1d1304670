#pragma once
// The atlas of the race's heads-up display and of the shop, hud.tga:
// 512 x 512 texels in cells of 64 x 64, eight to a row, filled in the order
// of HudCells(). A cell holds the icon of one goods name or display sign
// (framed in its kind's colour), the greyed icon of a weapon that is
// carried but not in use ("<name>_off"), a tick of the ammunition or
// engine-heat bar, a panel, the cross-hair or a button's looks. The layouts
// (Data\Interface\hud1024.int, gamemenu1024.int) address cell i at
// x = 64 * (i % 8), y = 64 * (i / 8).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace maketextures
{

struct HudCell {
    std::string name;
    std::string kind; // weapon, armor, engine, equipment, mine, super, bumper, or a display part
};

const std::vector<HudCell>& HudCells();
bool WriteHudAtlas(const std::filesystem::path& folder);
// The frame colour of a kind's icons.
uint32_t HudKindColour(const std::string& kind);

} // namespace maketextures
