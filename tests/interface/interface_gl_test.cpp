// An interface drawn on the headless GL device and read back: its windows,
// its text and its cursor land where the layout and the mouse put them.
#include "render/render_gl_fixture.h"

#include "interface/FontManager.h"
#include "interface/Interface.h"
#include "interface/InterfaceList.h"

namespace
{
class InterfaceGLTest : public RenderGLTest
{
protected:
    void BeforeMaterialsGo() override
    {
        DeleteAllInterfaces();
        fonts.reset();
    }
    std::unique_ptr<CPFontManager> fonts;
};
}

TEST_F(InterfaceGLTest, WindowsTextAndCursorAreDrawnWhereTheyBelong)
{
    // The layout's windows and cursor show red, the font's page is white.
    folder.Write("Data/Interface/menu1024.int", std::string("nobody\nred.tga,2,2\nlight,off\n"
                                                            "window\npanel 8,8,32,16,0,0,2,2\n"
                                                            "window\ncursor 0,0,6,6,0,0,2,2\n"
                                                            "text\nlabel f,8,40,nokey\n"));
    folder.Write("Data/Textures/f.tga", material_tree::Tga(2, 2, 0xFFFFFFFFu));
    fonts = std::make_unique<CPFontManager>();
    const std::string table = "width\t256\nheight\t160\nx\t16\ny\t16\nA\t10\nB\t10\n";
    ASSERT_TRUE(fonts->AddFont("f", table.data(), table.size(), "f.fnt", 2.0f, 0, 0.0f));

    auto* screen = new CPInterface();
    screen->Load("menu", 0);
    screen->SetFieldText("label", "AB");
    screen->ActivateSilent(450);
    screen->SetCursorPos(50.0f, 8.0f);
    // A frame with all its lights already taken still draws the interface.
    for (int i = 0; i < CPRender::kMaxLights; ++i)
        render->SubmitLight(GfxLight());
    screen->Draw();
    Frame();

    const std::vector<uint32_t> pixels = Pixels();
    struct Probe {
        const char* what;
        int x, y;
        uint32_t colour;
    } probes[] = {
        {"the panel", 20, 16, 0xFF0000u},  {"beside the panel", 44, 16, 0u},
        {"the text", 12, 48, 0xFFFFFFu},   {"its second glyph", 28, 48, 0xFFFFFFu},
        {"after the text", 34, 48, 0u},    {"the cursor", 52, 10, 0xFF0000u},
        {"below the cursor", 52, 20, 0u},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(At(pixels, p.x, p.y), p.colour) << p.what;
}
