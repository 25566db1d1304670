// The ".rdf" grammar: the model line, sections and their keys, the model
// keys and their fields, and the lines that are reported and skipped.
#include <gtest/gtest.h>

#include "scene/LogCapture.h"
#include "scene/RenderDescription.h"

using scene_test::LogCapture;

namespace
{

RenderDescription Parse(const std::string& text)
{
    RenderDescription d;
    ParseRenderDescription(text.data(), text.size(), "test.rdf", &d);
    return d;
}

} // namespace

TEST(RenderDescription, TheModelLineIsTheFirstLineAndKeepsItsCase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"model=Car.P3D\n", "Car.P3D"},
        {"\n\n  mesh = crate.x  \r\n", "crate.x"},
        {"x=anim;Wave,flag_wave.vtx;still,flag_still.vtx", "anim;Wave,flag_wave.vtx;still,flag_still.vtx"},
        {"car.p3d\n", ""},
        {"a=b=c\n", "b"},
        {"// a comment line goes first\nmodel=empty\n", "empty"},
        {"", ""},
    };
    for (const auto& [text, model] : cases)
        EXPECT_EQ(Parse(text).modelValue, model) << text;
}

TEST(RenderDescription, SectionsCollectLowerCasedPartKeys)
{
    LogCapture log;
    const RenderDescription d = Parse("model=car.p3d\n"
                                      "type=3\n"
                                      "[Wheel]\r\n"
                                      "EffectFile=Simple.FX\n"
                                      "texturefile1=Tyre.TGA,nomip\n"
                                      "// texturefile2=ignored.tga\n"
                                      "/* a block\n"
                                      "type=99\n"
                                      "*/\n"
                                      "sprite=glow,0,0,1,0.5,wheel\n"
                                      "[body]\n"
                                      "visible=0\n"
                                      "[WHEEL]\n"
                                      "type=2\n"
                                      "type=4\n");
    ASSERT_EQ(d.sections.size(), 2u);
    const RenderSection& wheel = d.sections.at("wheel");
    EXPECT_EQ(wheel.at("effectfile"), "simple.fx");
    EXPECT_EQ(wheel.at("texturefile1"), "tyre.tga,nomip");
    EXPECT_EQ(wheel.at("type"), "4") << "sections of one name merge and the last value wins";
    EXPECT_EQ(wheel.count("texturefile2"), 0u);
    EXPECT_EQ(wheel.count("sprite"), 0u) << "a model key never becomes a part key";
    EXPECT_EQ(d.sections.at("body").at("visible"), "0");
    ASSERT_EQ(d.sprites.size(), 1u);
    EXPECT_EQ(log.Count("test.rdf line 2: the part key \"type\" stands before any section"), 1u) << log.Text();
}

