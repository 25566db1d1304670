// The interface script functions and the engine's LockButton and
// UnlockButton, run as real scripts against a layout owned by the script
// "t", with two fonts and materials on a recording device.
#include "RaceFiles.h"
#include "ScriptApiHarness.h"

#include "interface/FontManager.h"
#include "interface/Interface.h"
#include "interface/InterfaceScripting.h"
#include "interface/InterfaceStrings.h"
#include "interface/RecordingMaterials.h"
#include "scene/MeshFileWriter.h"
#include "scene/ModelScriptFunctions.h"
#include "scene/RenderObject.h"
#include "scene/RenderObjectManager.h"
#include "scene/SceneScriptFunctions.h"
#include "input/InterfaceInput.h"
#include "script/ScriptObjects.h"
#include "script/ScriptTables.h"

#include <cmath>

namespace
{
// Owned by "t": a window at 100, 50, two buttons (the second hidden), a
// text, an edit box of three characters, and the cursor.
const char kLayout[] = "t\nmenu.tga,64,64\nlight,off\n"
                       "window\npanel 100,50,40,20,0,0,8,8\n"
                       "button\nok 10,10,30,10,0,0,8,8\nh 0,0,30,10,0,8,8,8\np 0,0,30,10,0,16,8,8\n"
                       "button\nno 10,30,30,10,0,0,8,8\nh 0,0,30,10,0,8,8,8\np 0,0,30,10,0,16,8,8\n"
                       "text\ntitle narrow,300,20,menu_title\n"
                       "textedit\nname 20,100,narrow,3\n"
                       "window\ncursor 0,0,8,8,0,0,8,8\n";

// Records every command "t" has been sent as "name|params"; the one
// parameter of add_object and delete_object as whether it names m.
#define WITH_MENU(body)                                                                                         \
    "local m = CreateInterface('menu', 0)\n"                                                                   \
    "local function drain()\n"                                                                                 \
    "  while SetNextCommand(globalObject) do\n"                                                               \
    "    local command, param = GetCurrentCommand(globalObject), GetCurrentParams(globalObject)\n"            \
    "    if param == PointerToString(m) then param = 'm' end\n"                                              \
    "    Record(command, param)\n"                                                                            \
    "  end\n"                                                                                                 \
    "end\n" body

CPInterface* ArgInterface(lua_State* L) { return ToScriptObjectAs<CPInterface>(L, 1); }

int TestHovered(lua_State* L)
{
    CPInterface* interface = ArgInterface(L);
    lua_pushstring(L, interface && interface->GetHovered() ? interface->GetHovered()->GetName().c_str() : "");
    return 1;
}

int TestQuads(lua_State* L)
{
    CPInterface* interface = ArgInterface(L);
    lua_pushnumber(L, interface ? interface->GetRenderObject()->GetVertexCount() / 4 : -1);
    return 1;
}

// How many characters a field keeps; -1 without the field.
int TestFieldTextLength(lua_State* L)
{
    CPInterface* interface = ArgInterface(L);
    const SPTextField* field = interface ? interface->FindTextField(lua_tostring(L, 2) ? lua_tostring(L, 2) : "")
                                         : nullptr;
    lua_pushnumber(L, field ? double(field->text.size()) : -1.0);
    return 1;
}

// The first glyph quad of a field: its left edge and its width; -1, -1 without one.
int TestFirstGlyph(lua_State* L)
{
    CPInterface* interface = ArgInterface(L);
    const SPTextField* field = interface ? interface->FindTextField(lua_tostring(L, 2) ? lua_tostring(L, 2) : "")
                                         : nullptr;
    auto* quads = field ? dynamic_cast<CPRenderObject*>(field->object->GetRenderNode()) : nullptr;
    if (!quads || quads->GetSourceVertices().empty()) {
        lua_pushnumber(L, -1);
        lua_pushnumber(L, -1);
        return 2;
    }
    const std::vector<CPVertex>& v = quads->GetSourceVertices();
    lua_pushnumber(L, v[0].x);
    lua_pushnumber(L, v[1].x - v[0].x);
    return 2;
}

// The world matrix's first row and its translation, to three places.
int TestPlacement(lua_State* L)
{
    auto* object = ToScriptObjectAs<CPGameObject>(L, 1);
    if (!object)
        return 0;
    const MATRIX& m = object->GetWorldMatrix();
    for (float value : {m._11, m._12, m._41, m._42})
        lua_pushnumber(L, std::round(double(value) * 1000.0) / 1000.0);
    return 4;
}

int TestPassKey(lua_State* L)
{
    CPInterface* interface = ArgInterface(L);
    CPSmartPtr<CPMaterial> material = interface ? interface->GetRenderObject()->GetMaterial() : nullptr;
    lua_pushnumber(L, material ? material->GetPassKey() : -1);
    return 1;
}

const luaL_Reg kInterfaceTestTable[] = {
    {"TestHovered", TestHovered},
    {"TestQuads", TestQuads},
    {"TestFirstGlyph", TestFirstGlyph},
    {"TestFieldTextLength", TestFieldTextLength},
    {"TestPassKey", TestPassKey},
    {"TestPlacement", TestPlacement},
    {nullptr, nullptr},
};

class InterfaceFunctionsTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        InstallSceneScripting();
        InstallInterfaceScripting();
        SetInterfaceStringLookup([](const std::string& key) {
            CPGameData* data = GetGameData();
            return data ? data->GetString(key) : std::string();
        });
        RegisterScriptTable(kInterfaceTestOrder, kInterfaceTestTable);
        materials = std::make_unique<RecordingMaterials>();
        models = std::make_unique<CPRenderObjectManager>();
        fonts = std::make_unique<CPFontManager>();
        // Two fonts: an A 10 pixels wide and one 20 wide.
        for (auto [name, width] : {std::pair{"narrow", "10"}, std::pair{"wide", "20"}}) {
            const std::string table = std::string("width\t256\nheight\t160\nx\t16\ny\t16\nA\t") + width + "\n";
            ASSERT_TRUE(fonts->AddFont(name, table.data(), table.size(), name, 0.0f, 0, 0.0f));
        }
        WriteFile("Data/Interface/menu1024.int", kLayout);
        WriteFile("Data/strings.txt", "menu_title~AA\n");
        WriteFile("Data/Meshes/arrow.rdf", "model=empty\n");
    }
    void TearDown() override
    {
        ScriptApiTest::TearDown();
        models.reset();
        fonts.reset();
        materials.reset();
        UnregisterScriptTable(kInterfaceTestTable);
        UnregisterScriptTable(GetInterfaceEngineFunctions());
        UnregisterScriptTable(GetSceneScriptFunctions());
        SetInterfaceStringLookup(nullptr);
        SetInterfaceInput(nullptr);
        SetObjectScriptResolver(nullptr);
    }


    static constexpr int kInterfaceTestOrder = 1001;
    std::unique_ptr<RecordingMaterials> materials;
    std::unique_ptr<CPFontManager> fonts;
    std::unique_ptr<CPRenderObjectManager> models;
};

