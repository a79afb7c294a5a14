#pragma once
// What a left click at the cursor would do on the arena: the screen fills
// one when it updates its interface (the cursor image and the hint) and
// again when the button is released over the arena (the command to post).
// Kinds, with the cursor shape the screen shows for each:
//   0 nothing to do (1), 1 no own unit is ready (10), 2 move to the cell (4),
//   3 move and attack in melee (2), 4 shoot, or a siege machine's shot at a
//   town building (6), 5 shoot beyond the range (7), 6 a chosen spell or
//   ability cannot be used there (8), 7 cast a spell (3), 8 use a special
//   ability (9), 9 the hero's own blow (2).
// The unit and the target are not counted: the record lives on the stack of
// one evaluation. The spell and the command are plain references; a copy
// takes the new ones before it lets the old ones go, so a record assigned
// to itself stays as it was.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/object_base.h"
#include "misc/vectors.h"
#include "world/records/db_spell.h"
#include "world/state/combat_interface.h"
#include "world/state/world_cmd.h"

namespace NUI
{
struct SCombatCursorAction
{
	static constexpr int32_t NO_CELL = -100;

	int32_t kind = 0;
	NWorld::ICombatBase *unit = nullptr;
	NWorld::ICombatBase *target = nullptr;
	CTPoint<int32_t> cell = CTPoint<int32_t>(NO_CELL, NO_CELL);
	CPtr<NDb::SSpell> spell;
	nstl::wstring hint;
	CPtr<NWorld::CWorldCmd> command;

	// Back to the values of a new record.
	void Reset() { *this = SCombatCursorAction(); }
};

// The cursor shape the screen shows for a kind (1 for an unknown one).
int32_t GetCursorShapeOfAction(int32_t kind);
} // namespace NUI
