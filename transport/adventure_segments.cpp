/*
 * Runs the transceiver's due segments in a loop, giving the current player's computer player one
 * chance to step after each. The skip flag is bound to a console variable during static
 * initialisation and read anew for each step.
 */
#include "transport/adventure_segments.h"

#include "console/console_registry.h"
#include "world/advmap/adv_map_commands.h"
#include "world/computer/player_ai.h"
#include "world/state/transceiver_interface.h"
#include "world/state/world_interface.h"

namespace NWorld
{
namespace
{
uint8_t skipAdventureAI = 0;

// Registered before the program's entry; the profile's "user.cfg" keeps it.
const bool skipRegistered = (NGlobal::RegisterVar("skip_adventure_ai", &NGlobal::FloatIsOne, &skipAdventureAI,
								 NGlobal::CValue(0), NGlobal::STORE_USER),
	true);
} // namespace

bool GetSkipAdventureAI()
{
	(void)skipRegistered;
	return skipAdventureAI != 0;
}

int RunAdventureSegments(ITransceiver *transceiver, IWorld *world, const TPlayerAILookup &playerAI)
{
	int segments = 0;
	uint32_t end = 0;
	while (transceiver->CanRunSegment(&end))
	{
		transceiver->RunSegment();
		++segments;
		transceiver->AddCommand(new CSetWorldTime(world, end));
		// A missing or busy world costs only the computer player's step; the loop goes on with the
		// next due segment.
		if (!IsValid(world) || world->IsBusy())
			continue;
		CPlayerAI *ai = playerAI ? playerAI(world->GetCurrentPlayer()) : nullptr;
		if (IsValid(ai))
			ai->Step(GetSkipAdventureAI());
	}
	return segments;
}
} // namespace NWorld
