// Particle templates: the life of a particle (motion, death, chained
// requests, callbacks), what it writes (facing quads, streaks, atlas cells,
// keyed and faded colours), ground spots, and the manager's live list.
#include "scene/ParticleFixture.h"

#include <cmath>

#include "render/RenderBlock.h"
#include "scene/GameObject.h"
#include "scene/SceneTestHelpers.h"
#include "scene/SpotParticleObject.h"

using scene_test::At;
using scene_test::ParticleTest;

namespace
{
const char* const kTemplates = "puff t.tga fx.fx 1 1 1 0 0\n"
                               "other t.tga fx.fx 1 1 1 0 0\n"
                               "atlas t.tga fx.fx 2 2 4 0 0\n"
                               "derbis t.tga fx.fx 1 1 1 0 0\n";

float Alpha(const CPVertex& v) { return float(v.diffuse >> 24); }
}

TEST_F(ParticleTest, AParticleLivesUntilAnUpdateBeginsPastItsLifetime)
{
    Load(kTemplates);
    struct Case {
        float lifetime;
        int updatesAlive; // at dt 0.25
    };
    for (const Case c : {Case{1.0f, 5}, Case{0.3f, 2}, Case{0.0f, 1}, Case{-1.0f, 0}}) {
        SCOPED_TRACE(c.lifetime);
        manager->SpawnParticleSystem(Request("puff", VECTOR3(), c.lifetime));
        CPParticleObject* puff = Template("puff");
        for (int i = 0; i < c.updatesAlive; ++i) {
            manager->Step(0.25f, nullptr);
            ASSERT_EQ(puff->GetParticleCount(), 1u) << "update " << i + 1;
        }
        manager->Step(0.25f, nullptr);
        EXPECT_EQ(puff->GetParticleCount(), 0u);
        EXPECT_FALSE(puff->IsActive());
        EXPECT_TRUE(manager->GetLiveTemplates().empty()) << "it leaves the live list with its last particle";
    }
}

TEST_F(ParticleTest, AParticleMovesWithItsVelocityAndAccelerationAndGrows)
{
    Load(kTemplates);
    ParticleSpawnInfo r = Request("puff", VECTOR3(1, 2, 3), 10.0f, 2.0f);
    r.velocity = VECTOR3(1, 0, 0);
    r.acceleration = VECTOR3(0, 0, -2);
    r.growth = 0.5f;
    manager->SpawnParticleSystem(r);
    manager->Step(0.5f, nullptr);
    const Particle& p = Template("puff")->GetParticles().at(0);
    // The new velocity moves it: (1, 0, -1) for half a second.
    ExpectVectorNear(p.velocity, VECTOR3(1, 0, -1));
    ExpectVectorNear(p.position, VECTOR3(1.5f, 2, 2.5f));
    EXPECT_FLOAT_EQ(p.size, 2.25f);
    EXPECT_FLOAT_EQ(p.age, 0.5f);
}

TEST_F(ParticleTest, AChainedRequestFiresOnceAtHalfLifeRelativeToTheParticle)
{
    Load(kTemplates);
    ParticleSpawnInfo r = Request("puff", VECTOR3(1, 2, 3), 2.0f);
    r.chained = std::make_unique<ParticleSpawnInfo>(Request("other", VECTOR3(0, 0, 1), 5.0f));
    manager->SpawnParticleSystem(r);
    EXPECT_NE(r.chained, nullptr) << "the request is copied, chain and all";
    CPParticleObject* other = Template("other");
    for (int i = 0; i < 3; ++i)
        manager->Step(0.5f, nullptr);
    EXPECT_EQ(other->GetParticleCount(), 0u) << "age 1.0 is not past half of 2";
    manager->Step(0.5f, nullptr);
    ASSERT_EQ(other->GetParticleCount(), 1u);
    ExpectVectorNear(other->GetParticles()[0].position, VECTOR3(1, 2, 4));
    for (int i = 0; i < 4; ++i)
        manager->Step(0.5f, nullptr);
    EXPECT_EQ(Template("puff")->GetParticleCount(), 0u);
    EXPECT_EQ(other->GetParticleCount(), 1u) << "sent once";
}

