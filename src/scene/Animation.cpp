#include "scene/Animation.h"

#include <cmath>

#include "scene/AnimationManager.h"
#include "scene/RenderObjectManager.h"

CPAnimation::CPAnimation(const std::string& name) : m_name(name)
{
    if (CPAnimationManager* manager = GetAnimationManager())
        manager->Register(this);
}

CPAnimation::~CPAnimation()
{
    if (CPAnimationManager* manager = GetAnimationManager())
        manager->Unregister(this);
}

void CPAnimation::Load(const AnimationBlock& block)
{
    m_frameCount = int32_t(block.frames.size());
    m_frameTime = block.frameTime / 2400.0f;
    m_duration = m_frameTime * float(m_frameCount);
    m_frames = block.frames;

    const CPRenderObjectManager* library = GetRenderObjectManager();
    const GfxColor colour = library ? library->GetMeshVertexColour() : 0xFFFFFFFFu;
    // Bounds: no vertices at all gives the zero box at the origin.
    VECTOR3 lo(5e6f, 5e6f, 5e6f), hi(-5e6f, -5e6f, -5e6f);
    bool any = false;
    for (AnimationFrame& frame : m_frames)
        for (CPVertex& v : frame.vertices) {
            v.diffuse = colour;
            const VECTOR3 p(v.x, v.y, v.z);
            Vec3Minimize(&lo, &lo, &p);
            Vec3Maximize(&hi, &hi, &p);
            any = true;
        }
    if (!any)
        lo = hi = VECTOR3();
    m_bounds = CPBoundingBox((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

namespace
{
uint64_t FramesHeldBytes(const std::vector<AnimationFrame>& frames)
{
    uint64_t bytes = 0;
    for (const AnimationFrame& frame : frames)
        bytes += sizeof(AnimationFrame) + frame.vertices.size() * sizeof(CPVertex) +
                 frame.indices.size() * sizeof(uint16_t);
    return bytes;
}
}

uint64_t CPAnimation::HeldBytesOf(const AnimationBlock& block) { return FramesHeldBytes(block.frames); }

uint64_t CPAnimation::GetHeldBytes() const { return FramesHeldBytes(m_frames); }

int32_t CPAnimation::ChooseFrame(double t) const
{
    if (m_frameCount <= 0)
        return -1;
    if (!(m_duration > 0.0f) || !(m_frameTime > 0.0f) || !std::isfinite(t))
        return 0;
    // Whole durations are taken off at once; a time that lands exactly on
    // a multiple of the duration stays at the end, as stepping would leave it.
    if (t > m_duration) {
        const double wrapped = std::fmod(t, double(m_duration));
        t = wrapped > 0.0 ? wrapped : double(m_duration);
    }
    const double frame = std::floor(t / double(m_frameTime));
    if (frame < 0.0)
        return 0;
    if (frame >= double(m_frameCount - 1))
        return m_frameCount - 1;
    return int32_t(frame);
}
