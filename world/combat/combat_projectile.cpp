/*
 * Sends a model or an effect flying through the air from one point to another. Both public
 * launchers pass through Launch, which builds a curved path of 21 points, lets the projectile's
 * figure travel it and attaches the projectile to the owner's render object for the time of the
 * flight. The answer is the arrival time, or the start time if nothing was launched.
 */
#include "world/combat/combat_projectile.h"

#include <cmath>

#include "fileio/resource_db.h"
#include "world/records/db_external_records.h"
#include "world/state/combat_interface.h"
#include "world/view/animated_creature.h"
#include "world/view/render_object.h"

namespace NWorld
{
namespace
{
constexpr int32_t ARC_STEPS = 20;
constexpr float HALF_PI = 1.5707964f;
} // namespace

// The caller provides room for 21 points; the first is the source and the last the target. The
// added height is 0 at both ends and greatest in the middle: over a distance of 20 with a factor
// of 0.1 it is 2 at the midpoint and 1.5 a quarter of the way along.
void BuildProjectileArc(const CVec3 &source, const CVec3 &target, float heightFactor, CVec3 *points21)
{
	const float dx = target.x - source.x;
	const float dy = target.y - source.y;
	const float dz = target.z - source.z;
	const float height = std::sqrt(dx * dx + dy * dy + dz * dz) * heightFactor;
	for (int32_t k = 0; k <= ARC_STEPS; ++k)
	{
		const float r = float(k) / float(ARC_STEPS);
		const float bend = 2.0f * r - 1.0f;
		points21[k] = CVec3((1 - r) * source.x + r * target.x, (1 - r) * source.y + r * target.y,
			(1 - r) * source.z + r * target.z + height * (1 - bend * bend));
	}
}

namespace
{
uint32_t Launch(ICombat *combat, CRenderObject *owner, NDb::SModel *model, NDb::SEffect *effect, uint32_t start, const CVec3 &source,
	const CVec3 &target, float heightFactor, float speed)
{
	if (!IsValid(combat) || !IsValid(owner) || combat->IsNoVisuals() || combat->GetVersionTracker() == nullptr)
		return start;
	CObj<CRenderObject> projectile = new CRenderObject(combat->GetVersionTracker(), model, effect, nullptr);
	CAnimatedCreature *figure = projectile->GetFigure();
	if (figure == nullptr)
		return start;
	CVec3 arc[ARC_STEPS + 1];
	BuildProjectileArc(source, target, heightFactor, arc);
	nstl::vector<CVec3> path;
	for (const CVec3 &point : arc)
		path.push_back(point);
	// The direction of flight over the ground plus a quarter turn; the difference in height plays
	// no part.
	const float facing = std::atan2(target.y - source.y, target.x - source.x) + HALF_PI;
	// The figure answers how long the flight takes, so the start is added to get a battle time.
	const uint32_t arrival = start + figure->MoveAlongPath(CAnimatedCreature::MODE_WALK, start, path, target, facing, speed);
	owner->AddAttachment(start, arrival, projectile);
	return arrival;
}
} // namespace

uint32_t LaunchProjectile(ICombat *combat, CRenderObject *owner, NDb::SModel *model, uint32_t start, const CVec3 &source,
	const CVec3 &target, float heightFactor, float speed)
{
	return Launch(combat, owner, model, nullptr, start, source, target, heightFactor, speed);
}

uint32_t LaunchEffectProjectile(ICombat *combat, CRenderObject *owner, NDb::SEffect *effect, uint32_t start, const CVec3 &source,
	const CVec3 &target, float heightFactor, float speed)
{
	return Launch(combat, owner, nullptr, effect, start, source, target, heightFactor, speed);
}

} // namespace NWorld
