#pragma once
// What the build makes before any test program: the assembled game folder
// (KOVRANT_GAME_DIR) and the tools (KOVRANT_TOOLS_DIR). A test that needs
// them asserts that they are there: when they are missing the build is at
// fault, and the test fails instead of passing without testing anything.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

// Success when the game folder holds the entry (a path below the folder).
inline ::testing::AssertionResult GameFolderHas(const std::filesystem::path& entry)
{
    const std::filesystem::path path = std::filesystem::path(KOVRANT_GAME_DIR) / entry;
    if (std::filesystem::exists(path))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path.string()
                                         << " is missing: the game folder (the target \"game\") is assembled "
                                            "before the test programs";
}

// Success when the tool is built and can be run.
inline ::testing::AssertionResult ToolIsBuilt(const std::string& tool)
{
    const std::string path = std::string(KOVRANT_TOOLS_DIR) + "/" + tool;
    if (::access(path.c_str(), X_OK) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " is not built: the tools are built before the test programs";
}
