#pragma once
// The console variable "ignore_build_checks" (default 0, kept in the
// profile's "user.cfg"): a developer's shortcut that lets a town build
// without waiting for its daily cooldown and without the entrance and
// treasury rules. It is a local setting, so it counts only in a game that
// runs on this machine alone: in a network game every peer must judge a
// build alike, and the setting is ignored there.
namespace NWorld
{
// True when the variable's value is exactly 1 and the game is not a network game.
bool AreBuildChecksIgnored();

// Seam: the command transport says whether the game under way is a network
// game (its lock-step transceiver sets true, the local and replay ones
// false). No network game exists until it does; the default is false.
void SetNetworkGame(bool networkGame);
bool IsNetworkGame();
} // namespace NWorld
