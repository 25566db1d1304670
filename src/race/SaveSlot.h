#pragma once
// The six save slots "DATA\Saves\save0.sav" .. "save5.sav". A slot file is
// little-endian, a string being an i32 byte count and the bytes:
//   string profileName, string playerName,
//   u16 year, month, dayOfWeek, day, hour, minute, second, milliseconds,
//   i32 racesPassed, i32 points,
//   twelve level blocks, levels 1..12:
//     f32 bestTime, i32 recordState, i32 n,
//     when n > 0: string ghostCar, n ghost frames of 68 bytes
// A file of length 0 is an empty slot, as is a missing one.
#include <array>
#include <cstdint>
#include <string>

#include "platform/system/Clock.h"
#include "race/LevelRecord.h"

class CPFileReader;
class CPFileWriter;

constexpr int kSaveSlotCount = 6;
extern const char* const kSaveFolder; // "DATA\Saves"

// The moment a slot was written, as stored.
struct SlotTime
{
    uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
    uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;

    static SlotTime FromLocalTime(const LocalTime& time);
    // Compares year, month, day, hour, minute and second; equal is not earlier.
    bool IsEarlierThan(const SlotTime& other) const;
    bool operator==(const SlotTime&) const = default;
};

struct SaveSlotData
{
    std::string profileName;
    std::string playerName;
    SlotTime time;
    int32_t racesPassed = 1;
    int32_t points = 0;
    std::array<LevelRecord, kSavedLevelCount> levels;
};

// "save%i.sav".
std::string SaveSlotFileName(int slot);
// The slot a file name names: 0..5 for "save0.sav" .. "save5.sav" in any
// letter case, -1 for any other name.
int SaveSlotNumber(const std::string& fileName);
// "DATA\Saves\" + the slot's file name.
std::string SaveSlotPath(int slot);

// Appends a slot in the file's layout.
void EncodeSaveSlot(CPFileWriter& writer, const SaveSlotData& slot);

enum class SlotState { Missing, Empty, Corrupt, Whole };
// Reads the bytes the reader holds. Every length and count is checked
// against what remains; out is written only when the whole slot is read and
// nothing is left over (Whole). A non-finite best time, or a name longer
// than a profile keeps (kMaxProfileNameLength), is corrupt.
SlotState DecodeSaveSlot(CPFileReader& reader, SaveSlotData& out);
// Loads slot file 0..5 and decodes it; a corrupt file is reported.
SlotState ReadSaveSlot(int slot, SaveSlotData& out);
