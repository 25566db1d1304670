// Fuzz target: the road spline records of a level file. The input is read
// as a run of records, each built into a spline, as the level loader does.
// Whatever the bytes, a spline that builds holds a closed ring of pieces
// with finite fields and a length each, and a nearest-piece search from any
// position and hint ends on a piece of that ring.
#include "FuzzSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/FileReader.h"
#include "race/Spline.h"

namespace
{
constexpr int kMaxRecords = 8;

bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool RingHolds(CPSpline& spline)
{
    const int32_t n = spline.GetPieceCount();
    if (n <= 0 || n > CPSpline::kMaxPieces + 1 || spline.GetCurrentLine() != spline.GetFirstLine())
        return false;
    for (int32_t i = 0; i < n; ++i) {
        const CPLine* piece = spline.GetPiece(i);
        if (piece->next != spline.GetPiece((i + 1) % n) || piece->next->previous != piece)
            return false;
        if (!Finite(piece->start) || !Finite(piece->end) || !Finite(piece->centre))
            return false;
        if (piece->start.x == piece->end.x && piece->start.y == piece->end.y)
            return false;
        if (!(piece->angle >= 0.0f && piece->angle <= 6.2831855f))
            return false;
        if (!std::isfinite(piece->normalX) || !std::isfinite(piece->normalY) || !std::isfinite(piece->offset))
            return false;
    }
    return true;
}

float FloatAt(const uint8_t* data, size_t size, size_t at)
{
    float f = 0.0f;
    if (size >= 4)
        std::memcpy(&f, data + (at % (size - 3)), 4);
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    CPFileReader reader("Data\\Levels\\fuzz.lvl");
    reader.LoadFromMemory(data, size);
    for (int record = 0; record < kMaxRecords && !reader.IsAtEnd() && !reader.HasOverrun(); ++record) {
        CPSpline spline;
        if (!spline.Load(reader)) {
            FUZZ_CHECK(spline.GetPieceCount() == 0);
            continue;
        }
        FUZZ_CHECK(RingHolds(spline));

        // Searches from positions and radii taken from the input itself, and
        // from hints both on and off the ring.
        CPLine* hint = spline.GetFirstLine();
        for (size_t i = 0; i < 4; ++i) {
            const VECTOR3 p(FloatAt(data, size, i * 7), FloatAt(data, size, i * 7 + 1), 0.0f);
            float radius = i == 0 ? 40.0f : FloatAt(data, size, i * 7 + 2);
            CPLine stranger;
            if (i == 3)
                hint = &stranger;
            const float angle = spline.FindNearestSegment(p, radius, int32_t(i) - 2, hint);
            FUZZ_CHECK(spline.IndexOf(hint) >= 0 && spline.GetCurrentLine() == hint);
            FUZZ_CHECK(std::isfinite(angle));
        }
    }
    return 0;
}
