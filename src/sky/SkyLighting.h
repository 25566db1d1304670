#pragma once
// The sky's settings of the frame's light and fog, colours in 0..255 as the
// sky keeps them.
#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/math/Math3D.h"
#include "platform/system/NumberCast.h"

// A colour component truncated to an integer and kept to its low 8 bits
// (NaN gives 0). Inline: the dome colours thousands of vertices a frame.
inline uint32_t SkyColourByte(float component) { return uint32_t(ClampToInt32(component)) & 0xffu; }
// 0xFF000000 | R << 16 | G << 8 | B of the components' bytes.
GfxColor SkyColourWord(const VECTOR3& colour);
// The renderer's ambient light: the word and the components / 255.
void SetSkyAmbient(const VECTOR3& colour);
// The renderer's fog: the word (kept for its default states), start, end.
void SetSkyFog(const VECTOR3& colour, float start, float end);
// A light colour 0..1 as a byte: 1 or more 255, 0 or less (or NaN) 0,
// otherwise value * 255 + 0.5 truncated.
int SkyLightByte(float value);
// The level's directional light along the normalised direction, its diffuse
// and specular red, green and blue byte / 256, alphas 0; the level submits
// it and the renderer applies the frame's lights. Without a level only the
// frame's lights are applied.
void SetSunLight(const VECTOR3& direction, const VECTOR4& colour);
