#pragma once
// The level's road curves. A CPSpline reads its Bezier segments from the
// level file once and turns them into a closed ring of short straight
// pieces (CPLine), one every 10.5 length units. Everything that needs the
// road works on the ring: the race update measures the player against it,
// the computer drivers steer along it, respawning places cars on it and the
// scripts ask it for angles and points.
//
// The ring's next links run in the order the curve was drawn, which is the
// driving direction. A piece's angle points the other way: a piece running
// towards +x has angle pi, towards -x angle 0, towards +y 3pi/2.
//
// The central query, FindNearestSegment, starts from a remembered piece (the
// caller's hint) and walks the ring both ways while the pieces stay inside a
// square window around the position, so a caller that keeps its hint from
// frame to frame pays for a few pieces per query.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/math/Math3D.h"
#include "race/SplineRecord.h"
#include "scene/GameObject.h"

class CPFileReader;
class CPPhysics;

// One straight piece of a spline's ring. The spline owns it; the links and
// the hints callers keep point into the spline's ring.
class CPLine
{
public:
    virtual ~CPLine() = default;
    virtual std::string GetClassName() const { return "CPLine"; }

    // The signed distance of the position from the piece's line on the
    // ground (x and y): negative on the left of the running direction.
    float SignedDistance(const VECTOR3& position) const;

    uint8_t flag = 0;
    // The curve points at the piece's start and 10.5 further on.
    VECTOR3 start, end;
    // x and y: the smaller and the larger of start and end (z stays 0).
    VECTOR3 minimum, maximum;
    // x and y: the middle of minimum and maximum; z: the ground height
    // there once SetGroundHeights ran (0 before).
    VECTOR3 centre;
    // The direction on the ground, against the running direction (above).
    float angle = 0.0f;
    // The piece's line: normalX * X + normalY * Y + offset = 0, unit normal.
    float normalX = 0.0f, normalY = 0.0f, offset = 0.0f;
    CPLine* previous = nullptr;
    CPLine* next = nullptr;
};

class CPSpline : public CPGameObject
{
public:
    // The spacing of the pieces along the curve.
    static constexpr float kPieceSpacing = 10.5f;
    // A curve longer than this many pieces is refused: no level needs one,
    // and the ring of a damaged file must not take all memory.
    static constexpr int32_t kMaxPieces = 200000;
    // Segment points further out than this from the origin are refused.
    static constexpr float kMaxCoordinate = 1.0e6f;

    CPSpline();
    ~CPSpline() override;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPSpline"; }
    // A spline is never part of the scenery: it does not start or stop.
    void Activate(int32_t priority) override {}
    void Deactivate() override {}

    // Reads one spline record and builds the segments and the ring. False,
    // with a line in the log, when the record is cut short (the reader's
    // overrun flag is then set and the rest of the file cannot be trusted)
    // or when the curve gives no piece; such a spline is dropped by the
    // level. Segments of zero or unusable length are skipped.
    bool Load(CPFileReader& reader);
    // Builds from a record already read (the same rules as Load; source
    // names the file in the log lines). The object takes the record's name.
    bool Build(const SplineRecord& record, const std::string& source);

    // Sets z of every piece's start, end and centre to the ground height at
    // its x and y.
    void SetGroundHeights(const std::function<float(const VECTOR3&)>& groundHeight);
    void SetGroundHeights(const CPPhysics& physics);

    // The piece nearest to position on the ground, searched from hint within
    // the square window of half-size radius. The nearest piece is stored in
    // hint and as the current line; the answer then steps backSteps pieces
    // back (previous links; a negative count steps forward): radius receives
    // the signed distance of position from that piece's line and its angle
    // is returned. A null or foreign hint starts from the current line. On
    // an empty ring hint becomes null, radius is kept and 0 is returned.
    float FindNearestSegment(const VECTOR3& position, float& radius, int32_t backSteps, CPLine*& hint);

    // The piece steps links on from piece: forward (next) for a positive
    // count, backward for a negative one; counts beyond the ring's size wrap.
    // Null for a piece that is not of this ring.
    CPLine* Step(CPLine* piece, int32_t steps);

    // The curve point at distance d along the curve (see the source for the
    // wrap of looped curves); false past the end of an open curve.
    bool PointAtDistance(float d, VECTOR3& point) const;

    bool IsLooped() const { return m_looped; }
    float GetTotalLength() const { return m_totalLength; }
    const std::vector<SplineSegment>& GetSegments() const { return m_segments; }
    // The ring in order from the first piece; empty when the curve gave none.
    int32_t GetPieceCount() const { return int32_t(m_lines.size()); }
    CPLine* GetPiece(int32_t index);
    const CPLine* GetPiece(int32_t index) const;
    // The ring position of a piece of this ring, -1 for any other pointer.
    int32_t IndexOf(const CPLine* piece) const;
    CPLine* GetFirstLine() { return m_lines.empty() ? nullptr : m_lines.data(); }
    // The last answer of FindNearestSegment; the first piece after loading.
    CPLine* GetCurrentLine() const { return m_currentLine; }

private:
    void BuildRing();

    float m_totalLength = 0.0f;
    std::vector<SplineSegment> m_segments;
    bool m_looped = false;
    CPLine* m_currentLine = nullptr;
    // The ring, in order; its size never changes after loading, so the
    // links and the callers' hints stay valid.
    std::vector<CPLine> m_lines;
};
