#pragma once
// The cache of animations. First form: the singleton exists for start-up and
// shut-down.
class CPAnimationManager
{
public:
    CPAnimationManager();
    virtual ~CPAnimationManager();
};

CPAnimationManager* GetAnimationManager();
