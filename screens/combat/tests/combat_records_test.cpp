// The arena screen's plain records and geometry: the cursor action's
// defaults, copies and references; the overlay state's release; where the
// active-time bar puts an icon and which part of it reacts to the cursor;
// the bar's position between two keyframes.
#include <gtest/gtest.h>

#include "screens/combat/arena_overlay.h"
#include "screens/combat/combat_arena_screen.h"
#include "screens/combat/combat_cursor_action.h"
#include "world/combat/combat_mode_commands.h"

namespace
{
// A counted object that tells whether it is still there.
struct SCounted : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(SCounted);

public:
	// Without a counter the object counts nothing, neither here nor in the destructor.
	explicit SCounted(int *alive = nullptr) : pAlive(alive)
	{
		if (pAlive)
			++*pAlive;
	}
	~SCounted() override
	{
		// The counter must outlive the object, which is why the test below declares it outside the
		// block holding the state.
		if (pAlive)
			--*pAlive;
	}
	int *pAlive = nullptr;
};

TEST(CombatCursorActionTest, ADefaultActionHasNothingAndAssigningItClearsAFilledOne)
{
	const NUI::SCombatCursorAction empty;
	EXPECT_EQ(empty.kind, 0);
	EXPECT_EQ(empty.unit, nullptr);
	EXPECT_EQ(empty.target, nullptr);
	// An unset cell is (-100, -100) and not (0, 0), so code that tests for "no cell" must not
	// compare with zero.
	EXPECT_EQ(empty.cell.x, -100);
	EXPECT_EQ(empty.cell.y, -100);
	EXPECT_EQ(empty.spell.GetPtr(), nullptr);
	EXPECT_TRUE(empty.hint.empty());
	EXPECT_EQ(empty.command.GetPtr(), nullptr);

	CObj<NDb::SSpell> spell = new NDb::SSpell();
	CObj<NWorld::CWorldCmd> command = new NWorld::CSetCombatTime();
	NUI::SCombatCursorAction filled;
	filled.kind = 7;
	filled.cell = CTPoint<int32_t>(3, 4);
	filled.spell = spell.GetPtr();
	filled.hint = u"reason";
	filled.command = command.GetPtr();
	// The test's own CObj handles keep both objects alive but do not show in the plain count, so
	// the 1 is the action's reference alone.
	EXPECT_EQ(spell->GetPlainCount(), 1);
	EXPECT_EQ(command->GetPlainCount(), 1);
	filled = empty;
	EXPECT_EQ(filled.kind, 0);
	EXPECT_EQ(filled.cell.x, -100);
	EXPECT_TRUE(filled.hint.empty());
	EXPECT_EQ(filled.spell.GetPtr(), nullptr);
	// Null pointers in the action would not be enough: the counts must fall back to 0, or the
	// assignment has leaked its old references.
	EXPECT_EQ(spell->GetPlainCount(), 0) << "the old spell let go";
	EXPECT_EQ(command->GetPlainCount(), 0);
}

TEST(CombatCursorActionTest, AnActionAssignedToItselfKeepsEveryFieldAndCount)
{
	CObj<NDb::SSpell> spell = new NDb::SSpell();
	CObj<NWorld::CWorldCmd> command = new NWorld::CSetCombatTime();
	NUI::SCombatCursorAction action;
	action.kind = 8;
	action.cell = CTPoint<int32_t>(1, 2);
	action.spell = spell.GetPtr();
	action.command = command.GetPtr();
	action.hint = u"text";
	NUI::SCombatCursorAction &same = action;
	// Source and target are one object here, so an assignment that cleared the target before
	// reading the source would lose the values. The counts must also stay at 1, neither dropped
	// nor taken twice.
	action = same;
	EXPECT_EQ(action.kind, 8);
	EXPECT_EQ(action.cell.y, 2);
	EXPECT_EQ(action.spell.GetPtr(), spell.GetPtr());
	EXPECT_EQ(action.hint, nstl::wstring(u"text"));
	EXPECT_EQ(spell->GetPlainCount(), 1);
	EXPECT_EQ(command->GetPlainCount(), 1);
}

