#pragma once
// The render-object library that builds game-object trees from descriptions.
// First form: the singleton exists for start-up and shut-down.
class CPRenderObjectManager
{
public:
    CPRenderObjectManager();
    virtual ~CPRenderObjectManager();
};

CPRenderObjectManager* GetRenderObjectManager();