TEST_F(ParticleTest, AFadingParticleIsOpaqueAtBirthAndClearAtItsLifetime)
{
    Load(kTemplates);
    ParticleSpawnInfo r = Request("puff", VECTOR3(), 2.0f);
    r.fade = 1;
    manager->SpawnParticleSystem(r);
    r.fade = 0;
    manager->SpawnParticleSystem(r);
    CPParticleObject* puff = Template("puff");
    struct Case {
        float age;
        float alpha;
    };
    for (const Case c : {Case{0.0f, 255}, Case{1.0f, 128}, Case{1.999f, 0}, Case{2.0f, 0}, Case{3.0f, 0}}) {
        puff->GetParticles()[0].age = c.age;
        puff->GetParticles()[1].age = c.age;
        const auto out = Write(*puff);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(Alpha(out.vertices[k]), c.alpha) << c.age;
            EXPECT_EQ(out.vertices[k].diffuse & 0xffffffu, 0xffffffu);
            EXPECT_EQ(out.vertices[4 + k].diffuse, 0xffffffffu) << "not fading: opaque white";
        }
    }
}

TEST_F(ParticleTest, KeysGiveColourAndSizeAndClampTheirChannels)
{
    Load("three t.tga fx.fx 1 1 1 0 0 0:0:0:0:1,0.2:0.4:0.6:0.8:2,1:1:1:1:4\n"
         "loud t.tga fx.fx 1 1 1 0 0 1.5:-0.5:2:0.5:1\n"
         "two t.tga fx.fx 1 1 1 0 0 0:0:0:0:1,1:1:1:1:3\n");
    LookFrom(VECTOR3(0, -10, 0), VECTOR3());
    manager->SpawnParticleSystem(Request("three", VECTOR3(), 4.0f, 100.0f));
    Template("three")->GetParticles()[0].age = 3.0f; // t = 0.75
    auto out = Write(*Template("three"));
    const GfxColor c = out.vertices[0].diffuse;
    EXPECT_NEAR(double(c >> 24), 0.6 * 255, 1.0);
    EXPECT_NEAR(double(c >> 16 & 0xff), 0.7 * 255, 1.0);
    EXPECT_NEAR(double(c >> 8 & 0xff), 0.8 * 255, 1.0);
    EXPECT_NEAR(double(c & 0xff), 0.9 * 255, 1.0);
    // The keys' size replaces the particle's: corners 3 from the centre.
    EXPECT_NEAR(std::fabs(out.vertices[0].x), 3.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(out.vertices[0].z), 3.0f, 1e-4f);

    // One key holds for the whole life; channels outside 0..1 clamp.
    manager->SpawnParticleSystem(Request("loud", VECTOR3(), 4.0f));
    for (float age : {0.0f, 2.0f, 4.0f}) {
        Template("loud")->GetParticles()[0].age = age;
        EXPECT_EQ(Write(*Template("loud")).vertices[0].diffuse, 0xff00ff7fu) << age;
    }

    // A lifetime of 0 reads as the end of life: the last key, no NaN.
    manager->SpawnParticleSystem(Request("two", VECTOR3(), 0.0f));
    out = Write(*Template("two"));
    EXPECT_EQ(out.vertices[0].diffuse, 0xffffffffu);
    EXPECT_NEAR(std::fabs(out.vertices[0].x), 3.0f, 1e-4f);
}

