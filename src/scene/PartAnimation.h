#pragma once
// What a game object holds of a keyed part animation: a kernel task that
// moves one part (its target) and tells it when the last key is reached.
// The keyed animation derives from this; the object keeps its animations by
// name, starts the one named "idle" as its own task and copies them all.
//
// Ownership: the object that holds an animation in its map deletes it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Task.h"
#include "platform/gfx/math/Math3D.h"

class CPGameObject;

class IPPartAnimation : public IPTask
{
public:
    // A new, unstarted animation with the same keys and loop flag and no
    // target; the caller owns it.
    virtual IPPartAnimation* CloneAnimation() const = 0;

    CPGameObject* GetTarget() const { return m_target; }
    void SetTarget(CPGameObject* target) { m_target = target; }
    bool IsLooping() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }
    // What its keys hold.
    virtual uint64_t GetKeyBytes() const { return 0; }

protected:
    CPGameObject* m_target = nullptr; // not owned
    bool m_loop = false;
};

// The keyed part animation: key matrices (the part's local matrix at each
// key) and the duration of the segment that starts at each key. Each pass
// it advances by the frame time, interpolates the segment's matrix and makes
// it the part's position and orientation. A looping animation wraps when it
// reaches the key before the last; any other ends there, tells its target
// and stops.
class CPPartAnimation : public IPPartAnimation
{
public:
    CPPartAnimation() = default;

    void Update() override;
    int32_t GetKind() const override { return 1; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPPartAnimation"; }
    IPPartAnimation* CloneAnimation() const override;
    uint64_t GetKeyBytes() const override { return HeldBytesOf(m_matrices.size()); }
    // What that many keys hold.
    static uint64_t HeldBytesOf(size_t keys) { return keys * (sizeof(MATRIX) + sizeof(float)); }

    void SetKeys(const std::vector<MATRIX>& matrices, const std::vector<float>& durations);
    const std::vector<MATRIX>& GetKeyMatrices() const { return m_matrices; }
    const std::vector<float>& GetKeyDurations() const { return m_durations; }
    int32_t GetKeyIndex() const { return m_keyIndex; }
    float GetTimeInKey() const { return m_timeInKey; }
    // Advances by dt seconds (Update passes the frame time).
    void Advance(float dt);

private:
    std::vector<MATRIX> m_matrices;
    std::vector<float> m_durations; // as many as the matrices
    float m_timeInKey = 0.0f;
    int32_t m_keyIndex = 0;
};
