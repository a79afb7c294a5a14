#pragma once
// The cinematic shot of one combat event: while "camera_cinematic" is on, the
// arena screen pushes this controller for each event that has a shot. It
// holds the camera on the shot until the arena's clock passes the event's
// end, keeps the acting unit and its target in the render world's focus
// list meanwhile, and then asks the screen to fade the picture in and hands
// the camera back (the camera restores the placement it saved).
#include <cstdint>

#include "render/render_world.h"
#include "screens/cameras/camera.h"
#include "screens/combat/combat_seams.h"
#include "world/state/combat_interface.h"

namespace NUI
{
class CSimpleCombatController : public ICameraController
{
	OBJECT_BASIC_METHODS(CSimpleCombatController);

public:
	static constexpr uint32_t CLASS_ID = 0xB4420180;
	static constexpr float BIG_UNIT_RADIUS = 4.0f;
	static constexpr float UNIT_RADIUS = 2.0f;

	// The class factory's controller: field of view 35, zeros elsewhere.
	CSimpleCombatController();
	// Gives the render world the focus list of the two units that exist.
	CSimpleCombatController(NWorld::ICombat *combat, uint32_t endTime, const SCameraPlacement &placement, NRender::IRenderWorld *renderWorld,
		NWorld::ICombatBase *unitA, NWorld::ICombatBase *unitB, IFadeTurner *fadeTurner);

	// now is not used: the shot lasts by the arena's clock.
	bool Update(ICamera *camera, uint32_t now) override;

	uint32_t GetEndTime() const { return nEndTime; }
	const SCameraPlacement &GetShot() const { return placement; }

	// Chunks 2 end time, 3 placement, 4 combat, 5 render world, 6 fade turner.
	int Serialize(IBinSaver &saver) override;

private:
	uint32_t nEndTime = 0;
	SCameraPlacement placement;
	// Plain references: the screen that owns the camera owns these too (the
	// fade turner is the screen itself).
	CPtr<NWorld::ICombat> pCombat;
	CPtr<NRender::IRenderWorld> pRenderWorld;
	CPtr<IFadeTurner> pFadeTurner;
};

// The focus entry of a unit: its position and a radius, 4 for a big unit
// and 2 otherwise, kept in the entry's four words as floats.
NRender::SFocusObject MakeShotFocus(NWorld::ICombatBase *unit);

// Whether the console variable "camera_cinematic" is on.
bool IsCameraCinematic();

// The controller for the event, or null: "camera_cinematic" off, no arena
// description, a dead actor or caster, no shot in the set, or an event of
// another kind.
ICameraController *CreateCombatCameraController(NRender::IRenderWorld *renderWorld, NWorld::ICombat *combat, NWorld::ICombatEvent *event,
	const SCameraPlacement &placement, IFadeTurner *fadeTurner);

// The shots become what the arena screen asks for (the program calls it once).
void InstallCombatCameraShots();
} // namespace NUI
