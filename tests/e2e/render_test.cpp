// Whole-program runs of the renderer: the loading screen as it is shown
// during start-up, read back at 45 percent and measured.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Picture.h"
#include "ProgramRun.h"

namespace
{
// A "main" script that ends the program after a few passes.
const char* kShortMain = "local pass = 0\n"
                         "while true do\n"
                         "  pass = pass + 1\n"
                         "  if pass >= 3 then KillAllTasks() end\n"
                         "  Update()\n"
                         "end\n";

// The bar is orange; the background there is the grey road.
bool IsBar(const Picture& picture, int x, int y)
{
    const unsigned char* p = picture.At(x, y);
    return p[0] > 120 && int(p[0]) - int(p[2]) > 80;
}
}

TEST(RenderProgram, TheLoadingBarAt45PercentScalesWithTheScreen)
{
    struct Case {
        int width, height;
        int barWidth;  // 45 percent of 1024 pixels, scaled: ceil(460.8 * width / 1024)
        int barTop;    // first row: ceil(753 * height / 768)
    } cases[] = {
        {640, 480, 288, 471},
        {1024, 768, 461, 753},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        GameFolder game;
        game.Write("config.cfg", "screenWidth = " + std::to_string(c.width) + "\r\nscreenHeight = " +
                                     std::to_string(c.height) + "\r\nfullScreen = 0\r\n");
        game.Write("Data/Scripts/main.lua", kShortMain);
        const std::filesystem::path shot = game.Path() / "loading45.png";
        ProgramResult run = game.Run({{"KOVRANT_TEST_SAVE_LOADING", "45:" + shot.string()}});
        ASSERT_EQ(run.exitCode, 0) << run.log;
        EXPECT_TRUE(run.Said("Render: initialising")) << run.log;
        // The script prints nothing: every word is the program's own, in English.
        EXPECT_EQ(run.FirstNonAscii(), std::string::npos) << run.log;
        ASSERT_TRUE(std::filesystem::exists(shot)) << run.log;

        Picture picture = LoadPicture(shot);
        ASSERT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.height);
        const int middle = (c.barTop + c.height) / 2;
        int width = 0;
        while (width < c.width && IsBar(picture, width, middle))
            ++width;
        EXPECT_NEAR(width, c.barWidth, 1);
        // Nothing of the bar beyond its end, nor above its top row.
        for (int x = c.barWidth + 2; x < c.width; x += 7)
            EXPECT_FALSE(IsBar(picture, x, middle)) << x;
        EXPECT_TRUE(IsBar(picture, 5, c.barTop + 1));
        EXPECT_FALSE(IsBar(picture, 5, c.barTop - 2));
        EXPECT_TRUE(IsBar(picture, 5, c.height - 1));
    }
}

TEST(Startup, TheLoadingScreenFillsStepByStepAtTheConfiguredSize)
{
    // The settings are read before the window and the device are made: the
    // screens have config.cfg's size. Each step of start-up shows its
    // percentage: the bar grows by 3.2 pixels a percent at this width.
    GameFolder game;
    game.Write("config.cfg", "screenWidth = 320\r\nscreenHeight = 240\r\nfullScreen = 0\r\n");
    game.Write("Data/Scripts/main.lua", kShortMain);
    const int steps[] = {10, 20, 45, 60, 85, 100};
    std::string request;
    for (int step : steps)
        request += std::to_string(step) + ":" + (game.Path() / ("loading" + std::to_string(step) + ".png")).string() + ";";
    ProgramResult run = game.Run({{"KOVRANT_TEST_SAVE_LOADING", request}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const int barTop = 236, middle = (barTop + 240) / 2;  // ceil(753 * 240 / 768)
    for (int step : steps) {
        SCOPED_TRACE(step);
        Picture picture = LoadPicture(game.Path() / ("loading" + std::to_string(step) + ".png"));
        ASSERT_EQ(picture.width, 320) << run.log;
        ASSERT_EQ(picture.height, 240);
        int width = 0;
        while (width < picture.width && IsBar(picture, width, middle))
            ++width;
        EXPECT_NEAR(width, step * 32 / 10, 1);
    }
}
