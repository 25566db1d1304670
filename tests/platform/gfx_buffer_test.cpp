// The buffer paths of the devices: indexed draws are checked against the
// index range a buffer keeps per run of indices (brought up to date at each
// Unlock; any stretch's range is its true lowest and highest index), only the defined part of a buffer after a discard may be drawn,
// the GL device uploads just what was written and still draws the right
// pixels, and its filtered GL state calls stay right across textures and
// programs that come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "image_gl_fixture.h"
#include "platform/gfx/Direct3D.h"
#include "platform/gfx/RecordingDevice.h"

namespace
{
struct Vertex48 {
    float x, y, z, nx, ny, nz;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
static_assert(sizeof(Vertex48) == 48);

template <class Buffer> void Write(Buffer* buffer, uint32_t offset, const void* data, uint32_t size, uint32_t flags)
{
    void* p = nullptr;
    ASSERT_EQ(S_OK, buffer->Lock(offset, size, &p, flags));
    std::memcpy(p, data, size);
    ASSERT_EQ(S_OK, buffer->Unlock());
}

class BufferCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GfxPresentParameters pp;
        pp.BackBufferWidth = 8;
        pp.BackBufferHeight = 8;
        device = GfxRecordingDevice::Create(nullptr, pp);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(S_OK, device->CreateVertexBuffer(10 * sizeof(Vertex48), GFXUSAGE_WRITEONLY, GFXFVF_SCENEVERTEX,
                                                   GFXPOOL_MANAGED, &vertices, nullptr));
        device->SetFVF(GFXFVF_SCENEVERTEX);
        device->SetStreamSource(0, vertices, 0, sizeof(Vertex48));
        device->BeginScene();
    }
    void TearDown() override
    {
        device->EndScene();
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        if (indices)
            indices->Release();
        vertices->Release();
        device->Release();
    }
    GfxIndexBuffer* MakeIndices(uint32_t count, uint32_t usage)
    {
        EXPECT_EQ(S_OK, device->CreateIndexBuffer(count * 2, usage, GFXFMT_INDEX16,
                                                  (usage & GFXUSAGE_DYNAMIC) ? GFXPOOL_DEFAULT : GFXPOOL_MANAGED,
                                                  &indices, nullptr));
        device->SetIndices(indices);
        return indices;
    }
    HRESULT Draw(uint32_t first, uint32_t count, int32_t base = 0)
    {
        return device->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, base, 0, 10, first, count / 3);
    }

    GfxRecordingDevice* device = nullptr;
    GfxVertexBuffer* vertices = nullptr;
    GfxIndexBuffer* indices = nullptr;
};
}

TEST_F(BufferCheckTest, AnIndexPastTheVerticesRefusesEveryDrawThatReadsIt)
{
    // 1200 indices: four whole runs of 256 and a part, all naming vertices
    // 0-9, then one index 50 at position 600 (inside the third run).
    MakeIndices(1200, GFXUSAGE_WRITEONLY);
    std::vector<uint16_t> all(1200);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = uint16_t(i % 10);
    Write(indices, 0, all.data(), 2400, 0);
    const uint16_t bad = 50, good = 3;
    Write(indices, 1200, &bad, 2, 0);

    struct Case {
        uint32_t first, count;
        int32_t base;
        bool drawn;
    } cases[] = {
        {0, 600, 0, true},     {0, 603, 0, false},  {597, 3, 0, true},   {600, 3, 0, false},
        {510, 270, 0, false},  {603, 597, 0, true}, {0, 1200, 0, false}, {1197, 3, 0, true},
        {1197, 6, 0, false},  // past the end of the buffer
        {0, 300, 1, false},   // index 9 with base 1 is vertex 10 of 10
    };
    auto check = [&](const char* when, bool fixed) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << when << ": " << c.first << "+" << c.count << " base " << c.base);
            const bool coversBad = c.first <= 600 && 600 < c.first + c.count && c.first + c.count <= 1200;
            const bool drawn = c.drawn || (fixed && coversBad && c.base == 0);
            EXPECT_EQ(SUCCEEDED(Draw(c.first, c.count, c.base)), drawn);
        }
    };
    check("with the bad index", false);
    // Written over, the run's range is brought up to date at the Unlock.
    Write(indices, 1200, &good, 2, 0);
    check("after it was written over", true);
}

TEST_F(BufferCheckTest, AfterADiscardOnlyWhatWasWrittenSinceMayBeDrawn)
{
    MakeIndices(24, GFXUSAGE_DYNAMIC | GFXUSAGE_WRITEONLY);
    const uint16_t six[6] = {0, 1, 2, 3, 4, 5};
    Write(indices, 0, six, 12, GFXLOCK_DISCARD);
    EXPECT_EQ(S_OK, Draw(0, 6));
    EXPECT_EQ(GFXERR_INVALIDCALL, Draw(6, 6)) << "dropped by the discard";
    // A write apart from the defined part takes the gap with it.
    Write(indices, 24, six, 12, GFXLOCK_NOOVERWRITE);
    EXPECT_EQ(indices->GetValidBegin(), 0u);
    EXPECT_EQ(indices->GetValidEnd(), 36u);
    EXPECT_EQ(S_OK, Draw(6, 6));
    EXPECT_EQ(S_OK, Draw(12, 6));
    EXPECT_EQ(GFXERR_INVALIDCALL, Draw(18, 6));
    uint32_t begin = 0, end = 0;
    bool discarded = false;
    ASSERT_TRUE(indices->TakeDirtyRange(begin, end, discarded));
    EXPECT_TRUE(discarded);
    EXPECT_EQ(begin, 0u);
    EXPECT_EQ(end, 36u) << "the gap is uploaded with it";
}

