#pragma once
// Animation kinds: the actions a figure can play, each looked up by a fixed
// name in the figure's animation set. The world's timelines, the render
// world and the screens pick animations through this one table.
#include <cstdint>

namespace NDb
{
struct SAnimSet;
struct SBasicSkelAnim;
} // namespace NDb

namespace NVisit
{
enum EAnimationKind : int32_t
{
	ANIMATION_IDLE = 0,
	ANIMATION_MOVE = 1,
	ANIMATION_ATTACK = 2,
	ANIMATION_RANGE_ATTACK = 3,
	ANIMATION_CAST = 4,
	ANIMATION_HIT = 5,
	ANIMATION_DEATH = 6,
	ANIMATION_SPEC_ABILITY = 7,
	ANIMATION_SPEC_ABILITY1 = 8,
	ANIMATION_SPEC_ABILITY2 = 9,
	ANIMATION_MOVE_START = 10,
	ANIMATION_MOVE_END = 11,
	ANIMATION_IDLE_AGAIN = 12,
	// A held pose: the figure shows no animation (never looked up).
	ANIMATION_HELD = 13,
};

// The names of the marks an animation carries.
extern const char *const MARK_CUT_START; // "B_cut": where a cut animation starts
extern const char *const MARK_CUT_END;   // "E_cut": where it ends
extern const char *const MARK_ACTION;    // "action": the moment of the blow, the shot, the spell

// The name a kind looks up: "idle00" for 0 and 12, "move", "attack", ...;
// the empty name for any kind outside 0..12.
const char *GetAnimationKindName(int32_t kind);
// The animation record of the first entry of the set whose name is the
// kind's name; null without a set, a matching entry or its record.
NDb::SBasicSkelAnim *FindAnimationRecord(const NDb::SAnimSet *animSet, int32_t kind);
// The record number of that animation, or -1.
int32_t FindAnimationByKind(const NDb::SAnimSet *animSet, int32_t kind);
} // namespace NVisit
