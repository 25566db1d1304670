#pragma once
// The two link strings of "data\links.txt", a scrambled text file: the first
// token of each of its first two lines (blank-separated, quotes kept
// together), each with the HTTP scheme in front. A missing file or line
// leaves a link that holds the scheme alone.
#include <array>
#include <string>

using CPLinkStrings = std::array<std::string, 2>;

// False when the file cannot be read (the links then hold only the scheme).
bool ReadLinkStrings(const std::string& path, CPLinkStrings& links);
