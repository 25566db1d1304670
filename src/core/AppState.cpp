#include "core/AppState.h"

uint8_t g_AppActive = 1;
uint8_t g_AppClosing = 0;
