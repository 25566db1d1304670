#include "physics/engine/AnimatedBody.h"

void AnimatedBody::SetPosition(const VECTOR3& p)
{
    position = p;
    UpdateWorldBounds();
    moved = 1;
}

void AnimatedBody::SetOrientation(const QUATERNION& q)
{
    MATRIX m;
    MatrixRotationQuaternion(&m, &q);
    for (int r = 0; r < 3; ++r)
        rotation[r] = VECTOR3(m.m[r][0], m.m[r][1], m.m[r][2]);
    moved = 1;
}
