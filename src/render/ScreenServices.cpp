// Small services of CPRender: the fade, the blur grid, screen projection,
// debug lines, the sky and the named buffers.
#include <cstdio>

#include "core/MessageLog.h"
#include "core/Settings.h"
#include "render/Render.h"
#include "render/Skyscape.h"

void CPRender::SetFadeLevel(float v)
{
    if (!(v >= 0.0f))  // NaN too
        v = 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    float level = float(kFadeMaximum) * v;
    if (level > float(kFadeMaximum))
        level = float(kFadeMaximum);
    if (level < 0.0f)
        level = 0.0f;
    m_fadeLevel = level;
}

void CPRender::UpdateBlurGrid(float v)
{
    if (blur == 0 || !m_blurGrid.IsFilled())
        return;
    m_blurGrid.UpdateDirections(v, screenWidth, screenHeight);
}

void CPRender::ProjectToScreen(VECTOR3& out, const VECTOR3& p) const
{
    VECTOR4 clip;
    Vec3Transform(&clip, &p, &m_screenProjection);
    if (clip.w == 0.0f) {
        out = VECTOR3(0.0f, 0.0f, 0.0f);
        return;
    }
    const float x = clip.x / clip.w, y = clip.y / clip.w;
    out = VECTOR3((x + 1.0f) * float(screenWidth) / 2.0f,
                  float(screenHeight) / 2.0f - y * float(screenHeight) / 2.0f, 0.0f);
}

void CPRender::AddDebugLine(const VECTOR3& from, const VECTOR3& to, GfxColor colour)
{
    m_debugLineFlag = true;
    CPVertex a, b;
    a.x = from.x;
    a.y = from.y;
    a.z = from.z;
    a.diffuse = colour;
    b.x = to.x;
    b.y = to.y;
    b.z = to.z;
    b.diffuse = colour;
    m_debugLines.push_back(a);
    m_debugLines.push_back(b);
}

void CPRender::LoadSkyscape(int number)
{
    m_sky.reset();
    SkyscapeFactory factory = GetSkyscapeFactory();
    if (!factory) {
        GetMessageLog()->Print(0, "Render: no sky module is installed; sky %d is not drawn\n", number);
        return;
    }
    m_sky.reset(factory());
    if (!m_sky)
        return;
    char name[32];
    std::snprintf(name, sizeof name, "skyscape%d.txt", number);
    m_sky->Load(name);
}

CPNamedBuffers* CPRender::GetNamedBuffers(const std::string& name, const CPVertex* vertices, const uint16_t* indices,
                                          int vertexCount, int indexCount)
{
    return m_namedBuffers.Get(m_device, name, vertices, indices, vertexCount, indexCount);
}

void CPRender::ReleaseNamedBuffers() { m_namedBuffers.ReleaseAll(); }
