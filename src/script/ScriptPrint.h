#pragma once
// Scripts' print writes to the message log, one report per call, so what a
// script says sits in order with the engine's own reports.

// Registers print among the engine additions; call before the scripts load.
void RegisterScriptPrint();
