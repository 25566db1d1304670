// Fuzz target: a save slot file. Whatever the bytes, the reader either takes
// the whole slot or leaves its output untouched; a slot it takes holds no
// more frames than the bytes could carry and no name longer than a profile
// keeps, and what it took writes out and reads back to the same bytes.
#include "FuzzSupport.h"

#include <cmath>
#include <vector>

#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "race/ProfileFiles.h"
#include "race/SaveSlot.h"

namespace
{

std::vector<uint8_t> Encode(const SaveSlotData& slot)
{
    CPFileWriter writer("fuzz");
    EncodeSaveSlot(writer, slot);
    return writer.GetBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    CPFileReader reader("DATA\\Saves\\save0.sav");
    reader.LoadFromMemory(data, size);
    SaveSlotData slot;
    slot.profileName = "untouched";
    const SlotState state = DecodeSaveSlot(reader, slot);
    if (state != SlotState::Whole) {
        FUZZ_CHECK(slot.profileName == "untouched" && slot.playerName.empty());
        FUZZ_CHECK(state == (size == 0 ? SlotState::Empty : SlotState::Corrupt));
        return 0;
    }
    FUZZ_CHECK(slot.profileName.size() <= kMaxProfileNameLength && slot.playerName.size() <= kMaxProfileNameLength);
    size_t frames = 0;
    for (const LevelRecord& level : slot.levels) {
        FUZZ_CHECK(level.ghostCar.size() <= kMaxProfileNameLength);
        FUZZ_CHECK(std::isfinite(level.bestTime));
        FUZZ_CHECK(!level.ghostFrames.empty() || level.ghostCar.empty());
        frames += level.ghostFrames.size();
    }
    FUZZ_CHECK(frames * GhostFrame::kSize <= size);
    const std::vector<uint8_t> encoded = Encode(slot);
    FUZZ_CHECK(encoded.size() <= size);
    CPFileReader again("DATA\\Saves\\save0.sav");
    again.LoadFromMemory(encoded.data(), encoded.size());
    SaveSlotData back;
    FUZZ_CHECK(DecodeSaveSlot(again, back) == SlotState::Whole);
    FUZZ_CHECK(Encode(back) == encoded);
    return 0;
}
