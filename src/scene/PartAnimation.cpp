#include "scene/PartAnimation.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalTimer.h"
#include "scene/GameObject.h"

namespace
{

// The rotation of a matrix whose axes may have been scaled by the
// component-wise blend of two keys: its rows are made unit length first.
QUATERNION RotationOf(const MATRIX& m)
{
    MATRIX rotation;
    MatrixIdentity(&rotation);
    for (int row = 0; row < 3; ++row) {
        const VECTOR3 axis(m.m[row][0], m.m[row][1], m.m[row][2]);
        const float length = Vec3Length(&axis);
        if (!(length > 1e-6f) || !std::isfinite(length))
            return QUATERNION(0, 0, 0, 1);
        for (int column = 0; column < 3; ++column)
            rotation.m[row][column] = m.m[row][column] / length;
    }
    QUATERNION q;
    QuaternionRotationMatrix(&q, &rotation);
    QuaternionNormalize(&q, &q);
    return q;
}

} // namespace

void CPPartAnimation::SetKeys(const std::vector<MATRIX>& matrices, const std::vector<float>& durations)
{
    const size_t count = std::min(matrices.size(), durations.size());
    m_matrices.assign(matrices.begin(), matrices.begin() + std::ptrdiff_t(count));
    m_durations.assign(durations.begin(), durations.begin() + std::ptrdiff_t(count));
    m_timeInKey = 0.0f;
    m_keyIndex = 0;
}

IPPartAnimation* CPPartAnimation::CloneAnimation() const
{
    auto* copy = new CPPartAnimation();
    copy->SetKeys(m_matrices, m_durations);
    copy->SetLoop(m_loop);
    return copy;
}

void CPPartAnimation::Update() { Advance(g_DeltaTime); }

void CPPartAnimation::Advance(float dt)
{
    // An animation that has ended stays where it ended.
    if (m_finished)
        return;
    const int32_t keys = int32_t(m_matrices.size());
    auto finish = [this] {
        if (m_target)
            m_target->OnAnimationEnd();
        Stop();
    };
    if (keys == 0) {
        finish();
        return;
    }
    // The last two keys only shape the final segment: an animation ends (or
    // wraps) when it reaches the key before the last. With fewer than three
    // keys it ends when all of its durations have passed.
    const int32_t end = keys >= 3 ? keys - 2 : keys;
    m_timeInKey += dt;
    while (m_keyIndex < keys) {
        const float duration = std::max(m_durations[size_t(m_keyIndex)], 0.0f);
        if (!(m_timeInKey > duration))
            break;
        m_timeInKey -= duration;
        if (++m_keyIndex < end)
            continue;
        if (m_loop) {
            // One wrap per pass at most, so durations of 0 cannot spin.
            m_keyIndex = 0;
            if (m_target)
                m_target->OnAnimationEnd();
        } else {
            m_keyIndex = std::min(m_keyIndex, keys - 1);
            finish();
        }
        break;
    }

    // The segment from the key index to the next, blended component by
    // component, becomes the part's local transform.
    const int32_t from = std::min(m_keyIndex, keys - 1);
    const int32_t to = std::min(from + 1, keys - 1);
    const float duration = m_durations[size_t(from)];
    float fraction = duration > 0.0f ? m_timeInKey / duration : 0.0f;
    fraction = std::clamp(std::isfinite(fraction) ? fraction : 0.0f, 0.0f, 1.0f);
    const MATRIX& a = m_matrices[size_t(from)];
    const MATRIX& b = m_matrices[size_t(to)];
    MATRIX blended = a + (b - a) * fraction;
    if (!m_target)
        return;
    m_target->SetPosition(VECTOR3(blended._41, blended._42, blended._43));
    m_target->SetOrientation(RotationOf(blended));
    m_target->UpdateTransform();
}
