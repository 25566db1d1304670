#pragma once
// Scripts' print writes to the message log, one report per call, so what a
// script says sits in order with the engine's own reports.

// DebugPrint says the same at the log's debug level (kLogDebug), which the
// terminal shows only when asked.

// Registers print and DebugPrint among the engine additions; call before the
// scripts load.
void RegisterScriptPrint();
