#pragma once
// A participant's shadow as a decal: the road triangles the physics step
// gathered under the participant, lifted 0.03 above the road, with a
// texture mapped across the participant's footprint. The participant's
// drawing code rebuilds its shadow object's mesh with BuildProjectedQuad and
// then submits the shadow object to the render blocks like any other.
#include "platform/gfx/math/Math3D.h"

class CPGameObject;
class CPPhysicData;

// 2-D points as x and y of VECTOR2.
//
// Grows the rectangle O + u E1 + v E2 (u, v in [0, 1]) to the smallest one
// in the same frame that also holds Q, Q + E1 and Q + E2. A frame that
// cannot be inverted: a zero edge becomes Q - O; parallel edges are
// stretched along E1 and E2 becomes Q - O.
void FitDecalRectangle(VECTOR2& origin, VECTOR2& edge1, VECTOR2& edge2, const VECTOR2& q);

// Rebuilds the mesh of the shadow object's render node (a static mesh
// node; anything else is left alone). The footprint is the shadow object's
// pick box grown by 0.1 on every side, placed by the world matrix; the mesh
// is every gathered road triangle once (in world positions, z + 0.03), its
// first texture pair the point's place in the footprint ((0, 0) at one
// corner, (1, 1) at the opposite one). A footprint without area, or a
// shadow object without a box, leaves the previous mesh. Without the level grid, or with no triangle gathered, the
// mesh is empty. Gathered indices outside the grid are skipped. The node
// is drawn from the frame's vertices from then on, never from buffers a
// model load gave it.
void BuildProjectedQuad(CPGameObject* shadow, const MATRIX& world, const CPPhysicData* data);
