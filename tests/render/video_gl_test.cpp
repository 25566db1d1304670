// A material that names the texture "video" draws the video player's
// picture: the demo video's colour bars on the headless GL device.
#include "BuiltGameFiles.h"
#include "render/render_gl_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "../tools/makevideo/DemoPattern.h"
#include "render/AVIPlayer.h"
#include "render/render_nodes.h"

using render_test::MakeQuad;
using render_test::TestMesh;

namespace
{
class VideoGLTest : public RenderGLTest
{
protected:
    void BeforeMaterialsGo() override { meshes.clear(); }
    std::vector<std::unique_ptr<TestMesh>> meshes;
};
} // namespace

TEST_F(VideoGLTest, AMaterialNamingVideoDrawsThePlayersPicture)
{
    const std::string tool = std::string(KOVRANT_TOOLS_DIR) + "/makevideo";
    ASSERT_TRUE(ToolIsBuilt("makevideo"));
    ASSERT_EQ(std::system(("\"" + tool + "\" \"" + (folder.Root() / "Data" / "Video").string() + "\"").c_str()), 0);
    CPAVIPlayer player;
    ASSERT_EQ(player.OpenVideo("demo.avi", true), S_OK);

    // The whole picture over the whole screen, in pixels.
    meshes.emplace_back(MakeQuad(materials->GetMaterial(200, "interface.fx", {"video"}).Get(), 0, 0, kSize, kSize));
    render->GetRootBlock()->AddRenderObject(meshes.back().get());
    Frame();
    const std::vector<uint32_t> pixels = Pixels();
    // The middle of each of the eight bars, in the upper part of the picture.
    for (int bar = 0; bar < 8; ++bar) {
        SCOPED_TRACE(bar);
        const int x = (bar * demo_video::kBarWidth + demo_video::kBarWidth / 2) * kSize / demo_video::kWidth;
        const uint32_t expected = demo_video::BarColour(bar) & 0xFFFFFFu, got = At(pixels, x, 16);
        for (int s = 0; s < 24; s += 8)
            EXPECT_NEAR(int((got >> s) & 0xFF), int((expected >> s) & 0xFF), 48) << std::hex << got;
    }
}
