// Program entry: one application object runs the engine from start-up to
// shut-down.
#include "Application.h"
#include "core/AppState.h"

int main()
{
    auto* application = new CPApplication();
    application->Run(nullptr, 1);
    g_AppClosing = 1;
    delete application;
    return 0;
}
