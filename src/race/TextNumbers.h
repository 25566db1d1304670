#pragma once
// Numbers in the game's text files. The lenient readers follow the C
// library's atoi and atof (leading blanks, then as much of a number as there
// is; anything else reads as 0) but stay defined for every input: values
// beyond the type's range give its limit. The strict readers take only a
// whole token that is a finite number, for files whose lines are refused
// when a field is not one.
#include <cstdint>
#include <string>

int32_t TextToInt(const std::string& text);
float TextToFloat(const std::string& text);

bool ParseWholeInt(const std::string& text, int32_t& out);
bool ParseWholeFloat(const std::string& text, float& out);
