/*
 * Decides whether the build checks may be skipped, from a console variable read afresh at each
 * call and a network-game flag that overrides it.
 */
#include "world/advmap/adv_map_town_build_checks.h"

#include "console/console_registry.h"

namespace NWorld
{
namespace
{
constexpr const char *IGNORE_BUILD_CHECKS = "ignore_build_checks";

bool bNetworkGame = false;

// Registered before the program's entry, so that "user.cfg" keeps it.
const int nRegistration =
	NGlobal::RegisterVar(IGNORE_BUILD_CHECKS, nullptr, nullptr, NGlobal::CValue(0), NGlobal::STORE_USER);
} // namespace

bool AreBuildChecksIgnored()
{
	(void)nRegistration;
	if (bNetworkGame)
		return false;
	// Only exactly 1 turns the checks off; 0.5 or 2 leaves them on.
	return NGlobal::GetVar(IGNORE_BUILD_CHECKS, NGlobal::CValue(0)).GetFloat() == 1.0f;
}

void SetNetworkGame(bool networkGame) { bNetworkGame = networkGame; }

bool IsNetworkGame() { return bNetworkGame; }
} // namespace NWorld
