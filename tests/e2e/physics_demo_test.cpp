// Whole-program run of the physics demo: the demo script as the system
// script drops the crate and the barrel onto the ground piece; each must
// end at rest on the ground.
#include <gtest/gtest.h>

#include <sstream>

#include "ProgramRun.h"

TEST(PhysicsDemoProgram, TheDroppedPropsComeToRestOnTheGround)
{
    GameFolder game;
    ASSERT_TRUE(game.Exists("Data/Scripts/physics_demo.lua"));
    game.Write("Data/Scripts/main.lua", game.Read("Data/Scripts/physics_demo.lua"));
    ProgramResult run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.log;
    for (const char* prop : {"crate", "barrel"}) {
        SCOPED_TRACE(prop);
        EXPECT_TRUE(run.Said(std::string("physics demo: ") + prop + " dropped")) << run.log;
        // Its report line, whole.
        std::istringstream lines(run.log);
        std::string line, report;
        while (std::getline(lines, line))
            if (line.rfind(std::string("physics demo: ") + prop + " at ", 0) == 0)
                report = line;
        ASSERT_FALSE(report.empty()) << run.log;
        EXPECT_NE(report.find(": at rest on the ground"), std::string::npos) << report;
    }
}
