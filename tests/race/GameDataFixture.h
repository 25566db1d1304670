#pragma once
// A scratch game folder with one game-data record in it; what the record
// reports to the log collects in m_reports.
#include <memory>
#include <string>

#include "core/TempGameFolder.h"
#include "core/Settings.h"
#include "race/GameData.h"

class GameDataTest : public TempGameFolderTest
{
protected:
    GameDataTest() : TempGameFolderTest("kovrant_gamedata") {}

    void SetUp() override
    {
        TempGameFolderTest::SetUp();
        m_savedDifficulty = cam_speed;
        m_data = std::make_unique<CPGameData>();
    }
    void TearDown() override
    {
        m_data.reset();
        cam_speed = m_savedDifficulty;
        TempGameFolderTest::TearDown();
    }

    static void WriteText(const std::string& path, const std::string& text) { WriteFile(path, Text(text)); }

    std::unique_ptr<CPGameData> m_data;

private:
    int m_savedDifficulty = 0;
};
