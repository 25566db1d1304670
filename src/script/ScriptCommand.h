#pragma once
// One command for a script: a name and its parameters, already split.
#include <string>
#include <vector>

struct ScriptCommand
{
    std::string name;
    std::vector<std::string> params;
};
