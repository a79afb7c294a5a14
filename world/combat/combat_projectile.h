#pragma once
// A projectile of a combat unit: a render object that flies along an arc from
// one point to another. Shots of creature stacks, war machines and towers
// use it; the arc and the timing are the same for all of them.
#include <cstdint>

#include "misc/vectors.h"

namespace NDb
{
struct SModel;
struct SEffect;
}

namespace NWorld
{
class ICombat;
class CRenderObject;

// The points of the arc: 21 points (20 equal steps) from source to target in
// x and y, raised in z by height x (1 - (2r - 1)^2) where height is the
// straight distance times heightFactor.
void BuildProjectileArc(const CVec3 &source, const CVec3 &target, float heightFactor, CVec3 *points21);

// Flies a new projectile of the model from source to target starting at
// start, at speed units a millisecond, attached to the owner's render object
// for the flight. Answers the arrival time; the start time when nothing flies
// (no owner object, no tracker, or a battle without visuals). The caller
// raises its busy time to the answer.
uint32_t LaunchProjectile(ICombat *combat, CRenderObject *owner, NDb::SModel *model, uint32_t start, const CVec3 &source,
	const CVec3 &target, float heightFactor, float speed);
// The same with a projectile that is an effect rather than a model.
uint32_t LaunchEffectProjectile(ICombat *combat, CRenderObject *owner, NDb::SEffect *effect, uint32_t start, const CVec3 &source,
	const CVec3 &target, float heightFactor, float speed);
} // namespace NWorld
