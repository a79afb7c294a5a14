/*
 * Builds and plays the shot of a combat event. CreateCombatCameraController takes the acting unit,
 * point and key from the event, lets ChooseCombatShot change a copy of the current placement, and
 * wraps the result in a CSimpleCombatController. That object fills the focus list when
 * constructed, sets its placement again on each Update, and gives up the camera once the battle's
 * time is past the end. The console variable is read only at creation, so switching it off doesn't
 * stop a running shot.
 */
#include "screens/combat/shots/simple_combat_controller.h"

#include <bit>
#include <cmath>

#include "console/console_registry.h"
#include "fileio/resource_db.h"
#include "world/combat/combat_events.h"
#include "world/records/db_arena.h"
#include "world/records/db_spell.h"
#include "screens/combat/shots/combat_shot_choice.h"

namespace NUI
{
namespace
{
constexpr int32_t FALLBACK_CAMERAS_SET = 1;

bool cameraCinematic = false;
// Exists for its initialiser, which registers the variable at program start; the console then
// writes cameraCinematic through the pointer.
const int cameraCinematicVar =
	NGlobal::RegisterVar("camera_cinematic", &NGlobal::FloatIsOne, &cameraCinematic, NGlobal::CValue(0), NGlobal::STORE_USER);

bool IsFinitePlacement(const SCameraPlacement &p)
{
	for (float value : {p.distance, p.pitch, p.yaw, p.roll, p.fov, p.target.x, p.target.y, p.target.z})
		if (!std::isfinite(value))
			return false;
	return true;
}

bool IsAlive(NWorld::ICombatBase *unit) { return IsValid(unit) && !unit->IsDead(); }

CVec3 PositionOf(NWorld::ICombatBase *unit)
{
	const CVec3 *position = IsValid(unit) ? unit->GetPosition() : nullptr;
	return position != nullptr ? *position : CVec3();
}

// A missing record and one of another type both fail the cast and lead to the fallback set. The
// result can still be null, which ChooseCombatShot answers with false.
const NDb::SCamerasSet *CamerasSetOf(NWorld::ICombat *combat)
{
	NDb::SArenaDesc *arena = IsValid(combat) ? combat->GetArenaDesc() : nullptr;
	if (arena == nullptr)
		return nullptr;
	if (const NDb::SCamerasSet *own = dynamic_cast<const NDb::SCamerasSet *>(arena->cameras.GetPtr()))
		return own;
	return NDb::Get<NDb::SCamerasSet>(FALLBACK_CAMERAS_SET);
}

ICameraController *MakeControllerMaker(NRender::IRenderWorld *renderWorld, NWorld::ICombat *combat, NWorld::ICombatEvent *event,
	const SCameraPlacement &placement, IFadeTurner *fadeTurner)
{
	return CreateCombatCameraController(renderWorld, combat, event, placement, fadeTurner);
}
} // namespace

// The entry's words are integers, so bit_cast stores the floats' bit patterns. Readers must cast
// back the same way; a numeric conversion would lose the fraction.
NRender::SFocusObject MakeShotFocus(NWorld::ICombatBase *unit)
{
	NRender::SFocusObject focus;
	focus.object = unit;
	const CVec3 position = PositionOf(unit);
	const float radius = IsValid(unit) && unit->IsLarge() ? CSimpleCombatController::BIG_UNIT_RADIUS : CSimpleCombatController::UNIT_RADIUS;
	focus.words[0] = std::bit_cast<int32_t>(position.x);
	focus.words[1] = std::bit_cast<int32_t>(position.y);
	focus.words[2] = std::bit_cast<int32_t>(position.z);
	focus.words[3] = std::bit_cast<int32_t>(radius);
	return focus;
}

bool IsCameraCinematic() { return cameraCinematic; }

CSimpleCombatController::CSimpleCombatController()
{
	placement = SCameraPlacement{0, 0, 0, 0, 35.0f, CVec3()};
}

// Units are tested for existence, not life, so a dead target that still exists enters the list.
// With neither unit the render world gets an empty list.
CSimpleCombatController::CSimpleCombatController(NWorld::ICombat *combat, uint32_t endTime, const SCameraPlacement &shot,
	NRender::IRenderWorld *renderWorld, NWorld::ICombatBase *unitA, NWorld::ICombatBase *unitB, IFadeTurner *fadeTurner)
	: nEndTime(endTime), placement(shot), pCombat(combat), pRenderWorld(renderWorld), pFadeTurner(fadeTurner)
{
	nstl::vector<NRender::SFocusObject> focus;
	for (NWorld::ICombatBase *unit : {unitA, unitB})
		if (IsValid(unit))
			focus.push_back(MakeShotFocus(unit));
	if (IsValid(pRenderWorld))
		pRenderWorld->SetObjectList(focus);
}

// True keeps the controller on the camera, false ends it. The two false paths differ: a damaged
// shot clears the focus list without a fade, a finished one fades as well.
bool CSimpleCombatController::Update(ICamera *camera, uint32_t)
{
	// A shot read from a damaged save is not played.
	if (!IsFinitePlacement(placement))
	{
		if (IsValid(pRenderWorld))
			pRenderWorld->SetObjectList({});
		return false;
	}
	// Without a battle the clock reads as the largest value, so the shot ends now instead of
	// holding the camera for good, unless its end time is that same value.
	const uint32_t now = IsValid(pCombat) ? static_cast<uint32_t>(pCombat->GetTime()) : UINT32_MAX;
	// The end itself still belongs to the shot: with end 1000 it holds at 1000 and stops at 1001.
	if (nEndTime >= now)
	{
		// Set again on each call, so moves made by others in between don't last.
		if (camera != nullptr)
			camera->SetPlacement(placement, true);
		return true;
	}
	if (IsValid(pFadeTurner))
		pFadeTurner->TurnFade();
	if (IsValid(pRenderWorld))
		pRenderWorld->SetObjectList({});
	return false;
}

// The same calls write and read, and the chunk numbers tie saved data to fields, so renumbering
// them would break existing saves. The focus list is not stored.
int CSimpleCombatController::Serialize(IBinSaver &saver)
{
	saver.Add(2, &nEndTime);
	saver.Add(3, &placement);
	saver.AddPtr(4, &pCombat);
	saver.AddPtr(5, &pRenderWorld);
	saver.AddPtr(6, &pFadeTurner);
	return 0;
}

ICameraController *CreateCombatCameraController(NRender::IRenderWorld *renderWorld, NWorld::ICombat *combat, NWorld::ICombatEvent *event,
	const SCameraPlacement &current, IFadeTurner *fadeTurner)
{
	if (!IsCameraCinematic() || !IsValid(combat) || !IsValid(event) || combat->GetArenaDesc() == nullptr)
		return nullptr;
	const NDb::SCamerasSet *set = CamerasSetOf(combat);
	// Starting from the current placement is what lets the keeping record hold the present view.
	SCameraPlacement shot = current;
	if (auto *action = dynamic_cast<NWorld::CCombatEventAction *>(event))
	{
		NWorld::ICombatBase *actor = action->GetActor();
		if (!IsValid(actor))
			return nullptr;
		NWorld::ICombatBase *target = action->GetTarget();
		// A target that died before the shot leaves the actor's own position.
		const CVec3 point = IsAlive(target) ? PositionOf(target) : PositionOf(actor);
		// Every kind other than a shot counts as melee. The null spell below means that a rule
		// naming a spell can't match an action.
		const int32_t key = action->GetKind() == NWorld::CCombatEventAction::KIND_SHOT ? SHOT_KEY_SHOT : SHOT_KEY_MELEE;
		if (!ChooseCombatShot(point, set, &shot, combat, actor, key, nullptr))
			return nullptr;
		return new CSimpleCombatController(combat, action->GetTime(), shot, renderWorld, actor, target, fadeTurner);
	}
	// Hero events share the spell event's layout but have no shot.
	if (auto *spellEvent = dynamic_cast<NWorld::CCombatEventSpell *>(event);
		spellEvent != nullptr && dynamic_cast<NWorld::CCombatEventHero *>(event) == nullptr)
	{
		// Stricter than for an action: the caster must be alive, whereas the actor above need only
		// exist.
		NWorld::ICombatBase *caster = spellEvent->GetCaster();
		if (!IsAlive(caster))
			return nullptr;
		const NDb::SSpell *spell = NDb::Get<NDb::SSpell>(spellEvent->GetSpell());
		if (!ChooseCombatShot(spellEvent->GetPoint(), set, &shot, combat, caster, SHOT_KEY_SPELL, spell))
			return nullptr;
		return new CSimpleCombatController(combat, spellEvent->GetTime(), shot, renderWorld, caster, spellEvent->GetTarget(), fadeTurner);
	}
	return nullptr;
}

// Has to run before the arena screen asks for a controller, since it is what hands the maker over.
void InstallCombatCameraShots() { SetCombatCameraControllerMaker(&MakeControllerMaker); }
} // namespace NUI
