#include "RaceFolder.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/FileReader.h"
#include "race/Level.h"
#include "race/LevelFileReader.h"
#include "race/LevelFileWriter.h"
#include "race/Spline.h"
#include "race/SplineRecord.h"
#include "RaceScripts.h"

namespace fs = std::filesystem;

namespace
{
constexpr int kOpponents = 11;
// The demo grid's two back starts, from which the new rows go back a piece each.
const char* const kBackRow[2] = {"enemy2", "enemy3"};

const char* const kMainScript = R"(
SetPlayerName("zil_130_")
SetProfileName("bench")
SetPlayerType(true)
SetNumRounds(2)
SetSingle(false)
InitPlayer()
SetDifficult(false)
SetLevelTransportCount(0)
ActivateInterface(CreateInterface("hud", 0))
InitLevel("level1", false, false)
StartLevel()
SetPlaceToFinish(0)
-- The chase camera opens with the car's field of view, as the game's main
-- script gives it: without one the view has no width and nothing is seen.
SetFOV(GetFov1() or 60)
SetUpdateTime(true)
SetLevelStarted(true)
Update()
print("bench: first race frame")
local over = false
local frames = 1
local function frame()
    while SetNextCommand(globalObject) do
        if GetCurrentCommand(globalObject) == "race_done" then
            over = true
        end
    end
    frames = frames + 1
    Update()
end
while not over and frames < 30000 do
    frame()
end
while GetCurrentRound() <= 2 and frames < 30000 do
    frame()
end
print("bench: race over in frame " .. frames .. ", round " .. GetCurrentRound())
StopLevel()
SaveGame()
SaveScore()
DeleteLevel()
KillAllTasks()
)";

std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream s;
    s << file.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

VECTOR3 Middle(const CPLine& piece) { return (piece.start + piece.end) * 0.5f; }

// The unit direction of a piece on the ground, the way the race runs.
VECTOR3 Along(const CPLine& piece)
{
    VECTOR3 d = piece.end - piece.start;
    d.z = 0.0f;
    const float length = std::hypot(d.x, d.y);
    return length > 0.0f ? d * (1.0f / length) : VECTOR3(1, 0, 0);
}

VECTOR3 LeftOf(const VECTOR3& along) { return VECTOR3(-along.y, along.x, 0.0f); }

// The start's turn that makes a car (facing its -y) face along the direction.
QUATERNION Facing(const VECTOR3& along)
{
    QUATERNION best;
    float bestDot = -2.0f;
    for (float sign : {1.0f, -1.0f}) {
        const float angle = sign * std::atan2(along.x, -along.y);
        const QUATERNION q(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
        const VECTOR3 f = ForwardDirection(q);
        const float dot = f.x * along.x + f.y * along.y;
        if (dot > bestDot) {
            bestDot = dot;
            best = q;
        }
    }
    return best;
}
}

RaceFolder::RaceFolder()
{
    m_path = fs::temp_directory_path() / ("kovrant_race_loop_" + std::to_string(::getpid()));
    fs::remove_all(m_path);
    fs::create_directories(m_path);
    for (const auto& entry : fs::directory_iterator(KOVRANT_GAME_DIR)) {
        if (entry.path().filename() == "kovrant")
            continue;
        fs::copy(entry.path(), m_path / entry.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    std::string config = ReadAll(m_path / "config.cfg");
    // The shipped config.cfg has its "rolling = 0" line.
    const size_t rolling = config.find("rolling = 0");
    if (rolling != std::string::npos)
        config[rolling + std::strlen("rolling = ")] = '1';
    WriteAll(m_path / "config.cfg", config);
    GrowLevel();
    WriteScripts();
}

RaceFolder::~RaceFolder()
{
    if (m_keep)
        return;
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

void RaceFolder::GrowLevel()
{
    const fs::path levelPath = m_path / "Data/Levels/level1.lvl";
    const std::string bytes = ReadAll(levelPath);
    CPFileReader reader("unused");
    reader.LoadFromMemory(bytes.data(), bytes.size());
    LevelFile level;
    int32_t splineCount = 0;
    std::string reason;
    if (!ReadLevelRecords(reader, level, splineCount, reason))
        throw std::runtime_error("level1.lvl: " + reason);
    SplineRecord centre;
    for (int32_t i = 0; i < splineCount; ++i) {
        SplineRecord record;
        if (!ReadSplineRecord(reader, record))
            throw std::runtime_error("level1.lvl: a spline is cut short");
        LevelSpline out{record.name, record.looped, {}};
        for (const SplineSegment& s : record.segments)
            out.segments.push_back({s.p0, s.p1, s.p2, s.p3});
        level.splines.push_back(out);
        if (record.name == "c_path")
            centre = record;
    }
    CPSpline path;
    if (!path.Build(centre, "level1.lvl"))
        throw std::runtime_error("level1.lvl has no centre path");

    m_opponents = 0;
    std::vector<LevelObject> backRow;
    for (const LevelObject& object : level.objects) {
        if (object.name.rfind("enemy", 0) == 0)
            ++m_opponents;
        for (const char* name : kBackRow)
            if (object.name == name)
                backRow.push_back(object);
    }
    if (backRow.size() != 2)
        throw std::runtime_error("level1.lvl lacks the grid's back row");
    for (int row = 1; m_opponents < kOpponents; ++row) {
        for (const LevelObject& behind : backRow) {
            if (m_opponents == kOpponents)
                break;
            float radius = 50.0f;
            CPLine* nearest = path.GetFirstLine();
            path.FindNearestSegment(behind.position, radius, 0, nearest);
            const CPLine* back = path.Step(nearest, -row);
            if (!nearest || !back)
                throw std::runtime_error("level1.lvl: the centre path has no piece near the grid");
            const VECTOR3 offset = behind.position - Middle(*nearest);
            const float side = offset.x * LeftOf(Along(*nearest)).x + offset.y * LeftOf(Along(*nearest)).y;
            VECTOR3 at = Middle(*back) + LeftOf(Along(*back)) * side;
            at.z = Middle(*back).z + offset.z;
            ++m_opponents;
            level.objects.push_back({"enemy" + std::to_string(m_opponents), at, Facing(Along(*back)), {1, 1, 1}});
        }
    }
    const std::vector<uint8_t> written = LevelFileBytes(level);
    WriteAll(levelPath, std::string(written.begin(), written.end()));

    // The opponents' cars, the demo's three in turn.
    for (int i = 4; i <= m_opponents; ++i)
        fs::copy_file(m_path / ("Data/Meshes/subaru" + std::to_string((i - 1) % 3 + 1) + "_enemy.rdf"),
                      m_path / ("Data/Meshes/subaru" + std::to_string(i) + "_enemy.rdf"),
                      fs::copy_options::overwrite_existing);
}

void RaceFolder::WriteScripts()
{
    const fs::path scripts = m_path / "Data/Scripts";
    WriteAll(scripts / "list.dat", kRaceScriptList);
    WriteAll(scripts / "main.lua", kMainScript);
    WriteAll(scripts / "game_interface.lua", kRaceDisplayScript);
    WriteAll(scripts / "jeep.lua", kRaceCarScript);
    WriteAll(scripts / "bonus.lua", kRaceBonusScript);
}