TEST(ArenaOverlayStateTest, AStateNeverSizedReleasesNothingAndAFilledOneReleasesAll)
{
	{
		// Nothing is sized or filled, so both arrays have no data at all, and the state's
		// destructor has to cope with that at the end of the block.
		NUI::SArenaOverlayState state;
		EXPECT_EQ(state.marks.GetData(), nullptr);
		EXPECT_EQ(state.cellObjects.GetData(), nullptr);
	}
	int alive = 0;
	{
		NUI::SArenaOverlayState state;
		state.spheres.push_back(new SCounted(&alive));
		state.marker = new SCounted(&alive);
		state.quad = new SCounted(&alive);
		state.cellObjects.SetSizes(2, 2);
		// Every cell is set to null before one of the four gets an object, so the release meets
		// empty and filled cells alike.
		state.cellObjects.FillEvery(nullptr);
		state.cellObjects.Get(1, 1) = new SCounted(&alive);
		// One sphere, the marker, the quad and one cell object; leaving the block must bring the
		// count to 0 with no explicit release.
		EXPECT_EQ(alive, 4);
	}
	EXPECT_EQ(alive, 0);
}

TEST(CombatBarTest, IconsRunFromTheRightEdgeToTheLeftOnTheirSideRow)
{
	struct SCase
	{
		float position;
		bool side;
		CTRect<int32_t> rect;
	};
	// A 56 x 36 icon: position 0 ends at 984.5, position 1 starts at 39.5.
	for (const SCase test : {SCase{0.0f, true, CTRect<int32_t>(928, 40, 984, 76)}, SCase{1.0f, true, CTRect<int32_t>(39, 40, 95, 76)},
			 SCase{0.5f, false, CTRect<int32_t>(484, 0, 540, 36)}})
	{
		// The left edge runs from 928.5 at position 0 down to 39.5 at position 1, a way of 889.
		// Position 0.5 gives 928.5 - 444.5 = 484. Fractions are cut off, 928.5 to 928, and the
		// right edge is the cut left plus 56. The side picks the row: top 40 for true, 0 for
		// false.
		const CTRect<int32_t> rect = NUI::BarIconRect(test.position, 56, 36, test.side);
		EXPECT_EQ(rect.left, test.rect.left) << test.position;
		EXPECT_EQ(rect.top, test.rect.top) << test.position;
		EXPECT_EQ(rect.right, test.rect.right) << test.position;
		EXPECT_EQ(rect.bottom, test.rect.bottom) << test.position;
	}
}

TEST(CombatBarTest, OnlyTheInnerPartOfAnIconReactsEdgesIncluded)
{
	// The reacting part lies 16 in from the left and right and 10 in from the top and bottom: x
	// from 116 to 140, y from 50 to 66. The first two points are its corners and count as inside;
	// 115.9 is outside, so the point must not be rounded first.
	const CTRect<int32_t> icon(100, 40, 156, 76);
	struct SCase
	{
		CVec2 point;
		bool inside;
	};
	for (const SCase test : {SCase{CVec2(116, 50), true}, SCase{CVec2(140, 66), true}, SCase{CVec2(115.9f, 50), false},
			 SCase{CVec2(141, 60), false}, SCase{CVec2(128, 49), false}, SCase{CVec2(128, 67), false}})
		EXPECT_EQ(NUI::IsInsideIconHotArea(icon, test.point), test.inside) << test.point.x << "," << test.point.y;
}

TEST(CombatBarTest, TheBarMovesLinearlyBetweenItsKeyframes)
{
	NUI::SAtbRecord record;
	record.startValue = 0.2f;
	record.endValue = 1.0f;
	record.startTime = 1000;
	record.endTime = 2000;
	struct SCase
	{
		uint32_t time;
		float position;
	};
	// Halfway, at 1500, the position is 0.2 + 0.5 * 0.8 = 0.6. Times before the start or after the
	// end hold the nearer keyframe's value instead of running on past it.
	for (const SCase test : {SCase{0, 0.2f}, SCase{1000, 0.2f}, SCase{1500, 0.6f}, SCase{2000, 1.0f}, SCase{9000, 1.0f}})
		EXPECT_FLOAT_EQ(record.PositionAt(test.time), test.position) << test.time;
	// Readiness takes no time: with the other fields unchanged, an end value of 1.0 is ready and
	// 0.999 is not, so nearly full does not count.
	EXPECT_TRUE(record.IsReady());
	record.endValue = 0.999f;
	EXPECT_FALSE(record.IsReady());
}

} // namespace
