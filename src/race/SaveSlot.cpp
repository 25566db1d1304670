#include "race/SaveSlot.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "core/MessageLog.h"
#include "race/ProfileFiles.h"

const char* const kSaveFolder = "DATA\\Saves";

namespace
{

constexpr int kTimeFields = 8;

uint16_t ToField(int value) { return value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(value); }

std::array<uint16_t*, kTimeFields> Fields(SlotTime& t)
{
    return {&t.year, &t.month, &t.dayOfWeek, &t.day, &t.hour, &t.minute, &t.second, &t.milliseconds};
}

} // namespace

SlotTime SlotTime::FromLocalTime(const LocalTime& time)
{
    SlotTime t;
    t.year = ToField(time.year);
    t.month = ToField(time.month);
    t.dayOfWeek = ToField(time.dayOfWeek);
    t.day = ToField(time.day);
    t.hour = ToField(time.hour);
    t.minute = ToField(time.minute);
    t.second = ToField(time.second);
    t.milliseconds = ToField(time.milliseconds);
    return t;
}

bool SlotTime::IsEarlierThan(const SlotTime& o) const
{
    return std::tie(year, month, day, hour, minute, second) <
           std::tie(o.year, o.month, o.day, o.hour, o.minute, o.second);
}

std::string SaveSlotFileName(int slot)
{
    char name[32];
    std::snprintf(name, sizeof name, "save%i.sav", slot);
    return name;
}

int SaveSlotNumber(const std::string& fileName)
{
    if (fileName.size() != 9)
        return -1;
    for (int slot = 0; slot < kSaveSlotCount; ++slot) {
        const std::string expected = SaveSlotFileName(slot);
        bool same = true;
        for (size_t i = 0; i < expected.size() && same; ++i)
            same = static_cast<char>(std::tolower(static_cast<unsigned char>(fileName[i]))) == expected[i];
        if (same)
            return slot;
    }
    return -1;
}

std::string SaveSlotPath(int slot) { return std::string(kSaveFolder) + "\\" + SaveSlotFileName(slot); }

void EncodeSaveSlot(CPFileWriter& writer, const SaveSlotData& slot)
{
    writer.WriteString(slot.profileName);
    writer.WriteString(slot.playerName);
    SlotTime time = slot.time;
    for (uint16_t* field : Fields(time)) {
        const uint8_t bytes[2] = {static_cast<uint8_t>(*field), static_cast<uint8_t>(*field >> 8)};
        writer.Write(bytes, 2);
    }
    writer.WriteInt(slot.racesPassed);
    writer.WriteInt(slot.points);
    for (const LevelRecord& level : slot.levels) {
        writer.WriteFloat(level.bestTime);
        writer.WriteInt(level.recordState);
        writer.WriteInt(static_cast<int32_t>(level.ghostFrames.size()));
        if (level.ghostFrames.empty())
            continue;
        writer.WriteString(level.ghostCar);
        for (const GhostFrame& frame : level.ghostFrames) {
            const GhostFrame::Bytes bytes = frame.Encode();
            writer.Write(bytes.data(), static_cast<int>(bytes.size()));
        }
    }
}

SlotState DecodeSaveSlot(CPFileReader& reader, SaveSlotData& out)
{
    if (reader.GetDataSize() == 0)
        return SlotState::Empty;
    SaveSlotData slot;
    slot.profileName = reader.ReadString();
    slot.playerName = reader.ReadString();
    if (slot.profileName.size() > kMaxProfileNameLength || slot.playerName.size() > kMaxProfileNameLength)
        return SlotState::Corrupt;
    for (uint16_t* field : Fields(slot.time)) {
        uint8_t bytes[2];
        reader.Read(bytes, 2);
        *field = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    }
    slot.racesPassed = reader.ReadInt();
    slot.points = reader.ReadInt();
    for (LevelRecord& level : slot.levels) {
        level.bestTime = reader.ReadFloat();
        level.recordState = reader.ReadInt();
        const int32_t frames = reader.ReadInt();
        if (reader.HasOverrun() || frames < 0 || !std::isfinite(level.bestTime))
            return SlotState::Corrupt;
        if (frames == 0)
            continue;
        level.ghostCar = reader.ReadString();
        if (reader.HasOverrun() || level.ghostCar.size() > kMaxProfileNameLength ||
            int64_t(frames) * int64_t(GhostFrame::kSize) > reader.GetRemaining())
            return SlotState::Corrupt;
        level.ghostFrames.reserve(size_t(frames));
        for (int32_t i = 0; i < frames; ++i) {
            GhostFrame::Bytes bytes;
            reader.Read(bytes.data(), static_cast<int>(bytes.size()));
            level.ghostFrames.push_back(GhostFrame::Decode(bytes.data()));
        }
    }
    if (reader.HasOverrun() || !reader.IsAtEnd())
        return SlotState::Corrupt;
    out = std::move(slot);
    return SlotState::Whole;
}

SlotState ReadSaveSlot(int slot, SaveSlotData& out)
{
    CPFileReader reader(SaveSlotPath(slot));
    if (FAILED(reader.Load()))
        return SlotState::Missing;
    const SlotState state = DecodeSaveSlot(reader, out);
    if (state == SlotState::Corrupt)
        GetMessageLog()->Print(0, "Saves: \"%s\" is damaged or cut short; it counts as an empty slot\n",
                               reader.GetPath().c_str());
    return state;
}