// The strings of the layout's texts come from the game data.
void LoadStrings(ScriptWorld& world) { world.gameData->LoadStrings(); }
}

TEST_F(InterfaceFunctionsTest, InterfacesAreMadeActivatedAndDeactivatedForTheirScript)
{
    RunRows(std::vector<ScriptRow>{
        {"the number is not in the file name; truncated, it orders the pass",
         WITH_MENU("local n = CreateInterface('menu', 2.9) Record(TestQuads(n), TestPassKey(n), TestPassKey(m))"),
         {"3|202|200"}},
        {"a missing layout shows nothing; a name outside the game folder loads nothing",
         WITH_MENU("Record(TestQuads(CreateInterface('absent', 0)), TestPassKey(CreateInterface('../menu', 0)))"),
         {"0|-1"}, 1, "\"Data\\Interface\\absent1024.int\" could not be read"},
        {"activation starts the owner and tells it; deactivation too",
         WITH_MENU("ActivateInterface(m) drain() DeactivateInterface(m) drain() SilentActivateInterface(m) drain()\n"
                  "DeactivateInterface(nil) ActivateInterface(globalObject) UpdateInterface(m) UpdateInterface(nil)"),
         {"add_object|m", "delete_object|m", "add_object|m"}},
        {"DeactivateInterface is the engine's DeactivateObject",
         "Record(rawequal(DeactivateInterface, DeactivateObject), type(LockButton), type(UnlockButton))",
         {"true|function|function"}},
    });
}

