#pragma once
// The two boxes of the scene: CPAxisBox, an axis-aligned box kept both as
// corners and as centre and half-size, and CPBoundingBox, an oriented box
// with its own local and world matrices, eight world corners, six face
// planes and world bounds, which answers ray queries. World space is z-up;
// matrices follow the row-vector convention of the math library.
#include <vector>

#include "platform/gfx/math/Math3D.h"

class CPBoundingBox;

struct CPAxisBox {
    VECTOR3 min;
    VECTOR3 max;
    VECTOR3 half;
    VECTOR3 centre;

    // The box no segment or point test hits and that every Merge replaces.
    static CPAxisBox Empty();

    // centre = (min + max) / 2, half = (max - min) / 2.
    void Recompute();
    // The union with other, then Recompute.
    void Merge(const CPAxisBox& other);
    // The same union, centre and half-size left for the caller's Recompute
    // (a run of unions needs only the last).
    void Extend(const CPAxisBox& other);
    // The same union, with centre = min + half.
    void MergeBounds(const CPAxisBox& other);
    // The world bounds of an oriented box.
    void FromBoundingBox(const CPBoundingBox& box);
    // The union of the boxes' world bounds; Empty() when there are none.
    void FromBoxes(const std::vector<CPBoundingBox>& boxes);
    // Grows min and max by the eight corners transformed by the matrix as
    // points (w divided out). An all-zero matrix (no level loaded yet) and
    // corners whose w is below 1e-6 in size add nothing. The caller
    // recomputes centre and half-size.
    void GrowByMatrix(const MATRIX& matrix);
    // Strictly inside on all three axes.
    bool Contains(const VECTOR3& point) const;
    // The point lies within radius of the box (distance 0 inside).
    bool IntersectsSphere(const VECTOR3& point, float radius) const;
    // The segment origin + t * direction, 0 <= t <= length, touches the box
    // (direction of unit length; touching counts).
    bool IntersectSegment(const VECTOR3& origin, const VECTOR3& direction, float length) const;
};

class CPBoundingBox
{
public:
    // Half-size components are raised to this at each Update.
    static constexpr float kMinimumHalf = 0.001f;

    CPBoundingBox();
    CPBoundingBox(const VECTOR3& centre, const VECTOR3& half);
    virtual ~CPBoundingBox() = default;

    // Corners from centre and half-size through the world matrix, then the
    // world bounds. The face planes follow from the corners when first asked
    // for (most boxes move every frame and are never asked).
    void Update();
    // The ray's first entry through a face nearer than distance: shortens
    // distance and gives that face's plane. An origin inside the box hits at
    // distance 0 and leaves plane alone.
    bool IntersectRay(const VECTOR3& origin, const VECTOR3& direction, float& distance, PLANE& plane) const;

    const VECTOR3& GetCentre() const { return m_centre; }
    const VECTOR3& GetHalf() const { return m_half; }
    void Set(const VECTOR3& centre, const VECTOR3& half);
    // Carries a transform baked into the geometry the box bounds: the box
    // becomes the smallest one holding its transformed corners (exact for a
    // scale, never smaller than the turned box).
    void Bake(const MATRIX& matrix);
    // Corners 0-3 form the face at centre.z - half.z, counter-clockwise seen
    // from above starting at (-x, -y); corners 4-7 the same at +half.z.
    const VECTOR3& GetCorner(int index) const { return m_corners[index]; }
    // Faces z-, x+, y+, x-, y-, z+; outward normals, not normalised.
    const PLANE& GetPlane(int index) const
    {
        if (m_planesStale)
            UpdatePlanes();
        return m_planes[index];
    }
    const VECTOR3& GetWorldMin() const { return m_worldMin; }
    const VECTOR3& GetWorldMax() const { return m_worldMax; }
    const MATRIX& GetWorldMatrix() const { return m_world; }
    void SetWorldMatrix(const MATRIX& world) { m_world = world; }
    const MATRIX& GetLocalMatrix() const { return m_local; }
    void SetLocalMatrix(const MATRIX& local) { m_local = local; }

private:
    // The face planes of the corners the last Update made.
    void UpdatePlanes() const;

    VECTOR3 m_centre;
    VECTOR3 m_half;
    VECTOR3 m_corners[8];
    mutable PLANE m_planes[6];
    mutable bool m_planesStale = false;
    VECTOR3 m_worldMin;
    VECTOR3 m_worldMax;
    MATRIX m_world;
    MATRIX m_local;
};