TEST_F(ParticleTest, AnAtlasPlaysOnceOverTheLifetime)
{
    Load(kTemplates);
    manager->SpawnParticleSystem(Request("atlas", VECTOR3(), 2.0f));
    manager->SpawnParticleSystem(Request("atlas", VECTOR3(), 0.0f));
    CPParticleObject* atlas = Template("atlas");
    EXPECT_FLOAT_EQ(atlas->GetParticles()[0].atlasRate, 2.0f) << "4 cells over 2 s";
    EXPECT_FLOAT_EQ(atlas->GetParticles()[1].atlasRate, 0.0f) << "no rate without a lifetime";
    struct Case {
        float age;
        float u, v; // the first corner of the cell
    };
    // 0, 1/2 and 3/4 of the lifetime; the cell advances every 0.5 s.
    for (const Case c : {Case{0.0f, 0, 0}, Case{0.5f, 0.5f, 0}, Case{1.0f, 0, 0.5f}, Case{1.5f, 0.5f, 0.5f}}) {
        SCOPED_TRACE(c.age);
        atlas->GetParticles()[0].age = c.age;
        atlas->GetParticles()[1].age = c.age;
        const auto out = Write(*atlas);
        const float du[4] = {0, 0.5f, 0.5f, 0}, dv[4] = {0, 0, 0.5f, 0.5f};
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(out.vertices[k].u0, c.u + du[k]) << k;
            EXPECT_FLOAT_EQ(out.vertices[k].v0, c.v + dv[k]) << k;
            EXPECT_FLOAT_EQ(out.vertices[4 + k].u0, du[k]) << "lifetime 0 stays on the first cell";
            EXPECT_FLOAT_EQ(out.vertices[4 + k].v0, dv[k]);
        }
    }
}

