// The rules by which a level file's object takes its role from its name, the
// mission checkpoint names, and what a level's own name gives and refuses.
#include <gtest/gtest.h>

#include <cmath>

#include "race/LevelObjectNames.h"

namespace
{

const char* RoleName(LevelObjectRole role)
{
    switch (role) {
    case LevelObjectRole::Player: return "player";
    case LevelObjectRole::Opponent: return "opponent";
    case LevelObjectRole::MissionCheckpoint: return "mission checkpoint";
    case LevelObjectRole::EnemySource: return "source";
    case LevelObjectRole::LeftStartPost: return "left post";
    case LevelObjectRole::RightStartPost: return "right post";
    case LevelObjectRole::Model: return "model";
    case LevelObjectRole::Skipped: return "skipped";
    }
    return "?";
}

} // namespace

TEST(LevelObjectNames, TheFirstMatchingRuleDecides)
{
    using R = LevelObjectRole;
    const struct {
        const char* name;
        bool single, timeAttack;
        LevelObjectRole role;
        const char* as;
        bool zone;
        float allowance;
    } cases[] = {
        {"player", false, false, R::Player, "player", false, 0},
        {"player2", false, false, R::Player, "player", false, 0},
        {"player_car", false, false, R::Model, "player_car", false, 0},
        {"enemy1", false, false, R::Opponent, "enemy", false, 0},
        {"enemy_big3", false, false, R::Opponent, "enemy_big", false, 0},
        {"enemy1", false, true, R::Skipped, "", false, 0},
        {"checkpoint1,20", false, false, R::Model, "checkpoint", true, 35},
        {"checkpoint7,a,20", false, false, R::Model, "checkpoint", true, 15},
        {"checkpoint_a2,4.5", false, false, R::Model, "checkpoint_a", true, 19.5f},
        {"checkpoint", false, false, R::Model, "checkpoint", true, 15},
        {"checkpoint1,1e40", false, false, R::Model, "checkpoint", true, 15},
        {"checkpoint1,nan", false, false, R::Model, "checkpoint", true, 15},
        {"checkpoint1,20", true, false, R::Skipped, "", false, 0},
        {"cherry3", false, false, R::Model, "cherry", false, 0},
        {"cherry3", true, false, R::Skipped, "", false, 0},
        {"chk12_barrier", false, false, R::MissionCheckpoint, "chk12_barrier", false, 0},
        {"chk3_barrier2", true, false, R::MissionCheckpoint, "chk3_barrier", false, 0},
        {"src_bridge", false, false, R::EnemySource, "bridge", false, 0},
        {"src_bridge7", false, false, R::EnemySource, "bridge", false, 0},
        {"src", false, false, R::EnemySource, "", false, 0},
        {"stolb_start_left3", false, false, R::LeftStartPost, "", false, 0},
        {"stolb_start_right", false, false, R::RightStartPost, "", false, 0},
        {"stolb_start_middle", false, false, R::Model, "stolb_start_middle", false, 0},
        {"tree12", false, false, R::Model, "tree", false, 0},
        {"chk12a", false, false, R::MissionCheckpoint, "chk12a", false, 0},
        {"12", false, false, R::Model, "", false, 0},
        {"", false, false, R::Model, "", false, 0},
    };
    for (const auto& c : cases) {
        const LevelObjectName got = ClassifyLevelObject(c.name, c.single, c.timeAttack);
        EXPECT_STREQ(RoleName(got.role), RoleName(c.role)) << c.name;
        if (got.role == c.role && c.role != R::Skipped && c.role != R::LeftStartPost && c.role != R::RightStartPost) {
            EXPECT_EQ(got.name, c.as) << c.name;
        }
        EXPECT_EQ(got.zone, c.zone) << c.name;
        EXPECT_EQ(got.allowance, c.allowance) << c.name;
    }
}

TEST(LevelObjectNames, MissionCheckpointsGiveNumberAndModel)
{
    const struct {
        const char* name;
        const char* numberText;
        int32_t number;
        const char* model;
    } cases[] = {
        {"chk12_barrier", "12", 12, "barrier"}, {"chk3-cone", "3", 3, "cone"},   {"chk-4_flag", "-4", -4, "flag"},
        {"chk_flag", "", 0, "flag"},            {"chk7", "7", 7, ""},            {"chk", "", 0, ""},
        {"chk-_x", "", 0, "_x"},                {"chk99999999999_a", "99999999999", INT32_MAX, "a"},
        {"chk12a", "12", 12, ""},
    };
    for (const auto& c : cases) {
        const MissionCheckpointName got = ParseMissionCheckpointName(c.name);
        EXPECT_EQ(got.numberText, c.numberText) << c.name;
        EXPECT_EQ(got.number, c.number) << c.name;
        EXPECT_EQ(got.model, c.model) << c.name;
    }
}

TEST(LevelObjectNames, TheLevelsNameGivesItsNumberPrefixAndWhetherItIsTaken)
{
    EXPECT_EQ(CutTrailingDigits("tree12"), "tree");
    EXPECT_EQ(CutTrailingDigits("chk12a"), "chk12a");
    EXPECT_EQ(CutTrailingDigits("123"), "");
    const struct {
        const char* name;
        int32_t number;
        const char* prefix;
    } levels[] = {{"level1", 1, "subaru"},  {"level3", 3, "subaru"}, {"level4", 4, "celica"}, {"level9", 9, "lister"},
                  {"level10", 10, "viper"}, {"level12", 12, "viper"}, {"level0", 0, ""},      {"level13", 0, ""},
                  {"level01", 0, ""},       {"LEVEL1", 0, ""},        {"level1 ", 0, ""},     {"demo", 0, ""}};
    for (const auto& l : levels) {
        EXPECT_EQ(LevelNumberFromName(l.name), l.number) << l.name;
        EXPECT_EQ(OpponentModelPrefix(l.name), l.prefix) << l.name;
    }
    for (const char* good : {"level1", "demo", "my level", "level.2"})
        EXPECT_TRUE(IsAcceptableLevelName(good)) << good;
    for (const char* bad : {"", ".", "..", "../x", "..\\x", "a/b", "a\\b", "c:x", "a\nb", "\t"})
        EXPECT_FALSE(IsAcceptableLevelName(bad)) << bad;
    EXPECT_FALSE(IsAcceptableLevelName(std::string("a\0b", 3)));
}