TEST_F(BufferCheckTest, TheIndexRangeOfAnyStretchIsItsLowestAndHighestIndex)
{
    // Indices over the whole range of each size (16-bit ones above 0x7fff
    // too), read by stretches that start and end inside runs, cover whole
    // runs, or stay within one.
    for (GfxFormat format : {GFXFMT_INDEX16, GFXFMT_INDEX32}) {
        SCOPED_TRACE(format == GFXFMT_INDEX16 ? "16-bit" : "32-bit");
        const uint32_t size = format == GFXFMT_INDEX16 ? 2 : 4;
        const uint32_t count = 1500;
        GfxIndexBuffer* buffer = nullptr;
        ASSERT_EQ(S_OK, device->CreateIndexBuffer(count * size, GFXUSAGE_WRITEONLY, format, GFXPOOL_MANAGED, &buffer,
                                                  nullptr));
        std::vector<uint32_t> values(count);
        uint32_t state = 12345;
        for (uint32_t& v : values) {
            state = state * 1103515245u + 12345u;
            v = format == GFXFMT_INDEX16 ? (state >> 8) & 0xFFFFu : state ^ (state >> 13);
        }
        values[700] = 0;
        values[701] = format == GFXFMT_INDEX16 ? 0xFFFFu : 0xFFFFFFFFu;
        std::vector<uint8_t> bytes(count * size);
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(bytes.data() + i * size, &values[i], size);
        Write(buffer, 0, bytes.data(), uint32_t(bytes.size()), 0);
        const uint32_t stretches[][2] = {{0, 1},     {0, 15},   {0, 16},   {3, 17},   {0, 256},  {1, 255},
                                         {250, 30},  {256, 512}, {100, 900}, {255, 258}, {690, 20}, {701, 1},
                                         {0, count}, {1, count - 1}, {1487, 13}, {1280, 220}};
        for (const auto& stretch : stretches) {
            SCOPED_TRACE(testing::Message() << stretch[0] << "+" << stretch[1]);
            uint32_t lowest = 0, highest = 0;
            ASSERT_TRUE(buffer->FindIndexRange(stretch[0], stretch[1], lowest, highest));
            const auto begin = values.begin() + stretch[0], end = begin + stretch[1];
            EXPECT_EQ(lowest, *std::min_element(begin, end));
            EXPECT_EQ(highest, *std::max_element(begin, end));
        }
        uint32_t lowest = 0, highest = 0;
        EXPECT_FALSE(buffer->FindIndexRange(count - 2, 3, lowest, highest)) << "past the end";
        buffer->Release();
    }
}

// ---------------------------------------------------------------------------
// On the GL device, 4 x 4 pixels.

namespace
{
class GLBufferTest : public HeadlessGLTest
{
protected:
    void SetUp() override
    {
        HeadlessGLTest::SetUp();
        ASSERT_EQ(S_OK, device->CreateVertexBuffer(12 * sizeof(ScreenVertex), GFXUSAGE_DYNAMIC | GFXUSAGE_WRITEONLY,
                                                   GFXFVF_SCREENVERTEX, GFXPOOL_DEFAULT, &vb, nullptr));
        ASSERT_EQ(S_OK, device->CreateIndexBuffer(18 * 2, GFXUSAGE_DYNAMIC | GFXUSAGE_WRITEONLY, GFXFMT_INDEX16,
                                                  GFXPOOL_DEFAULT, &ib, nullptr));
        device->SetRenderState(GFXRS_LIGHTING, 0);
        device->SetRenderState(GFXRS_ZENABLE, GFXZB_FALSE);
        device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
        device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG2);
        device->SetTextureStageState(0, GFXTSS_COLORARG2, GFXTA_DIFFUSE);
        device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG2);
        device->SetTextureStageState(0, GFXTSS_ALPHAARG2, GFXTA_DIFFUSE);
    }
    void TearDown() override
    {
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        vb->Release();
        ib->Release();
        HeadlessGLTest::TearDown();
    }
    // Column `column` of the screen as quad `part` (vertices 4 part on,
    // indices 6 part on) in the colour.
    void WritePart(int part, int column, uint32_t colour, uint32_t flags)
    {
        const float x0 = float(column) - 0.5f, x1 = x0 + 1.0f, y1 = float(kSize) - 0.5f;
        const ScreenVertex quad[4] = {{x0, -0.5f, 0.5f, 1, colour, 0, 0},
                                      {x1, -0.5f, 0.5f, 1, colour, 0, 0},
                                      {x0, y1, 0.5f, 1, colour, 0, 0},
                                      {x1, y1, 0.5f, 1, colour, 0, 0}};
        const uint16_t b = uint16_t(part * 4);
        const uint16_t order[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1),
                                   uint16_t(b + 3)};
        Write(vb, uint32_t(part) * sizeof quad, quad, sizeof quad, flags);
        Write(ib, uint32_t(part) * sizeof order, order, sizeof order, flags);
    }
    HRESULT DrawPart(int part)
    {
        device->SetFVF(GFXFVF_SCREENVERTEX);
        device->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
        device->SetIndices(ib);
        return device->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, 0, 12, uint32_t(part) * 6, 2);
    }
    // Clears, draws the parts and reads the first row back.
    std::vector<uint32_t> Row(const std::vector<int>& parts)
    {
        std::vector<uint32_t> pixels = DrawQuad([&] {
            for (int part : parts)
                EXPECT_EQ(S_OK, DrawPart(part));
        });
        std::vector<uint32_t> row;
        for (uint32_t x = 0; x < kSize; ++x)
            row.push_back(Rgb(pixels[x]));
        return row;
    }
    GfxVertexBuffer* vb = nullptr;
    GfxIndexBuffer* ib = nullptr;
};
}

