#include "sky/SkyLighting.h"

#include <cmath>

#include "platform/system/NumberCast.h"
#include "render/Render.h"
#include "sky/SkyLevel.h"

namespace
{
constexpr float kByteToFraction = 0.003921569f;
}

GfxColor SkyColourWord(const VECTOR3& c)
{
    return 0xFF000000u | SkyColourByte(c.x) << 16 | SkyColourByte(c.y) << 8 | SkyColourByte(c.z);
}

void SetSkyAmbient(const VECTOR3& colour)
{
    if (CPRender* render = GetRender())
        render->SetAmbientLight(SkyColourWord(colour), colour.x * kByteToFraction, colour.y * kByteToFraction,
                                colour.z * kByteToFraction);
}

void SetSkyFog(const VECTOR3& colour, float start, float end)
{
    if (CPRender* render = GetRender())
        render->SetSkyFog(SkyColourWord(colour), start, end);
}

int SkyLightByte(float value)
{
    if (value >= 1.0f)
        return 255;
    if (!(value > 0.0f))
        return 0;
    return int(value * 255.0f + 0.5f);
}

void SetSunLight(const VECTOR3& direction, const VECTOR4& colour)
{
    IPSkyLevel* level = GetSkyLevel();
    if (GfxLight* light = level ? level->GetLevelLight() : nullptr) {
        Vec3Normalize(&light->Direction, &direction);
        const float r = float(SkyLightByte(colour.x)) / 256.0f;
        const float g = float(SkyLightByte(colour.y)) / 256.0f;
        const float b = float(SkyLightByte(colour.z)) / 256.0f;
        // The alphas stay 0 whatever the colour's alpha.
        light->Diffuse = COLORVALUE(r, g, b, 0.0f);
        light->Specular = COLORVALUE(r, g, b, 0.0f);
        level->SubmitLight();
    }
    if (CPRender* render = GetRender())
        render->ApplyLights();
}
