#pragma once
// The state assignments of effect passes: extension-library state names
// (ZEnable, SrcBlend, ColorOp[0], AddressU[0], ...) and their value words
// (true, SrcAlpha, Modulate, Clamp, ...), both matched without regard to
// case, turned into device state calls.
#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/effect/GlfxParser.h"

#include <string>

struct GfxEffectStateOp
{
    enum class Kind { Render, Stage, Sampler, Texture, VertexProgram, FragmentProgram };
    Kind kind = Kind::Render;
    uint32_t index = 0;      // stage or sampler
    uint32_t type = 0;       // the render, stage or sampler state
    uint32_t value = 0;
    std::string reference;   // texture parameter or program name
    int line = 0;
};

// False with a message (without the line) for an unknown state, a value the
// state does not take, or a stage index out of range.
bool GfxResolveEffectState(const GlfxAssignment& assignment, GfxEffectStateOp* op, std::string* error);