TEST_F(GLBufferTest, PartlyWrittenBuffersDrawWhatWasWritten)
{
    // Presented and read back before the discard, the buffer's draws are
    // finished and it is written in place; otherwise it gets fresh storage.
    for (bool finishedBefore : {false, true}) {
        SCOPED_TRACE(finishedBefore ? "written in place" : "fresh storage");
        // Three parts written whole, drawn once (uploaded).
        WritePart(0, 0, 0xFFFF0000u, 0);
        WritePart(1, 1, 0xFF00FF00u, 0);
        WritePart(2, 2, 0xFF0000FFu, 0);
        EXPECT_EQ(Row({0, 1, 2}), (std::vector<uint32_t>{0xFF0000u, 0x00FF00u, 0x0000FFu, 0}));
        if (finishedBefore) {
            device->Present(nullptr, nullptr, nullptr, nullptr);
            ReadBack();
        }
        // Part 0 again with a discard: only part 0 is uploaded, and part 1
        // can no longer be drawn.
        WritePart(0, 3, 0xFFFFFF00u, GFXLOCK_DISCARD);
        EXPECT_EQ(Row({0}), (std::vector<uint32_t>{0, 0, 0, 0xFFFF00u}));
        DrawQuad([&] { EXPECT_EQ(GFXERR_INVALIDCALL, DrawPart(1)); });
        // Part 2 without a discard: uploaded with the gap, so part 1 is back
        // as the CPU copy holds it, and part 0 is still there.
        WritePart(2, 0, 0xFFFF00FFu, GFXLOCK_NOOVERWRITE);
        EXPECT_EQ(Row({0, 1, 2}), (std::vector<uint32_t>{0xFF00FFu, 0x00FF00u, 0, 0xFFFF00u}));
    }
}

TEST_F(GLBufferTest, StateChangesBetweenDrawsAllTakeEffect)
{
    WritePart(0, 0, 0x80FF0000u, 0);
    WritePart(1, 1, 0x80FF0000u, 0);
    WritePart(2, 2, 0xFF00FF00u, 0);
    std::vector<uint32_t> pixels = DrawQuad([&] {
        // Opaque white over all, then blended red, plain red, and green
        // through a texture stage.
        DrawQuadPrimitive();
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
        device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
        EXPECT_EQ(S_OK, DrawPart(0));
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
        EXPECT_EQ(S_OK, DrawPart(1));
        // A texture made, bound and released, then another at the same
        // stage: the second is the one sampled.
        for (uint32_t texel : {0xFF0000FFu, 0xFF00FFFFu}) {
            GfxTexture* texture = nullptr;
            ASSERT_EQ(S_OK, device->CreateTexture(1, 1, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &texture, nullptr));
            GfxLockedRect rect;
            ASSERT_EQ(S_OK, texture->LockRect(0, &rect, nullptr, 0));
            std::memcpy(rect.pBits, &texel, 4);
            texture->UnlockRect(0);
            device->SetTexture(0, texture);
            device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_MODULATE);
            device->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
            EXPECT_EQ(S_OK, DrawPart(2));
            device->SetTexture(0, nullptr);
            texture->Release();
        }
        device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG2);
    });
    EXPECT_NEAR(double((pixels[0] >> 8) & 0xFF), 127.0, 2.0) << "blended: half white in green";
    EXPECT_EQ(Rgb(pixels[1]), 0xFF0000u) << "not blended";
    EXPECT_EQ(Rgb(pixels[2]), 0x00FF00u) << "green times the second texture (cyan)";
    EXPECT_EQ(Rgb(pixels[3]), 0xFFFFFFu);
}
