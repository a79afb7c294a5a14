/*
 * Turns an event into a camera placement in two stages. ChooseCombatShot walks the set's rule
 * lists in a fixed order, and the first fitting rule hands its camera to ApplyCombatShot, which
 * overwrites the caller's placement in place. CombatShotAngle serves both stages: in degrees it
 * selects an angle rule, in radians it turns an anchored shot. No state is kept between calls, and
 * the placement is not touched before a rule has matched.
 */
#include "screens/combat/shots/combat_shot_choice.h"

#include <cmath>
#include <numbers>

#include "misc/matrix.h"

namespace NUI
{
namespace
{
constexpr float DEGREES_PER_RADIAN = 57.2957764f;
constexpr float RADIANS_PER_DEGREE = std::numbers::pi_v<float> / 180.0f;
constexpr double DEGENERATE_COSINE = 1e-12;

bool IsLive(NWorld::ICombatBase *unit) { return IsValid(unit); }

// Record coordinates are y up: (x, y, z) becomes (x, -z, y).
CVec3 ToZUp(const CVec3 &v) { return CVec3(v.x, -v.z, v.y); }

CVec3 RotateAboutZ(const CVec3 &v, float angle)
{
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	return CVec3(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

// The area holds the lower corner in x, y and the upper corner in z, w, both inclusive: (0, 0, 3,
// 4) takes cell (3, 4) but not (4, 4).
bool InArea(const NDb::SCameraAreaRule &rule, const NWorld::TCombatCell &cell)
{
	const float x = static_cast<float>(cell.x);
	const float y = static_cast<float>(cell.y);
	return rule.area.x <= x && x <= rule.area.z && rule.area.y <= y && y <= rule.area.w;
}

// An empty creature or spell field matches anything. The creature is compared by record number,
// the spell by pointer, so the caller must pass the same loaded record the rule refers to.
bool MatchesUnit(const NDb::SCameraUnitRule &rule, NWorld::ICombatBase *unit, int32_t key, const NDb::SSpell *spell)
{
	if (rule.eventKey != key)
		return false;
	if (rule.creature && (!IsLive(unit) || rule.creature->GetRecordNumber() != unit->GetTypeID()))
		return false;
	if (rule.spell && rule.spell.GetPtr() != spell)
		return false;
	return true;
}
} // namespace

float CombatShotAngle(NWorld::ICombatBase *unit, const CVec3 &point)
{
	CVec3 d;
	if (IsLive(unit))
		if (const CVec3 *position = unit->GetPosition())
			d = point - *position;
	const float angle = std::atan2(d.y, d.x);
	constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
	// A half turn changes sign here: straight along -X atan2 gives pi, the quotient 0.5 rounds to
	// 1, and the result is -pi.
	return angle - TWO_PI * std::round(angle / TWO_PI);
}

// The result holds the turn about Y in x, about X in y and about Z in z, which ApplyCombatShot
// stores as yaw, pitch and roll. For -20 degrees about X, m(k, i) is sin(-20), so second is +20
// and the final negation restores -20.
CVec3 EulerAnglesYXZ(const SHMatrix &rotation)
{
	// First axis Y (i), then X (j), then Z (k); odd parity, no repetition,
	// static frame.
	constexpr int i = 1;
	constexpr int j = 0;
	constexpr int k = 2;
	auto m = [&rotation](int row, int column) { return static_cast<double>(rotation.m[row][column]); };
	const double cy = std::sqrt(m(i, i) * m(i, i) + m(j, i) * m(j, i));
	double first = 0;
	double second = 0;
	double third = 0;
	if (cy > DEGENERATE_COSINE)
	{
		first = std::atan2(m(k, j), m(k, k));
		second = std::atan2(-m(k, i), cy);
		third = std::atan2(m(j, i), m(i, i));
	}
	else
	{
		// With the cosine gone the first and third axes coincide and only their combined turn is
		// known, so first takes all of it and third stays 0.
		first = std::atan2(-m(j, k), m(j, j));
		second = std::atan2(-m(k, i), cy);
		third = 0;
	}
	// Odd parity turns every angle round.
	return CVec3(static_cast<float>(-first), static_cast<float>(-second), static_cast<float>(-third));
}

void ApplyCombatShot(const NDb::SCamera &camera, const CVec3 &point, NWorld::ICombatBase *unit, SCameraPlacement *placement)
{
	// ChooseCombatShot still returns true for this record, so a shot runs with the view it was
	// given.
	if (camera.GetRecordNumber() == SHOT_KEEP_PLACEMENT)
		return;
	placement->target = ToZUp(camera.position);
	placement->distance = 0;
	placement->fov = camera.fov;

	// The product must stay X, Y, Z. The placement's angles belong to another order, so the
	// degrees can't be copied over and go through a matrix instead.
	CQuat xy;
	xy.Multiply(CQuat(camera.rotation.x * RADIANS_PER_DEGREE, CVec3(1, 0, 0)), CQuat(camera.rotation.y * RADIANS_PER_DEGREE, CVec3(0, 1, 0)));
	CQuat q;
	q.Multiply(xy, CQuat(camera.rotation.z * RADIANS_PER_DEGREE, CVec3(0, 0, 1)));
	SHMatrix rotation = SHMatrix::Identity();
	QuatToMatrix(q, &rotation);
	const CVec3 angles = EulerAnglesYXZ(rotation);
	placement->yaw = angles.x;
	placement->pitch = angles.y;
	placement->roll = angles.z;

	if (camera.anchor != NDb::CAMERA_ANCHOR_ABSOLUTE)
	{
		// An event along -Y (-pi / 2) leaves the record unturned; one along +Y turns it by pi,
		// taking (1, -3, 2) to (-1, 3, 2). This must come before the anchor's position is added,
		// or the shot would swing about the arena's origin.
		const float turn = CombatShotAngle(unit, point) + std::numbers::pi_v<float> / 2;
		placement->target = RotateAboutZ(placement->target, turn);
		placement->yaw += turn;
	}
	if (camera.anchor == NDb::CAMERA_ANCHOR_UNIT && IsLive(unit))
	{
		if (const CVec3 *position = unit->GetPosition())
			placement->target = placement->target + *position;
	}
	else if (camera.anchor == NDb::CAMERA_ANCHOR_EVENT_POINT)
		placement->target = placement->target + point;
}

bool ChooseCombatShot(const CVec3 &point, const NDb::SCamerasSet *set, SCameraPlacement *placement, NWorld::ICombat *combat,
	NWorld::ICombatBase *unit, int32_t key, const NDb::SSpell *spell)
{
	if (set == nullptr)
		return false;
	auto apply = [&](const NDb::SCamera *camera) {
		ApplyCombatShot(*camera, point, unit, placement);
		return true;
	};
	// Without a battle or a live unit there is no cell, so the area rules are skipped and the
	// later lists still get their turn.
	if (IsValid(combat) && IsLive(unit))
		if (const CVec3 *position = unit->GetPosition())
		{
			const NWorld::TCombatCell cell = combat->PositionToCell(*position);
			for (const NDb::SCameraAreaRule &rule : set->areaRules)
				if (rule.camera && InArea(rule, cell))
					return apply(rule.camera);
		}
	for (const NDb::SCameraUnitRule &rule : set->unitRules)
		if (rule.camera && MatchesUnit(rule, unit, key, spell))
			return apply(rule.camera);
	// The degrees lie within -180..180 and both ends of a range are exclusive, so a sector across
	// -X needs two rules.
	const float degrees = CombatShotAngle(unit, point) * DEGREES_PER_RADIAN;
	for (const NDb::SCameraAngleRule &rule : set->angleRules)
		if (rule.camera && rule.range.x < degrees && degrees < rule.range.y)
			return apply(rule.camera);
	if (set->defaultCamera)
		return apply(set->defaultCamera);
	return false;
}
} // namespace NUI