TEST_F(ParticleTest, AFacingQuadTurnsToTheCameraAndRollsByItsRotation)
{
    Load(kTemplates);
    LookFrom(VECTOR3(0, -10, 0), VECTOR3());
    manager->SpawnParticleSystem(Request("puff", VECTOR3(1, 2, 3), 5.0f, 0.5f));
    manager->SpawnParticleSystem(Request("puff", VECTOR3(1, 2, 3), 5.0f, 0.5f));
    Template("puff")->GetParticles()[1].rotation = MATH_PI / 4;
    const auto out = Write(*Template("puff"), 100);
    for (int k = 0; k < 4; ++k) {
        const VECTOR3 d = At(out.vertices[k]) - VECTOR3(1, 2, 3);
        EXPECT_NEAR(d.y, 0.0f, 1e-5f) << "in the plane facing the camera";
        EXPECT_NEAR(std::fabs(d.x), 0.5f, 1e-5f);
        EXPECT_NEAR(std::fabs(d.z), 0.5f, 1e-5f);
        const VECTOR3 r = At(out.vertices[4 + k]) - VECTOR3(1, 2, 3);
        EXPECT_NEAR(r.y, 0.0f, 1e-5f);
        EXPECT_NEAR(std::hypot(r.x, r.z), 0.5f * std::sqrt(2.0f), 1e-5f);
        EXPECT_NEAR(std::fabs(r.x) * std::fabs(r.z), 0.0f, 1e-5f) << "turned by 45 degrees";
        EXPECT_FLOAT_EQ(out.vertices[k].u0, k == 1 || k == 2 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(out.vertices[k].v0, k >= 2 ? 1.0f : 0.0f);
    }
    const std::vector<uint16_t> expected = {100, 102, 101, 100, 103, 102, 104, 106, 105, 104, 107, 106};
    EXPECT_EQ(out.indices, expected);
}

TEST_F(ParticleTest, AStreakStretchesAlongTheMotionAndFallsBackWithoutOne)
{
    Load(kTemplates);
    LookFrom(VECTOR3(0, -10, 0), VECTOR3());
    ParticleSpawnInfo r = Request("puff", VECTOR3(), 5.0f, 0.1f);
    r.velocity = VECTOR3(0, 0, 2);
    r.alignToMotion = 1;
    manager->SpawnParticleSystem(r);
    manager->Step(0.5f, nullptr);
    g_DeltaTime = 0.5f;
    auto out = Write(*Template("puff"));
    // From A = (0, 0, 1) up by size x speed x 5 = 1, 0.1 to each side.
    const VECTOR3 expected[4] = {{-0.1f, 0, 1}, {0.1f, 0, 1}, {0.1f, 0, 2}, {-0.1f, 0, 2}};
    for (int k = 0; k < 4; ++k) {
        ExpectVectorNear(VECTOR3(std::fabs(At(out.vertices[k]).x), At(out.vertices[k]).y,
                                             At(out.vertices[k]).z),
                                     VECTOR3(0.1f, 0, expected[k].z));
    }
    EXPECT_LT(out.vertices[0].x * out.vertices[1].x, 0.0f) << "one corner to each side";
    EXPECT_EQ(out.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

    // Written once with a frame time, the previous position caught up: no
    // motion to stretch along, so the particle draws as a facing quad.
    out = Write(*Template("puff"));
    EXPECT_EQ(out.indices, (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
    for (const CPVertex& v : out.vertices) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        EXPECT_NEAR(std::fabs(v.z - 1.0f), 0.1f, 1e-5f);
    }
}

TEST_F(ParticleTest, WithoutACameraQuadsCollapseOntoTheirParticlesAndSpotsStay)
{
    Load("plain t.tga fx.fx 1 1 1 0 0\n"
         "atlas t.tga fx.fx 2 2 4 0 0\n"
         "keyed t.tga fx.fx 1 1 1 0 0 1:1:1:1:5\n",
         "skid t.tga fx.fx 1 1 1 0 0\n");
    ASSERT_EQ(GetCurrentCamera(), nullptr);
    for (const char* name : {"plain", "atlas", "keyed", "skid"}) {
        ParticleSpawnInfo r = Request(name, VECTOR3(100, -50, 2), 5.0f, 2.0f);
        r.velocity = VECTOR3(1, 1, 1);
        r.alignToMotion = 1;
        manager->SpawnParticleSystem(r);
    }
    g_DeltaTime = 0.1f;
    manager->Step(0.1f, nullptr);
    EXPECT_EQ(Template("skid")->GetParticleCount(), 1u) << "no look-at point: not far from it";
    for (const char* name : {"plain", "atlas", "keyed"}) {
        SCOPED_TRACE(name);
        CPParticleObject* t = Template(name);
        ASSERT_EQ(t->GetVertexCount(), 4);
        const auto out = Write(*t);
        for (const CPVertex& v : out.vertices)
            ExpectVectorNear(At(v), t->GetParticles()[0].position);
    }
}

namespace
{
struct CallbackLog {
    int calls = 0;
    IPMMObject* owner = nullptr;
    float age = 0.0f;
    bool kill = false;
    bool stopAll = false;
    bool spawn = false;
};
CallbackLog g_calls;

void RecordCall(IPMMObject* owner, Particle* particle)
{
    ++g_calls.calls;
    g_calls.owner = owner;
    g_calls.age = particle->age;
    if (g_calls.kill)
        particle->age = kParticleKillAge;
    if (g_calls.spawn) {
        ParticleSpawnInfo r;
        r.templateName = "puff";
        r.lifetime = 9.0f;
        GetParticlesManager()->SpawnParticleSystem(r);
        particle->size = 7.0f; // the particle still lives where it was
    }
    if (g_calls.stopAll)
        GetParticlesManager()->StopAll();
}
}

TEST_F(ParticleTest, TheCallbackGetsTheOwnerAndParticleAndAnAgeOf1000EndsIt)
{
    Load(kTemplates);
    g_calls = CallbackLog{};
    CPGameObject owner("owner");
    ParticleSpawnInfo r = Request("puff", VECTOR3(), 50.0f);
    r.callback = &RecordCall;
    r.owner.Set(&owner);
    manager->SpawnParticleSystem(r);
    manager->Step(0.25f, nullptr);
    EXPECT_EQ(g_calls.calls, 1);
    EXPECT_EQ(g_calls.owner, &owner);
    EXPECT_FLOAT_EQ(g_calls.age, 0.25f);

    g_calls.kill = true;
    manager->Step(0.25f, nullptr);
    EXPECT_EQ(g_calls.calls, 2);
    EXPECT_EQ(Template("puff")->GetParticleCount(), 0u) << "ended in the same update, never drawn at age 1000";

    // Only the callback's age ends it: a long life passes 1000 by itself.
    g_calls.kill = false;
    ParticleSpawnInfo longLived = Request("puff", VECTOR3(), 5000.0f);
    longLived.callback = &RecordCall;
    manager->SpawnParticleSystem(longLived);
    Template("puff")->GetParticles()[0].age = 999.9f;
    manager->Step(0.25f, nullptr);
    ASSERT_EQ(Template("puff")->GetParticleCount(), 1u);
    EXPECT_GT(Template("puff")->GetParticles()[0].age, 1000.0f);
    Template("puff")->Clear();

    // Without an owner the callback gets null; with an owner that is gone
    // it is not called.
    g_calls = CallbackLog{};
    r.owner = ParticleOwner();
    manager->SpawnParticleSystem(r);
    auto* gone = new CPGameObject("gone");
    r.owner.Set(gone);
    manager->SpawnParticleSystem(r);
    delete gone;
    manager->Step(0.25f, nullptr);
    EXPECT_EQ(g_calls.calls, 1);
    EXPECT_EQ(g_calls.owner, nullptr);
    EXPECT_EQ(Template("puff")->GetParticleCount(), 2u);
}

TEST_F(ParticleTest, ACallbackMaySpawnIntoItsOwnTemplateOrStopEverything)
{
    Load(kTemplates);
    g_calls = CallbackLog{};
    g_calls.spawn = true;
    ParticleSpawnInfo r = Request("puff", VECTOR3(), 50.0f);
    r.callback = &RecordCall;
    manager->SpawnParticleSystem(r);
    manager->Step(0.25f, nullptr);
    CPParticleObject* puff = Template("puff");
    ASSERT_EQ(puff->GetParticleCount(), 2u);
    EXPECT_FLOAT_EQ(puff->GetParticles()[0].size, 7.0f);
    EXPECT_FLOAT_EQ(puff->GetParticles()[1].lifetime, 9.0f) << "the new one joins after the update";

    g_calls.spawn = false;
    g_calls.stopAll = true;
    manager->SpawnParticleSystem(Request("other", VECTOR3(), 5.0f));
    manager->Step(0.25f, nullptr);
    EXPECT_EQ(puff->GetParticleCount(), 0u);
    EXPECT_EQ(Template("other")->GetParticleCount(), 0u);
    EXPECT_TRUE(manager->GetLiveTemplates().empty());
    EXPECT_FALSE(puff->IsActive());
}

TEST_F(ParticleTest, SpotsLieFlatWhereTheyWereMadeAndFadeLate)
{
    Load("", "skid t.tga fx.fx 1 1 1 0 0\nmarks t.tga fx.fx 2 1 2 0 0\n");
    LookFrom(VECTOR3(0, -10, 5), VECTOR3());
    ParticleSpawnInfo r = Request("skid", VECTOR3(5, 5, 0), 10.0f, 1.0f);
    r.velocity = VECTOR3(0, 0, MATH_PI / 2); // a quarter turn about z
    r.fade = 1;
    manager->SpawnParticleSystem(r);
    auto* skid = static_cast<CPSpotParticleObject*>(Template("skid"));
    ASSERT_EQ(skid->GetQuads().size(), 1u);
    const VECTOR3 corners[4] = {{6, 4, 0.03f}, {6, 6, 0.03f}, {4, 6, 0.03f}, {4, 4, 0.03f}};
    for (int k = 0; k < 4; ++k) {
        ExpectVectorNear(At(skid->GetQuads()[0][k]), corners[k]);
        EXPECT_EQ(skid->GetQuads()[0][k].nz, 1.0f);
    }
    struct Case {
        float age;
        GfxColor colour;
    };
    for (const Case c : {Case{0.0f, 0xffffffffu}, Case{5.9f, 0xffffffffu}, Case{8.0f, 0x80808080u},
                         Case{10.0f, 0u}}) {
        skid->GetParticles()[0].age = c.age;
        const auto out = Write(*skid, 8);
        EXPECT_EQ(out.vertices[0].diffuse, c.colour) << c.age;
        EXPECT_EQ(out.indices, (std::vector<uint16_t>{8, 9, 10, 8, 10, 11}));
    }

    // An atlas spot starts on its first cell and follows its age.
    manager->SpawnParticleSystem(Request("marks", VECTOR3(), 2.0f));
    auto* marks = static_cast<CPSpotParticleObject*>(Template("marks"));
    EXPECT_FLOAT_EQ(marks->GetQuads()[0][1].u0, 0.5f);
    marks->GetParticles()[0].age = 1.0f;
    EXPECT_FLOAT_EQ(Write(*marks).vertices[0].u0, 0.5f);
}

TEST_F(ParticleTest, ASpotFarFromTheLookAtPointGoesAtTheNextUpdate)
{
    Load("", "skid t.tga fx.fx 1 1 1 0 0\n");
    LookFrom(VECTOR3(0, -10, 5), VECTOR3());
    const VECTOR3 places[] = {{10.5f, 0, 0}, {9.5f, 0, 0}, {0, -10.5f, 0}, {-9.5f, 9.5f, 30}};
    for (const VECTOR3& p : places)
        manager->SpawnParticleSystem(Request("skid", p, 10.0f));
    manager->Step(0.1f, nullptr);
    auto* skid = static_cast<CPSpotParticleObject*>(Template("skid"));
    ASSERT_EQ(skid->GetParticleCount(), 2u);
    ASSERT_EQ(skid->GetQuads().size(), 2u);
    ExpectVectorNear(skid->GetParticles()[0].position, places[1]);
    ExpectVectorNear(skid->GetParticles()[1].position, places[3]);
    EXPECT_NEAR(skid->GetQuads()[1][0].z, 30.03f, 1e-4f) << "each quad stays with its spot";
}

TEST_F(ParticleTest, StopAllClearsEveryTemplateAndTheNextUpdateSubmitsNothing)
{
    // Kind 2 on a spot gives the particles' pass key: one material.
    Load(kTemplates, "skid t.tga fx.fx 1 1 1 0 2\n");
    CPRenderBlock block;
    for (const char* name : {"puff", "atlas", "skid"})
        manager->SpawnParticleSystem(Request(name, VECTOR3(), 5.0f));
    manager->Step(0.1f, &block);
    EXPECT_EQ(block.GetFrameBlockCount(), 1u) << "one material for all three";
    EXPECT_EQ(block.GetFrameBlocks()[0]->GetVertexCount(), 12);
    block.Reset();

    manager->StopAll();
    EXPECT_EQ(Template("puff")->GetVertexCount(), 0);
    EXPECT_FALSE(Template("skid")->IsActive());
    manager->Step(0.1f, &block);
    EXPECT_EQ(block.GetFrameBlockCount(), 0u);
}

TEST_F(ParticleTest, SpawningNamesTemplatesAndRollsOnlyDebris)
{
    Load(kTemplates);
    manager->SpawnParticleSystem(Request("missing", VECTOR3(), 1.0f));
    manager->SpawnParticleSystem(Request("missing", VECTOR3(), 1.0f));
    EXPECT_TRUE(manager->GetLiveTemplates().empty());
    EXPECT_EQ(log->Count("\"missing\""), 1u) << "said once per name";

    for (int i = 0; i < 50; ++i)
        manager->SpawnParticleSystem(Request("derbis", VECTOR3(), 1.0f));
    manager->SpawnParticleSystem(Request("puff", VECTOR3(), 1.0f));
    bool turned = false;
    for (const Particle& p : Template("derbis")->GetParticles()) {
        const float degrees = p.rotation / 0.017453292f;
        EXPECT_NEAR(degrees, std::round(degrees), 1e-3f);
        EXPECT_GE(degrees, 0.0f);
        EXPECT_LT(degrees, 359.5f);
        turned |= degrees > 0.5f;
    }
    EXPECT_TRUE(turned);
    EXPECT_EQ(Template("puff")->GetParticles()[0].rotation, 0.0f);
    EXPECT_EQ(manager->GetLiveTemplates().size(), 2u);
}

TEST_F(ParticleTest, ATemplateDrawsWhatOneBufferPairHolds)
{
    Load(kTemplates);
    for (int i = 0; i < 20000; ++i)
        manager->SpawnParticleSystem(Request("puff", VECTOR3(float(i), 0, 0), 5.0f));
    CPParticleObject* puff = Template("puff");
    EXPECT_EQ(puff->GetParticleCount(), 20000u);
    EXPECT_EQ(puff->GetVertexCount(), 65532);
    EXPECT_EQ(puff->GetIndexCount(), 98298);
    const auto out = Write(*puff);
    EXPECT_EQ(out.indices.back(), 65532 - 4 + 2);
    puff->Clear();
    EXPECT_EQ(puff->GetVertexCount(), 0);
    EXPECT_FALSE(puff->IsActive());
}

TEST_F(ParticleTest, ATemplateClearedOnItsOwnIsListedOnceWhenItGetsParticlesAgain)
{
    Load(kTemplates);
    manager->SpawnParticleSystem(Request("puff", VECTOR3(), 5.0f));
    Template("puff")->Clear();
    manager->SpawnParticleSystem(Request("puff", VECTOR3(), 5.0f));
    EXPECT_EQ(manager->GetLiveTemplates().size(), 1u);
    CPRenderBlock block;
    manager->Step(0.25f, &block);
    EXPECT_FLOAT_EQ(Template("puff")->GetParticles()[0].age, 0.25f) << "updated once";
    ASSERT_EQ(block.GetFrameBlockCount(), 1u);
    EXPECT_EQ(block.GetFrameBlocks()[0]->GetDynamicList().size(), 1u) << "submitted once";
}

// Emitter data may ask for any number of particles: past the cap none is
// made, with one line, until some have ended.
TEST_F(ParticleTest, LiveParticlesAreCappedWithOneLine)
{
    Load(kTemplates);
    const size_t cap = CPParticlesManager::kMaxLiveParticles;
    for (size_t i = 0; i < cap + 1000; ++i)
        manager->SpawnParticleSystem(Request(i % 2 ? "puff" : "other", VECTOR3(), 0.5f));
    EXPECT_EQ(Template("puff")->GetParticleCount() + Template("other")->GetParticleCount(), cap);
    EXPECT_EQ(manager->GetLiveParticleCount(), cap);
    EXPECT_EQ(log->Count("particles are alive"), 1u);

    CPRenderBlock block;
    manager->Step(0.4f, &block);
    manager->SpawnParticleSystem(Request("puff", VECTOR3(), 0.5f));
    EXPECT_EQ(manager->GetLiveParticleCount(), cap) << "still full";
    manager->Step(0.4f, &block);
    manager->Step(0.1f, &block);
    EXPECT_EQ(manager->GetLiveParticleCount(), 0u);
    manager->SpawnParticleSystem(Request("puff", VECTOR3(), 0.5f));
    EXPECT_EQ(Template("puff")->GetParticleCount(), 1u);
    EXPECT_EQ(log->Count("particles are alive"), 1u);
}

TEST_F(ParticleTest, ATemplateKeepsItsRoomAndHandsItOutAsNewParticles)
{
    Load(kTemplates);
    CPParticleObject* puff = Template("puff");
    const size_t room = CPParticleObject::kFirstParticles;
    EXPECT_GE(puff->GetParticles().capacity(), room);
    EXPECT_GE(manager->GetLiveTemplates().capacity(), 4u) << "every template may be live";
    const Particle* storage = puff->GetParticles().data();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (size_t i = 0; i < room; ++i) {
            ParticleSpawnInfo r = Request("puff", VECTOR3(float(i), 0, 0), round == 0 ? 0.5f : 10.0f);
            r.velocity = round == 0 ? VECTOR3(0, 0, 5) : VECTOR3();
            if (round == 0)
                r.chained = std::make_unique<ParticleSpawnInfo>(Request("other", VECTOR3(), 0.1f));
            manager->SpawnParticleSystem(r);
        }
        ASSERT_EQ(puff->GetParticleCount(), room);
        EXPECT_EQ(puff->GetParticles().data(), storage) << "no new room";
        if (round == 1)
            break;
        // They send their chains, die and leave their room.
        for (int step = 0; step < 4; ++step)
            manager->Step(0.25f, nullptr);
        EXPECT_EQ(puff->GetParticleCount(), 0u);
    }
    // What the first round's particles were is nowhere in the second's.
    for (size_t i = 0; i < room; ++i) {
        const Particle& p = puff->GetParticles()[i];
        EXPECT_EQ(p.age, 0.0f) << i;
        EXPECT_EQ(p.lifetime, 10.0f) << i;
        EXPECT_EQ(p.chained, nullptr) << i;
        ExpectVectorNear(p.velocity, VECTOR3());
        ExpectVectorNear(p.position, VECTOR3(float(i), 0, 0));
    }
}
