#pragma once
// How a combat event is shown from a cinematic shot: the shot is chosen from
// the arena's set of camera rules (the acting unit's cell, then its creature
// and spell, then the direction of the event, then the set's default) and
// turned into a camera placement. Record positions are y up and angles are
// degrees; placements are z up and radians.
#include <cstdint>

#include "screens/cameras/camera_placement.h"
#include "screens/cameras/camera_records.h"
#include "world/state/combat_interface.h"

namespace NUI
{
// The event keys of the unit rules.
constexpr int32_t SHOT_KEY_MELEE = 0;
constexpr int32_t SHOT_KEY_SHOT = 1;
constexpr int32_t SHOT_KEY_SPELL = 2;
// The camera record that leaves the placement as it is.
constexpr int32_t SHOT_KEEP_PLACEMENT = 31;

// The direction from the unit to the point in radians, within -pi..pi
// (0 when the unit is missing or destroyed).
float CombatShotAngle(NWorld::ICombatBase *unit, const CVec3 &point);

// The three angles of a rotation matrix's upper-left 3x3 read in the order
// Y, X, Z of a static frame with odd parity (the degenerate branch below
// 1e-12 of the cosine term).
CVec3 EulerAnglesYXZ(const SHMatrix &rotation);

// The camera record applied to the placement, for the event's point and the
// acting unit.
void ApplyCombatShot(const NDb::SCamera &camera, const CVec3 &point, NWorld::ICombatBase *unit, SCameraPlacement *placement);

// The first rule of the set that matches, applied to the placement; false
// (placement unchanged) when the set is missing or nothing matches.
bool ChooseCombatShot(const CVec3 &point, const NDb::SCamerasSet *set, SCameraPlacement *placement, NWorld::ICombat *combat,
	NWorld::ICombatBase *unit, int32_t key, const NDb::SSpell *spell);
} // namespace NUI
