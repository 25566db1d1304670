#pragma once
// The rules by which an object of a level file takes its role from its name,
// and the other names a level derives from its own name. Pure functions, so
// the loader, the fuzz target and the tests share one reading.
//
// An object's cut name is its name without trailing digits (tree12 gives
// tree). The first rule that matches decides:
//   player              the player's start
//   enemy...            an opponent start (none in time attack)
//   che...              skipped in single race; otherwise the first comma
//                       field, cut again, goes on through the rules below
//   chk<n><c><model>    a mission checkpoint, number n, model <model>.rdf
//   src...              an enemy source keyed by the name from its fifth
//                       character (src_bridge gives bridge)
//   stolb_start_left, stolb_start_right   the start posts
//   anything else       a level object, the model <name>.rdf; checkpoint and
//                       checkpoint_a are also checkpoint zones whose time
//                       allowance is the second comma field plus 15 seconds
#include <cstdint>
#include <string>

enum class LevelObjectRole {
    Player,
    Opponent,
    MissionCheckpoint,
    EnemySource,
    LeftStartPost,
    RightStartPost,
    Model,
    Skipped,
};

struct LevelObjectName {
    LevelObjectRole role = LevelObjectRole::Skipped;
    // The name the role uses: the model name without ".rdf" (level objects),
    // the cut name (opponents, mission checkpoints), the key (enemy sources).
    std::string name;
    // Level objects named checkpoint or checkpoint_a.
    bool zone = false;
    float allowance = 0.0f;
};

// Seconds a checkpoint zone adds to its allowance field.
inline constexpr float kZoneAllowanceBase = 15.0f;

std::string CutTrailingDigits(const std::string& name);
LevelObjectName ClassifyLevelObject(const std::string& fullName, bool singleRace, bool timeAttack);

struct MissionCheckpointName {
    // The longest run after "chk" that reads as an integer (a leading minus
    // allowed), its value (held within int32) and the model name after the
    // one separator character.
    std::string numberText;
    int32_t number = 0;
    std::string model;
};
MissionCheckpointName ParseMissionCheckpointName(const std::string& name);

// The leading number of a text as the C library reads it; 0 for none and for
// a value that is not a finite float.
float ReadLeadingNumber(const std::string& text);

// 1 to 12 for exactly "level1" .. "level12", else 0.
int32_t LevelNumberFromName(const std::string& levelName);
// The level's width and depth by its number: 1000, 1150, 1200 or 3800.
float LevelSizeForNumber(int32_t levelNumber);
// The opponents' model prefix by level name ("subaru" for level1..3, then
// celica, lister, viper); "" for any other name.
std::string OpponentModelPrefix(const std::string& levelName);
// A level name a script may give: not empty, no path separator, drive colon
// or control character, not "." or "..", so that the file stays inside
// "Data\Levels".
bool IsAcceptableLevelName(const std::string& levelName);
