#pragma once
// A scratch game folder with one running script, "menu", that owns the
// layouts the tests write and listens to "interface"; what the interfaces
// post to it is read back as "command|param|param" lines. No renderer:
// materials come from a material manager on a recording device. The screen is
// 1024 by 768 unless a test says otherwise.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/TempGameFolder.h"
#include "interface/FontManager.h"
#include "interface/Interface.h"
#include "interface/InterfaceList.h"
#include "interface/RecordingMaterials.h"
#include "render/MaterialManager.h"
#include "scene/RenderObject.h"
#include "script/ScriptManager.h"

class InterfaceTest : public TempGameFolderTest
{
protected:
    InterfaceTest() : TempGameFolderTest("kovrant_interface") {}

    void SetUp() override
    {
        TempGameFolderTest::SetUp();
        m_savedWidth = screenWidth;
        m_savedHeight = screenHeight;
        SetScreen(1024, 768);
        WriteFile("Data/Scripts/menu.lua", Text("while true do Update() end\n"));
        WriteFile("Data/Scripts/list.dat", Text("menu t_system interface\r\n"));
        scripts = std::make_unique<CPScriptManager>();
        ASSERT_TRUE(scripts->LoadScriptList());
        menu = scripts->FindScript("menu").Get();
        ASSERT_NE(menu, nullptr);
        menu->Start();  // running, so posts are queued; its Lua never runs here
        for (const char* effect : {"interface.fx", "interface2.fx", "error.fx"})
            WriteFile(std::string("Data/Effects/") + effect,
                      Text("// glfx 1\ntexture tex0;\ntechnique T { pass P { Texture[0] = <tex0>; } }\n"));
        materials = std::make_unique<RecordingMaterials>();
    }

    void TearDown() override
    {
        DeleteAllInterfaces();
        fonts.reset();
        materials.reset();
        scripts.reset();
        screenWidth = m_savedWidth;
        screenHeight = m_savedHeight;
        TempGameFolderTest::TearDown();
    }

    static void SetScreen(int width, int height)
    {
        screenWidth = width;
        screenHeight = height;
    }

    void WriteLayout(const std::string& name, const std::string& text)
    {
        WriteFile("Data/Interface/" + name + "1024.int", Text(text));
    }

    // A new interface with the layout loaded; the fixture deletes it.
    CPInterface* Load(const std::string& name, int number = 0)
    {
        auto* interface = new CPInterface();
        interface->Load(name, number);
        return interface;
    }

    // Writes the layout and loads it.
    CPInterface* Make(const std::string& text, const std::string& name = "menu", int number = 0)
    {
        WriteLayout(name, text);
        return Load(name, number);
    }

    // Every command the script "menu" received since the last call.
    std::vector<std::string> Commands()
    {
        std::vector<std::string> out;
        while (menu->SetNextCommand()) {
            const ScriptCommand* command = menu->GetCurrentCommand();
            std::string line = command->name;
            for (const std::string& param : command->params)
                line += "|" + param;
            out.push_back(line);
        }
        return out;
    }

    // A font manager holding one font "f" of a 256 by 160 page with 16 by 16
    // cells: A and B 10 pixels wide, the blank 4; pad 2, spacing 0.
    void MakeFixtureFont()
    {
        fonts = std::make_unique<CPFontManager>();
        const std::string table = "width\t256\nheight\t160\nx\t16\ny\t16\nA\t10\nB\t10\nspace\t4\n";
        ASSERT_TRUE(fonts->AddFont("f", table.data(), table.size(), "f.fnt", 2.0f, 0, 0.0f));
    }

    static const std::vector<CPVertex>& Quads(const CPInterface& interface)
    {
        return interface.GetRenderObject()->GetSourceVertices();
    }

    std::unique_ptr<CPScriptManager> scripts;
    CPLuaScript* menu = nullptr;
    std::unique_ptr<RecordingMaterials> materials;
    std::unique_ptr<CPFontManager> fonts;

private:
    int m_savedWidth = 0;
    int m_savedHeight = 0;
};
