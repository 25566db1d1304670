#pragma once
// What the renderer needs of a level's sky. The sky lives above the
// renderer in the build order, so it is reached through this interface and
// a factory that the sky module installs (InstallDynamicSky in
// "sky/DynamicSky.h").
#include <string>

class IPSkyscape
{
public:
    virtual ~IPSkyscape() = default;
    // Reads the sky settings file ("skyscape%d.txt") and builds the sky.
    virtual void Load(const std::string& fileName) = 0;
    // Advances the sky by the frame's time, applies the frame's lights and
    // sets the ambient light and the fog: before the scene is drawn.
    virtual void Render(float deltaTime) = 0;
    // Draws the sky with the transforms the frame set, at the far plane, so
    // it shows only where the scene drew nothing: after the scene's opaque
    // passes, once in every frame that was rendered.
    virtual void DrawBehindScene() = 0;
};

using SkyscapeFactory = IPSkyscape* (*)();
// The factory CPRender::LoadSkyscape makes its skies with; null: no sky.
void SetSkyscapeFactory(SkyscapeFactory factory);
SkyscapeFactory GetSkyscapeFactory();
