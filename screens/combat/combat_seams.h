#pragma once
// What the arena screen asks of pieces that are built on their own: the
// information windows of a creature, a hero or a tower shown while the right
// button is held, and the cinematic camera shots of combat events. Each is a
// maker installed when its piece is linked; without one the screen goes on
// without that window or shot.
#include <cstdint>

#include "misc/object_base.h"
#include "screens/cameras/camera.h"
#include "ui/window.h"
#include "world/state/combat_interface.h"

namespace NRender
{
class IRenderWorld;
}

namespace NUI
{
// The screen's answer when a camera shot that ended wants the picture faded in.
class IFadeTurner : public virtual CObjectBase
{
public:
	virtual void TurnFade() = 0;
};

// An information window of the arena.
class ICombatInfoWindow : public virtual CObjectBase
{
public:
	virtual IWindow *GetWindow() = 0;
	// The unit, hero or town building the window describes.
	virtual void Fill(CObjectBase *subject) = 0;
	// detailed: the Ctrl key was held.
	virtual void SetShown(bool shown, bool detailed) = 0;
};

// The four windows of the screen, by the values they are made with.
enum ECombatInfoWindow : int32_t
{
	COMBAT_INFO_CREATURE = 16,
	COMBAT_INFO_HOVER_CREATURE = 125,
	COMBAT_INFO_HERO = 96,
	COMBAT_INFO_TOWER = 281,
};
using TCombatInfoWindowMaker = ICombatInfoWindow *(*)(int32_t kind);
// Returns the previous maker; null removes it.
TCombatInfoWindowMaker SetCombatInfoWindowMaker(TCombatInfoWindowMaker maker);
ICombatInfoWindow *MakeCombatInfoWindow(int32_t kind);

// The camera shot of a combat event, null when the event has none.
using TCombatCameraControllerMaker = ICameraController *(*)(NRender::IRenderWorld *renderWorld, NWorld::ICombat *combat,
	NWorld::ICombatEvent *event, const SCameraPlacement &placement, IFadeTurner *fadeTurner);
TCombatCameraControllerMaker SetCombatCameraControllerMaker(TCombatCameraControllerMaker maker);
ICameraController *MakeCombatCameraController(NRender::IRenderWorld *renderWorld, NWorld::ICombat *combat, NWorld::ICombatEvent *event,
	const SCameraPlacement &placement, IFadeTurner *fadeTurner);
} // namespace NUI
