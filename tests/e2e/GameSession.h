#pragma once
// What the whole-game runs share: the scripted player (clicks on the menus'
// buttons by their place on the 1024 by 768 layout, keys, typed text, each
// a few passes after the last), the save slot read back, and the log's
// numbers.
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Picture.h"
#include "ProgramRun.h"

// Scripted input for KOVRANT_TEST_EVENTS on an 800 by 600 screen, where the
// centred layouts put a layout point (x, y) at (x - 112, y - 84).
class ScriptedPlayer
{
public:
    // The next event happens at this pass (never earlier than the last one).
    ScriptedPlayer& At(int pass)
    {
        if (pass > m_pass)
            m_pass = pass;
        return *this;
    }
    ScriptedPlayer& Wait(int passes) { return At(m_pass + passes); }
    // A left click on the layout point.
    ScriptedPlayer& Click(int layoutX, int layoutY)
    {
        MoveTo(layoutX, layoutY);
        Add("mousedown:left");
        return Add("mouseup:left");
    }
    // The mouse onto the layout point, without a click.
    ScriptedPlayer& MoveTo(int layoutX, int layoutY)
    {
        const int x = layoutX - 112, y = layoutY - 84;
        Add("mousemove:" + std::to_string(x - m_x) + "," + std::to_string(y - m_y));
        m_x = x;
        m_y = y;
        return *this;
    }
    ScriptedPlayer& Key(const char* name)
    {
        Add(std::string("keydown:") + name);
        return Add(std::string("keyup:") + name);
    }
    ScriptedPlayer& Type(const std::string& text)
    {
        for (unsigned char c : text)
            Add("char:" + std::to_string(int(c)));
        return *this;
    }
    ScriptedPlayer& Esc() { return Add("char:27"); }
    // Enter presses the focused button (its typed character is Type("\r")).
    ScriptedPlayer& Enter() { return Key("Enter"); }
    int Pass() const { return m_pass; }
    const std::string& Text() const { return m_text; }

private:
    ScriptedPlayer& Add(const std::string& event)
    {
        m_pass += 2;
        m_text += (m_text.empty() ? "" : ";") + std::to_string(m_pass) + ":" + event;
        return *this;
    }
    std::string m_text;
    int m_pass = 4;
    int m_x = 0, m_y = 0;
};

// The buttons' centres on the layouts (Data/Interface/*1024.int).
namespace layout
{
struct Point {
    int x, y;
};
constexpr Point kNewGame{512, 236}, kContinue{512, 290}, kSingle{512, 344}, kTimeAttack{512, 398},
    kRecords{512, 452}, kQuit{512, 560};
constexpr Point kSlot1{512, 221};
constexpr Point kLapsDown{490, 338}, kOpponentsDown{490, 402}, kStart{382, 622};
constexpr Point kPauseResume{512, 342}, kPauseRestart{512, 402}, kPauseQuit{512, 462};
constexpr Point kShopWeapons{233, 193}, kShopArmour{233, 423}, kShopGoods1{469, 195}, kShopGoods2{469, 245},
    kShopSlot2{366, 542}, kShopBuy{686, 434}, kShopSell{822, 434}, kShopFit{686, 484}, kShopPreset{822, 484},
    kShopBack{686, 624}, kShopRace{822, 624};
}

inline ScriptedPlayer& Click(ScriptedPlayer& player, layout::Point point) { return player.Click(point.x, point.y); }

// A race takes about 3 s of count-down, 40 s for a lap of level1 and 3 s
// before the results: passes of 1/60 s, with room to spare.
constexpr int kOneLapRacePasses = 4200;

// The environment of a whole-game run: fixed frames and seed, so that a
// run repeats itself, on the recording device unless a frame is wanted.
inline std::map<std::string, std::string> GameRunEnvironment(const ScriptedPlayer& player, bool recording = true)
{
    std::map<std::string, std::string> env = {{"KOVRANT_FIXED_FRAME", "1"}, {"KOVRANT_SEED", "1"},
                                              {"KOVRANT_TEST_EVENTS", player.Text()}};
    if (recording)
        env["KOVRANT_GFX"] = "recording";
    return env;
}

// The computer drives the player's car too (config.cfg's rolling).
inline void LetTheComputerDrive(GameFolder& game) { game.SetConfig("rolling", "1"); }

// The number that follows the text in the log's first line holding it
// after position from; nullopt when there is none.
inline std::optional<double> NumberAfter(const ProgramResult& run, const std::string& text, size_t from = 0)
{
    const size_t at = run.log.find(text, from);
    if (at == std::string::npos)
        return std::nullopt;
    return std::stod(run.log.substr(at + text.size()));
}

// A save slot as the game writes it (little-endian; strings as a 32-bit
// length and the bytes).
struct SavedSlot {
    struct Level {
        float bestTime = 0;
        int32_t recordState = 0;
        std::string ghostCar;
        struct Frame {
            float x, y, z, time;
        };
        std::vector<Frame> frames;
    };
    std::string profile, player;
    int32_t racesPassed = 0, points = 0;
    std::vector<Level> levels;
};

// nullopt when the file is short or malformed.
inline std::optional<SavedSlot> ReadSavedSlot(const std::string& bytes)
{
    size_t at = 0;
    auto fits = [&](size_t n) { return at + n <= bytes.size(); };
    // A 4-byte number: int32_t or float.
    auto scalar = [&](auto& v) {
        static_assert(sizeof v == 4);
        if (!fits(4))
            return false;
        std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return true;
    };
    auto i32 = [&](int32_t& v) { return scalar(v); };
    auto f32 = [&](float& v) { return scalar(v); };
    auto text = [&](std::string& s) {
        int32_t n = 0;
        if (!i32(n) || n < 0 || !fits(size_t(n)))
            return false;
        s = bytes.substr(at, size_t(n));
        at += size_t(n);
        return true;
    };
    SavedSlot slot;
    if (!text(slot.profile) || !text(slot.player) || !fits(16))
        return std::nullopt;
    at += 16; // the time it was written
    if (!i32(slot.racesPassed) || !i32(slot.points))
        return std::nullopt;
    for (int level = 0; level < 12; ++level) {
        SavedSlot::Level record;
        int32_t count = 0;
        if (!f32(record.bestTime) || !i32(record.recordState) || !i32(count) || count < 0)
            return std::nullopt;
        if (count > 0) {
            if (!text(record.ghostCar) || !fits(size_t(count) * 68))
                return std::nullopt;
            for (int32_t i = 0; i < count; ++i) {
                SavedSlot::Level::Frame frame;
                std::memcpy(&frame.x, bytes.data() + at, 12);
                std::memcpy(&frame.time, bytes.data() + at + 64, 4);
                record.frames.push_back(frame);
                at += 68;
            }
        }
        slot.levels.push_back(record);
    }
    return at == bytes.size() ? std::optional<SavedSlot>(slot) : std::nullopt;
}