// Interfaces live until the program ends: a script makes at most
// kMaxScriptInterfaces of them, each from a layout of at most
// kMaxLayoutRecords records, and a field keeps no more text than is laid out.
TEST_F(InterfaceFunctionsTest, WhatAScriptsInterfacesHoldIsBounded)
{
    std::string many = "t\nmenu.tga,64,64\nlight,off\n";
    for (size_t i = 0; i < CPInterface::kMaxLayoutRecords + 100; ++i)
        many += "window\nw" + std::to_string(i) + " 0,0,1,1,0,0,1,1\n";
    WriteFile("Data/Interface/many1024.int", many);
    RunRows(std::vector<ScriptRow>{
        {"interfaces past the bound are not made",
         "local made = 0 for i = 1, 300 do if CreateInterface('menu', 0) then made = made + 1 end end\n"
         "Record(made, CreateInterface('menu', 0))",
         {"256|nil"}, 1, "Script 't': CreateInterface: a script keeps at most 256 interfaces"},
        {"a layout's records past the bound are passed over",
         "Record(TestQuads(CreateInterface('many', 0)))", {"4096"}, 1,
         "a layout holds at most 4096 windows, buttons and texts"},
        {"a field keeps the text it lays out",
         WITH_MENU("SetText(m, 'title', ('A'):rep(1e6)) Record(TestFieldTextLength(m, 'title'))"), {"16384"}},
    });
}

TEST_F(InterfaceFunctionsTest, WindowsMoveShowAndResizeWithoutARebuild)
{
    RunRows(std::vector<ScriptRow>{
        {"positions: the layout's and the shop's are half a pixel off, SetWindowPosition's exact",
         WITH_MENU("Record(GetWindowPosition(m, 'panel'))\n"
                  "SetWindowPosition(m, 'panel', 100, 50) Record(GetWindowPosition(m, 'panel'))\n"
                  "SetWindowPositionShop(m, 'panel', 100, 50) Record(GetWindowPosition(m, 'panel'))\n"
                  "Record(GetWindowPosition(m, 'nothing')) Record(GetWindowPosition(nil, 'panel'))\n"
                  "SetWindowPosition(nil, 'panel', 1, 1) SetWindowPosition(m, 'nothing', 1, 1)"),
         {"99.5|49.5", "100|50", "99.5|49.5", "-1|-1", "-1|-1"}},
        {"visibility and size change at the next rebuild",
         WITH_MENU("SetWindowVisible(m, 'panel', false) SetWindowSize(m, 'ok', 5, 5) Record(TestQuads(m))\n"
                  "UpdateInterfaceBuffers(m) Record(TestQuads(m))\n"
                  "SetWindowVisible(m, 'panel', 1) UpdateInterfaceBuffers(m) Record(TestQuads(m))"),
         {"3", "2", "3"}},
    });
}

