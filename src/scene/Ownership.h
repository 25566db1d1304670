#pragma once
// Deleting an object held through a counted pointer: the pointer lets go
// first, so it never touches the object after it is gone.
#include "core/SmartPtr.h"

template <class T> void DeleteHeld(CPSmartPtr<T>& holder)
{
    T* object = holder.Get();
    holder = nullptr;
    delete object;
}
