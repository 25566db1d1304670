#include "script/RenderScriptFunctions.h"

#include "render/Render.h"
#include "render/RenderBlock.h"
#include "render/RenderTreeNode.h"
#include "script/ScriptObjects.h"
#include "script/ScriptTables.h"

namespace
{
// DrawDynamicObject(object): anything that is not a live object with a
// render tree is no object and draws nothing. A renderer that has stopped
// draws no more frames, so it takes no more submissions (scripts still run
// once at shut-down, when the objects are about to go).
int DrawDynamicObject(lua_State* L)
{
    auto* object = dynamic_cast<IPRenderTreeNode*>(ToScriptObject(L, 1));
    CPRender* render = GetRender();
    CPRenderBlock* block = render && render->IsRunning() ? render->GetRootBlock() : nullptr;
    if (object && block)
        block->SubmitRenderTree(object);
    return 0;
}

// SetFade(v): a missing or non-numeric argument reads as 0.
int SetFade(lua_State* L)
{
    const float level = static_cast<float>(lua_tonumber(L, 1));
    if (CPRender* render = GetRender())
        render->SetFadeLevel(level);
    return 0;
}

const luaL_Reg kRenderScriptFunctions[] = {
    {"DrawDynamicObject", DrawDynamicObject},
    {"SetFade", SetFade},
    {nullptr, nullptr},
};
}

void RegisterRenderScriptFunctions() { RegisterScriptTable(kEngineAdditionsOrder, kRenderScriptFunctions); }

const luaL_Reg* GetRenderScriptFunctions() { return kRenderScriptFunctions; }