TEST_F(InterfaceFunctionsTest, TextsKeepTheirFontAndPositionUnlessMoved)
{
    const ScriptRow rows[] = {
        {"the layout's text, then another font for a moment, then moved in its own",
         WITH_MENU("Record(GetTextPosition(m, 'title')) Record(TestFirstGlyph(m, 'title'))\n"
                  "SetFont(m, 'title', 'wide', 'A') Record(TestFirstGlyph(m, 'title'))\n"
                  "SetTextPosition(m, 'title', 10, 20) Record(GetTextPosition(m, 'title'))\n"
                  "Record(TestFirstGlyph(m, 'title'))\n"
                  "SetFontString(m, 'title', 'wide', 'menu_title') Record(TestFirstGlyph(m, 'title'))\n"
                  "Record(GetTextPosition(m, 'nothing')) Record(GetTextPosition(nil, 'title'))"),
         {"300.5|20.5", "300.5|10", "300.5|20", "10|20", "10|10", "10|20", "-1|-1", "-1|-1"}, 1, nullptr,
         LoadStrings},
        {"SetText lays out the text; an unknown key gives nothing",
         WITH_MENU("SetText(m, 'title', 'A') Record(TestFirstGlyph(m, 'title'))\n"
                  "SetTextString(m, 'title', 'no_such_key') Record(TestFirstGlyph(m, 'title'))\n"
                  "SetTextString(m, 'title', 'menu_title') Record(TestFirstGlyph(m, 'title'))"),
         {"300.5|10", "-1|-1", "300.5|10"}, 1, nullptr, LoadStrings},
    };
    RunRows(rows);
    // Nothing is kept of the unknown key.
    EXPECT_EQ(world->gameData->GetStringCount(), 1u);

    // Once the program is closing, texts no longer change.
    g_AppClosing = 1;
    std::vector<std::string> closing = Run(WITH_MENU("SetText(m, 'title', 'AAAA') SetTextString(m, 'title', 'x')\n"
                                   "Record(TestFirstGlyph(m, 'title'))"),
                          1, LoadStrings);
    g_AppClosing = 0;
    EXPECT_EQ(closing, std::vector<std::string>{"300.5|10"});
}

TEST_F(InterfaceFunctionsTest, EditBoxesTakeKeysUpToTheirLengthButNotTheTwoYos)
{
    RunRows(std::vector<ScriptRow>{
        {"text cut to the length; keys; the codes of Yo and yo refused",
         WITH_MENU("SetEditBoxText(m, 'name', 'abcdef') Record(GetEditBoxText(m, 'name'), EditBoxTextLength(m, 'name'))\n"
                  "EditBoxProcessKey(m, 'name', 8) EditBoxProcessKey(m, 'name', 184)\n"
                  "EditBoxProcessKey(m, 'name', 168 + 256) Record(GetEditBoxText(m, 'name'))\n"
                  "EditBoxProcessKey(m, 'name', 224) Record(GetEditBoxText(m, 'name') == 'ab\\192')\n"
                  "EditBoxProcessKey(m, 'name', 97) Record(EditBoxTextLength(m, 'name'))"),
         {"abc|3", "ab", "true", "3"}},
        {"an unknown name reads empty; without an interface there is no result",
         WITH_MENU("Record(GetEditBoxText(m, 'x'), EditBoxTextLength(m, 'x'))\n"
                  "Record(GetEditBoxText(nil, 'name')) Record(EditBoxTextLength(nil, 'name'))\n"
                  "SetEditBoxText(nil, 'name', 'a') EditBoxProcessKey(m, 'x', 97)"),
         {"|0", "", ""}},
    });
}

TEST_F(InterfaceFunctionsTest, TheFocusMovesAndLockedButtonsArePassed)
{
    RunRows(std::vector<ScriptRow>{
        {"IMenuRight and IMenuLeft move through the buttons",
         WITH_MENU("IMenuRight() Record(TestHovered(m)) ActivateInterface(m)\n"
                  "IMenuRight() Record(TestHovered(m)) IMenuRight() Record(TestHovered(m))\n"
                  "IMenuLeft() Record(TestHovered(m)) DeselectCurrentButton(m) Record(TestHovered(m))"),
         {"", "ok", "no", "ok", ""}},
        {"a locked button loses the focus and is passed until unlocked",
         WITH_MENU("ActivateInterface(m) IMenuRight() LockButton(m, 'ok') Record(TestHovered(m))\n"
                  "IMenuRight() Record(TestHovered(m)) IMenuRight() Record(TestHovered(m))\n"
                  "UnlockButton(m, 'ok') Record(TestHovered(m)) IMenuRight() Record(TestHovered(m))\n"
                  "LockButton(nil, 'ok') LockButton(m) UnlockButton(m, {}) LockButton(m, 'panel')"),
         {"", "no", "no", "no", "ok"}},
    });
}

