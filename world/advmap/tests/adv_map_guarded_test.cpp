// Guarded buildings: the treasury's guards and their defeat, its reward
// taken once, the morale it costs every later visitor until that hero's next
// battle, its status, and the fight offer that names it.
#include <gtest/gtest.h>

#include "world/game/tests/adv_map_building_test_support.h"

namespace
{
using namespace NBuildingTest;
using namespace NBuildingKind;

// Places guarded buildings through the shared game fixture and follows the treasury from guarded
// to beaten to looted. OnGuardsDefeated empties the guard list, the first visit after it pays the
// gold and marks the building as looted, and later visits cost the hero morale. Looting is
// remembered by the building, the morale loss by the hero, so a second player's hero can lose
// morale without ever having been paid. TakeTags is read after a visit to see what was shown for
// it.
class AdvMapGuardedTest : public CMapObjectGameTest
{
protected:
	CAdvMapBuildingGuarded *Treasury() { return game->PlaceBuilding<CAdvMapBuildingGuarded>(GUARDED_TREASURY, TCell(4, 10)); }
	// The status starts as "untouched", so a building that sets none can be told from one that
	// does. Name and description are checked on every call as well.
	std::u16string Status(CAdvMapBuildingGuarded *building)
	{
		nstl::wstring name, description, status = u"untouched";
		building->GetNameAndDescription(name, description, status, game->redHero, game->red);
		EXPECT_EQ(Str(name), u"text 0");
		EXPECT_EQ(Str(description), u"text 1");
		return Str(status);
	}
};

TEST_F(AdvMapGuardedTest, TheTreasuryIsGuardedByTenOfCreatureOneUntilTheyAreBeaten)
{
	CAdvMapBuildingGuarded *treasury = Treasury();
	ASSERT_EQ(treasury->GetGuards().size(), 1u);
	const CObj<CCreature> guard = treasury->GetGuards()[0];
	EXPECT_EQ(guard->GetInfo().pCreature->GetRecordNumber(), 1);
	EXPECT_EQ(guard->GetInfo().nCount, 10);

	// A destroyed stack is not taken off the list; only the defeat empties it.
	treasury->RemoveGuard(guard);
	EXPECT_EQ(treasury->GetGuards().size(), 1u);
	// Closes the version that holds the placement, so IsChanged below can be true only because of
	// the defeat.
	game->tracker->CommitVersion();
	treasury->OnGuardsDefeated(game->world);
	EXPECT_TRUE(treasury->GetGuards().empty());
	EXPECT_TRUE(game->tracker->IsChanged(treasury->GetObjectID()));

	// Other kinds of guarded building stand unguarded.
	EXPECT_TRUE(game->PlaceBuilding<CAdvMapBuildingGuarded>(MESSAGE_12, TCell(4, 12))->GetGuards().empty());
}

TEST_F(AdvMapGuardedTest, TheRewardIsTakenOnceAndLaterVisitorsLoseMoraleUntilTheirBattle)
{
	CAdvMapBuildingGuarded *treasury = Treasury();
	treasury->OnGuardsDefeated(game->world);
	EXPECT_EQ(Status(treasury), u"usable");

	// Both players' gold is compared with a value read just before the visit, so the starting
	// amounts do not matter.
	const int32_t redGold = game->red->GetResources().nGold;
	treasury->Visit(game->world, game->redHero);
	EXPECT_EQ(game->red->GetResources().nGold, redGold + 1000);
	EXPECT_EQ(game->TakeTags(), std::vector<std::u16string>{Green(u"+1000")});
	EXPECT_TRUE(treasury->IsLooted());
	EXPECT_EQ(Status(treasury), u"used");

	CHero *blue = game->blueHero->GetHero();
	const int32_t blueGold = game->blue->GetResources().nGold;
	const int32_t morale = blue->GetMorale();
	// Blue comes second: no gold, and morale drops by 1.
	treasury->Visit(game->world, game->blueHero);
	EXPECT_EQ(game->blue->GetResources().nGold, blueGold);
	EXPECT_EQ(blue->GetMorale(), morale - 1);
	EXPECT_EQ(game->TakeTags(), std::vector<std::u16string>{Red(u"-1")});

	// The same hero again before a battle: the loss does not add up, and a yellow text is shown in
	// place of the red -1.
	treasury->Visit(game->world, game->blueHero);
	EXPECT_EQ(blue->GetMorale(), morale - 1);
	EXPECT_EQ(game->TakeTags(), std::vector<std::u16string>{Yellow(u"text 3")});

	// Called directly in place of a battle. It gives the morale back and forgets the visit, so the
	// next visit costs 1 again.
	blue->ClearVisitBonuses();
	EXPECT_EQ(blue->GetMorale(), morale);
	treasury->Visit(game->world, game->blueHero);
	EXPECT_EQ(blue->GetMorale(), morale - 1);
	EXPECT_EQ(game->blue->GetResources().nGold, blueGold);
}

TEST_F(AdvMapGuardedTest, OtherKindsHaveTheDefaultVisitAndNoStatus)
{
	CAdvMapBuildingGuarded *building = game->PlaceBuilding<CAdvMapBuildingGuarded>(MESSAGE_12, TCell(4, 10));
	EXPECT_EQ(Status(building), u"untouched");
	// The default visit logs an interactive dialog entry that points to the building and leaves it
	// unlooted.
	building->Visit(game->world, game->redHero);
	CObj<CInteractiveDialogLogEntry> entry = game->TakeOnlyEntry<CInteractiveDialogLogEntry>();
	ASSERT_TRUE(IsValid(entry));
	EXPECT_EQ(entry->GetObject(), static_cast<CObjectBase *>(building));
	EXPECT_FALSE(building->IsLooted());
}

TEST_F(AdvMapGuardedTest, TheFightOfferNamesTheGuardedBuilding)
{
	CAdvMapBuildingGuarded *treasury = Treasury();
	// The entry is built from the guarded interface, yet GetObject must return the same object as
	// the building's own pointer.
	IAdvMapGuarded *guarded = treasury;
	const CObj<CFightGuardsDialogLogEntry> offer =
		new CFightGuardsDialogLogEntry(game->tracker, game->red, game->redHero, guarded);
	game->world->GetWorldLog()->Add(offer);
	CObj<CFightGuardsDialogLogEntry> entry = game->TakeOnlyEntry<CFightGuardsDialogLogEntry>();
	ASSERT_TRUE(IsValid(entry));
	EXPECT_EQ(entry->GetGuarded(), guarded);
	EXPECT_EQ(entry->GetObject(), static_cast<CObjectBase *>(treasury));
	EXPECT_EQ(entry->GetGuarded()->GetGuards().size(), 1u);
}
} // namespace