TEST(RenderDescription, ModelKeysAndTheirFields)
{
    const RenderDescription d = Parse("model=car.p3d\n"
                                      "sprite=Glow,1,2,3,0.5,Body\n"
                                      "sprite=halo,0,0,0,2,,0,-1,0,1.5\n"
                                      "sprite=\"a,b\",1\n"
                                      "light=lamp,body,x,1,2,3,1,0.5,0.25,0.1\n"
                                      "light=lamp2,car,x,0,0,0,1,1,1,0,12\n"
                                      "psystem=smoke,body,0,0,1,0.25,smoke1,smoke2\n"
                                      "lod=car_far.rdf,100\n"
                                      "lod=null,300\n"
                                      "linekeypoint=1,2,3\n"
                                      "linekeypoint=4,x,6\n"
                                      "linecolor=ff00ff00\n"
                                      "description=first.xml\n"
                                      "description=Car.XML\n"
                                      "shadowtextures=shadows,_s.tga,_s.fx\n");
    ASSERT_EQ(d.sprites.size(), 3u);
    EXPECT_EQ(d.sprites[0].name, "glow");
    EXPECT_EQ(d.sprites[0].position, VECTOR3(1, 2, 3));
    EXPECT_EQ(d.sprites[0].halfSize, 0.5f);
    EXPECT_EQ(d.sprites[0].parent, "body");
    EXPECT_FALSE(d.sprites[0].hasDirection);
    EXPECT_TRUE(d.sprites[1].hasDirection);
    EXPECT_EQ(d.sprites[1].parent, "");
    EXPECT_EQ(d.sprites[1].direction, VECTOR3(0, -1, 0));
    EXPECT_EQ(d.sprites[1].fadeAngle, 1.5f);
    EXPECT_EQ(d.sprites[2].name, "a,b") << "a quoted field keeps its comma";
    EXPECT_EQ(d.sprites[2].position, VECTOR3(1, 0, 0)) << "missing fields read as 0";

    ASSERT_EQ(d.lights.size(), 2u);
    EXPECT_EQ(d.lights[0].parent, "body");
    EXPECT_EQ(d.lights[0].position, VECTOR3(1, 2, 3));
    EXPECT_EQ(d.lights[0].green, 0.5f);
    EXPECT_EQ(d.lights[0].attenuation, 0.1f);
    EXPECT_EQ(d.lights[0].range, 0.0f) << "ten fields leave the range at 0";
    EXPECT_EQ(d.lights[1].range, 12.0f);

    ASSERT_EQ(d.particleSystems.size(), 1u);
    EXPECT_EQ(d.particleSystems[0].interval, 0.25f);
    EXPECT_EQ(d.particleSystems[0].descriptions, (std::vector<std::string>{"smoke1", "smoke2"}));

    ASSERT_EQ(d.lods.size(), 2u);
    EXPECT_EQ(d.lods[0].model, "car_far.rdf");
    EXPECT_EQ(d.lods[0].distance, 100);
    EXPECT_EQ(d.lods[1].model, "null");

    ASSERT_EQ(d.lineKeyPoints.size(), 2u);
    EXPECT_EQ(d.lineKeyPoints[1], VECTOR3(4, 0, 6));
    EXPECT_EQ(ParseLineColor(d.lineColor), 0xFF00FF00u);
    EXPECT_EQ(d.description, "car.xml") << "the last description wins, lower-cased";
    EXPECT_EQ(d.shadowTextures, "shadows,_s.tga,_s.fx");
}

TEST(RenderDescription, LineColoursAreHexadecimal)
{
    const std::pair<const char*, uint32_t> cases[] = {
        {"ff00ff00", 0xFF00FF00u}, {"00ff00", 0x0000FF00u}, {"7f", 0x7Fu}, {"", 0u}, {"zz", 0u}, {"1ffffffff", 0xFFFFFFFFu},
    };
    for (const auto& [text, colour] : cases)
        EXPECT_EQ(ParseLineColor(text), colour) << text;
}

TEST(RenderDescription, BadLinesAreReportedAndTheRestIsRead)
{
    LogCapture log;
    const RenderDescription d = Parse("model=crate.x\n"
                                      "[crate]\n"
                                      "[]\n"
                                      "colour=red\n"
                                      "vertexeffect=anim 4,4,10;fade 1,2;bogus 1;flick 1,x,3;movingtex 0.5,-0.25\n"
                                      "[lamp]\n"
                                      "vertexeffect=fade\n"
                                      "type=5\n");
    EXPECT_EQ(d.sections.at("crate").at("vertexeffect"), "anim 4,4,10;movingtex 0.5,-0.25");
    EXPECT_EQ(d.sections.at("crate").count("colour"), 0u);
    EXPECT_EQ(d.sections.at("lamp").count("vertexeffect"), 0u) << "a line left with no entry is skipped whole";
    EXPECT_EQ(d.sections.at("lamp").at("type"), "5") << "reading goes on after every bad line";
    const char* expected[] = {
        "test.rdf line 3: an empty section name \"[]\" is skipped",
        "test.rdf line 4: the key \"colour\" means nothing here",
        "test.rdf line 5: the vertex effect \"fade\" takes 1 parameters, not 2",
        "test.rdf line 5: \"bogus\" names no vertex effect",
        "test.rdf line 5: the vertex effect \"flick\" has a parameter that is not a number",
        "test.rdf line 7: the vertex effect \"fade\" takes 1 parameters, not 0",
    };
    for (const char* line : expected)
        EXPECT_EQ(log.Count(line), 1u) << line << "\n" << log.Text();
}