TEST_F(InterfaceFunctionsTest, SetCursorNeedsItsNameAndTheArrowTurnsFromFortyFiveDegrees)
{
    RunRows(std::vector<ScriptRow>{
        {"SetCursor without a name ends the script",
         WITH_MENU("SetCursor(m, 'cursor') SetCursor(nil, 'x') Record('fine') SetCursor(m) Record('not reached')"),
         {"fine"}, 1, "bad argument #2 to 'SetCursor'"},
        {"the arrow at rest, placed at the point; any game object can be placed so",
         "local a = CreateArrow('arrow.rdf', 1) DrawArrow(a, 100, 50) DrawArrow(nil, 1, 1)\n"
         "Record(TestPlacement(a)) Record(CreateArrow('../arrow.rdf', 1))\n"
         WITH_MENU("DrawArrow(m, -20, 10) Record(TestPlacement(m))"),
         {"0.707|0.707|100|50", "nil", "0.707|0.707|-20|10"}},
    });
}

// What a script's texts, arrows, models and copies hold counts against its
// memory before they are made; a model counts with its levels of detail.
TEST_F(InterfaceFunctionsTest, WhatAScriptsTextsAndModelsHoldCountsAgainstIt)
{
    RegisterScriptTable(kEngineAdditionsOrder, GetModelScriptFunctions());
    // Six levels of detail at each of eight levels: two million models. And
    // a model of 50,000 vertices, about 5 MB once loaded.
    WriteFile("Data/Meshes/m.x", race_files::MeshText(race_files::TriangleMesh("m", 3), false));
    for (int level = 0; level <= 8; ++level) {
        std::string text = "model=m.x\n";
        for (int i = 0; level < 8 && i < 6; ++i)
            text += "lod=lod" + std::to_string(level + 1) + ".rdf,10\n";
        WriteFile("Data/Meshes/lod" + std::to_string(level) + ".rdf", text);
    }
    WriteFile("Data/Meshes/big.x", race_files::MeshText(race_files::TriangleMesh("m", 50000), false));
    WriteFile("Data/Meshes/big.rdf", "model=big.x\n");
    RunRows(std::vector<ScriptRow>{
        {"texts past the script's memory are refused; the old ones stay",
         WITH_MENU("local s, kept = ('A'):rep(16384), 0 SetText(m, 'title', 'AB')\n"
                   "for i = 1, 20 do local n = CreateInterface('menu', 0) SetText(n, 'title', s)\n"
                   "  if TestFieldTextLength(n, 'title') == 16384 then kept = kept + 1 end end\n"
                   "SetText(m, 'title', s) Record(kept >= 5 and kept <= 10, TestFieldTextLength(m, 'title'))"),
         {"true|2"}, 1, "Script 't': SetText: the game would keep"},
        {"a model of two million is refused before it is built; a small one is not",
         "Record(LoadRenderObject('lod0.rdf', 0), CreateArrow('lod1.rdf', 0), CreateArrow('lod7.rdf', 0) ~= nil)",
         {"nil|nil|true"}, 1,
         "Script 't': LoadRenderObject: a script keeps at most 1024 models and clones (levels of detail included)"},
        {"models and copies past the script's memory are refused",
         "local made, copied, big = 0, 0, LoadRenderObject('big.rdf', 0)\n"
         "for i = 1, 20 do if LoadRenderObject('big.rdf', 0) then made = made + 1 end end\n"
         "for i = 1, 20 do if Clone(big) then copied = copied + 1 end end\n"
         "Record(made >= 5 and made <= 13, copied)",
         {"true|0"}, 1, "Script 't': LoadRenderObject: the game would keep"},
    });
    UnregisterScriptTable(GetModelScriptFunctions());
}
