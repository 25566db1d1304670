#pragma once
// What a game object holds of a keyed part animation: a kernel task that
// moves one part (its target) and tells it when the last key is reached.
// The keyed animation derives from this; the object keeps its animations by
// name, starts the one named "idle" as its own task and copies them all.
//
// Ownership: the object that holds an animation in its map deletes it.
#include "core/Task.h"

class CPGameObject;

class IPPartAnimation : public IPTask
{
public:
    // A new, unstarted animation with the same keys and loop flag and no
    // target; the caller owns it.
    virtual IPPartAnimation* CloneAnimation() const = 0;

    CPGameObject* GetTarget() const { return m_target; }
    void SetTarget(CPGameObject* target) { m_target = target; }
    bool IsLooping() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }

protected:
    CPGameObject* m_target = nullptr; // not owned
    bool m_loop = false;
};
