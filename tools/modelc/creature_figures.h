#pragma once
// The figures of the demo creatures, each a body plan on the bones of the
// standing figure ("Bm_J_1" the root ... "Bm_J_7", the shot's origin
// "Effect1" and a "camera"), so that the combat, the fort and the hire
// screen find the bones they look for in every creature:
// - "humanoid", "sprite" (small, big-headed) and "golem" (tall, bulky):
//   standing figures whose head and arms are the trim;
// - "beast": four legs, a long body, a head in front and a tail;
// - "wyrm" and "leviathan" (the same, larger): a flier hovering on two
//   wings with a long tail;
// - "engine": a war machine, a cart on four wheels with a throwing arm.
// Each has the motions idle00, move, attack, rangeattack, cast, hit and death.
#include <string>
#include <vector>

#include "tools/modelc/figure_keys.h"

namespace NModelc
{
// The bones of a creature kind; null for a kind that is none.
const std::vector<SFigureBone> *FindCreatureBones(const std::string &kind);
// The tracks and marks of a creature's motion; false for an unknown kind or motion.
bool MakeCreatureMotion(const std::string &kind, const std::string &motion, float duration, NAnimation::STrackGroup *group);
} // namespace NModelc
