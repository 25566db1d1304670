#pragma once
// One named vertex-frame animation: complete vertex and index arrays per
// frame, shared by every animated node that plays it. The animation manager
// keeps them by name ("node&file").
//
// Ownership: the animation manager deletes its animations when it is
// destroyed; nodes only refer to them, so every tree that plays one must be
// gone before the manager is.
#include <cstdint>
#include <string>
#include <vector>

#include "core/MMObject.h"
#include "scene/BoundingVolumes.h"
#include "scene/MeshFile.h"

class CPAnimation : public IPMMObject
{
public:
    // Registers itself with the animation manager under the name when the
    // name is not taken yet.
    explicit CPAnimation(const std::string& name);
    // Leaves the manager's map when the entry is this animation.
    ~CPAnimation() override;
    CPAnimation(const CPAnimation&) = delete;
    CPAnimation& operator=(const CPAnimation&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPAnimation"; }

    // Replaces the frames with the block's: the frame time in seconds (the
    // block's value / 2400), the duration (frame time x frames), every
    // diffuse colour set to the library's mesh vertex colour, and the box
    // around every position of every frame.
    void Load(const AnimationBlock& block);

    // The frame to show t seconds into the animation: the animation wraps
    // after each duration (exactly t = duration still shows the end), then
    // the frame is t / frame time clamped to the frames. -1 without frames;
    // 0 for a duration or frame time of 0 or below, or a t that is not finite.
    int32_t ChooseFrame(double t) const;

    const std::string& GetName() const { return m_name; }
    float GetDuration() const { return m_duration; }
    int32_t GetFrameCount() const { return m_frameCount; }
    float GetFrameTime() const { return m_frameTime; }
    const AnimationFrame& GetFrame(int32_t index) const { return m_frames[size_t(index)]; }
    const CPBoundingBox& GetBounds() const { return m_bounds; }
    // What the frames of a block hold once loaded.
    static uint64_t HeldBytesOf(const AnimationBlock& block);
    uint64_t GetHeldBytes() const;

private:
    std::string m_name;
    float m_duration = 0.0f;
    int32_t m_frameCount = 0;
    float m_frameTime = 0.0f;
    std::vector<AnimationFrame> m_frames;
    CPBoundingBox m_bounds;
};
