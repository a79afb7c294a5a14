#pragma once
// The adventure map's segment loop, as the adventure screen runs it each
// frame: every due segment runs, the world clock command for its end is
// queued, and when the world is not busy the current player's computer
// player takes a step. The console variable "skip_adventure_ai" (1 exactly)
// makes every computer player pass its turn at once, so that a tester's
// turns follow one another.
#include <cstdint>
#include <functional>

namespace NWorld
{
class CPlayerAI;
class IPlayer;
class ITransceiver;
class IWorld;

// The skip flag bound to "skip_adventure_ai": 1 when its value is exactly 1.0.
bool GetSkipAdventureAI();

// The computer player of a player, null for a human player.
using TPlayerAILookup = std::function<CPlayerAI *(IPlayer *player)>;

// Runs the segments the transceiver answers as due; returns how many ran.
int RunAdventureSegments(ITransceiver *transceiver, IWorld *world, const TPlayerAILookup &playerAI);
} // namespace NWorld
