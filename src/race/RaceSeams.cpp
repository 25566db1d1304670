#include "race/ComputerDrivers.h"
#include "race/Participant.h"

namespace
{
IPParticipantFactory* g_participantFactory = nullptr;
IPComputerDrivers* g_computerDrivers = nullptr;
}

void SetParticipantFactory(IPParticipantFactory* factory) { g_participantFactory = factory; }
IPParticipantFactory* GetParticipantFactory() { return g_participantFactory; }

void SetComputerDrivers(IPComputerDrivers* drivers) { g_computerDrivers = drivers; }
IPComputerDrivers* GetComputerDrivers() { return g_computerDrivers; }
