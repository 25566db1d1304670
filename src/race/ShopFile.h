#pragma once
// "Data\shop.txt": the shop's goods and the ready-made set-ups. One entry a
// line, fields separated by ";" (double quotes keep a ";" inside a field),
// the first field the kind:
//   weapon;name;price;n2;n3;n4;n5;n6;n7;n8;n9;desc;level
//   mine;name;price;n2;n3;n4;n5;n6;n7;n8;desc;level
//   super;name;price;desc;level
//   bumper|equipment|armor;name;price;n2;desc;level
//   engine;name;price;n2;n3;n4;n5;n6;desc;level
//   preset;w1;w2;w3;eq1;eq2;bumper;engine;armor;super;count;mine
// The numbers of each record have the types of its fields (whole numbers
// for the price, the level and the int32 parameters). In a preset "none" is
// an empty slot. Goods keep the order of the file.
#include <cstddef>
#include <string>
#include <vector>

#include "race/CarSetup.h"
#include "race/ShopCatalogue.h"

struct ShopFile
{
    ShopCatalogue goods;
    std::vector<CarSetup> presets;
};

// Parses the text of a shop file. A line of an unknown kind, with the wrong
// number of fields, a field that is not a number of its type, an empty name
// or a negative price or count is reported as fileName:line and skipped; a
// name given twice keeps its first place and takes the later record, and a
// preset naming goods the catalogues lack is reported and kept.
ShopFile ParseShopFile(const char* text, size_t size, const std::string& fileName);
