/*
 * Keeps two replaceable function pointers and forwards each request to the installed one,
 * answering null when there is none. Each setter returns the pointer it replaced, so a caller can
 * put it back later.
 */
#include "screens/combat/combat_seams.h"

namespace NUI
{
namespace
{
// Null is set before any start-up code runs, so a maker installed by a static initialiser is not
// overwritten.
TCombatInfoWindowMaker infoWindowMaker = nullptr;
TCombatCameraControllerMaker cameraControllerMaker = nullptr;
} // namespace

TCombatInfoWindowMaker SetCombatInfoWindowMaker(TCombatInfoWindowMaker maker)
{
	const TCombatInfoWindowMaker previous = infoWindowMaker;
	infoWindowMaker = maker;
	return previous;
}

ICombatInfoWindow *MakeCombatInfoWindow(int32_t kind) { return infoWindowMaker != nullptr ? infoWindowMaker(kind) : nullptr; }

TCombatCameraControllerMaker SetCombatCameraControllerMaker(TCombatCameraControllerMaker maker)
{
	const TCombatCameraControllerMaker previous = cameraControllerMaker;
	cameraControllerMaker = maker;
	return previous;
}

ICameraController *MakeCombatCameraController(NRender::IRenderWorld *renderWorld, NWorld::ICombat *combat, NWorld::ICombatEvent *event,
	const SCameraPlacement &placement, IFadeTurner *fadeTurner)
{
	return cameraControllerMaker != nullptr ? cameraControllerMaker(renderWorld, combat, event, placement, fadeTurner) : nullptr;
}
} // namespace NUI
