// Shrines (their spell, learning it, the dialog when it cannot be learnt,
// the description once visited), shipyards (the ship's cell, land or a ship
// in the way, the price at 999 and 1000 gold, the marker of a marked
// shipyard), and the dialogs of tents, prisons and seer huts.
#include <gtest/gtest.h>

#include "world/game/tests/adv_map_building_test_support.h"
#include "world/view/tests/render_test_support.h"

namespace
{
using namespace NBuildingTest;

// Fixture that places shrines and shipyards with freshly filled records and reads back what they
// show a player. Red and blue each have a hero, so a test can separate what depends on the hero
// from what depends on the player.
class AdvMapShrineShipyardTest : public CMapObjectGameTest
{
protected:

	// A shrine type of the level and a placed shrine naming the spell (0: none).
	CAdvMapShrine *PlaceShrine(int32_t level, int32_t spell, const TCell &cell = TCell(4, 10))
	{
		// One type record per level and, below, one placed record per spell. Asking for a number
		// again gives the same record, so repeated calls reuse the records but still create a new
		// shrine.
		NDb::SAdvMapShrineShared *shared = NHeroTest::MakeRecord<NDb::SAdvMapShrineShared>(10 + level);
		shared->level = level;
		FillType(shared);
		NDb::SAdvMapShrine *placed = NHeroTest::MakeRecord<NDb::SAdvMapShrine>(20 + spell);
		placed->shared = shared;
		// A null spell leaves the choice to the shrine, which then draws one by its level.
		placed->spell = spell != 0 ? NHeroTest::MakeRecord<NDb::SSpell>(spell) : nullptr;
		return Place(game->world, 0, new CAdvMapShrine(game->world, placed, nullptr, game->At(cell)));
	}
	CAdvMapShipyard *PlaceShipyard(const TCell &cell, const CTPoint<int32_t> &offset)
	{
		NDb::SAdvMapShipyardShared *shared = NHeroTest::MakeRecord<NDb::SAdvMapShipyardShared>(1);
		FillType(shared);
		// The number is derived from the cell so that two shipyards do not share a record, where
		// the second offset would overwrite the first: (14, 3) gives 1404 and (5, 5) gives 506.
		NDb::SAdvMapShipyard *placed = NHeroTest::MakeRecord<NDb::SAdvMapShipyard>(1 + cell.x * 100 + cell.y);
		placed->shared = shared;
		placed->shipOffset = offset;
		return Place(game->world, 0, new CAdvMapShipyard(game->world, placed, nullptr, game->At(cell)));
	}
	void Texts(CAdvMapInteractive *object, IPlayer *player, IAdvMapHero *hero, std::u16string *description,
		std::u16string *status)
	{
		// The status starts with a marker text, so a test can tell a status that was not written
		// from one that was set.
		nstl::wstring name, text, state = u"untouched";
		// The object takes the hero before the player, the reverse of this helper's own order.
		object->GetNameAndDescription(name, text, state, hero, player);
		*description = Str(text);
		*status = Str(state);
	}
	// Wood is the first and gold the last of the seven resources in the constructor.
	void SetStock(int32_t wood, int32_t gold) { game->red->SetResources(SResources(wood, 0, 0, 0, 0, 0, gold)); }
};

TEST_F(AdvMapShrineShipyardTest, TheSpellIsThePlacedOneOrDrawnOnceByTheShrineLevel)
{
	EXPECT_EQ(PlaceShrine(1, NEW_SPELL)->GetSpell(), NHeroTest::MakeRecord<NDb::SSpell>(NEW_SPELL));
	// The level 1 spells in the order the draw indexes them; changing the order would break the
	// prediction below.
	const int32_t levelOne[] = {5, 9, 8, 7};
	for (int i = 0; i < 8; ++i)
	{
		// Works on a copy of the seed, so looking ahead does not use up the number that the shrine
		// is about to draw.
		uint32_t seed = game->tracker->GetRandomSeed();
		const uint32_t u = PeekRandom(&seed);
		// Maps the draw to 0..3. A number of 2147483648 gives 0.5 * 4 = 2 and so spell 8. The
		// largest number gives exactly 4, which the min brings back to 3.
		const int index = std::min(int(float(double(u) / 4294967295.0) * 4.0f), 3);
		EXPECT_EQ(PlaceShrine(1, 0)->GetSpell()->GetRecordNumber(), levelOne[index]);
	}
	// One spell is expected for level 3 whatever the draw, so no prediction is needed.
	EXPECT_EQ(PlaceShrine(3, 0)->GetSpell()->GetRecordNumber(), 11);
	// Kept in a variable because each placed shrine draws anew; two calls in the check could give
	// two different spells.
	const int32_t levelTwo = PlaceShrine(2, 0)->GetSpell()->GetRecordNumber();
	EXPECT_TRUE(levelTwo == 4 || levelTwo == 10);
	// Level 0 has no spell to draw, and the shrine is left with null.
	EXPECT_EQ(PlaceShrine(0, 0)->GetSpell(), nullptr);
}

TEST_F(AdvMapShrineShipyardTest, AHeroLearnsTheSpellAndThePlayerThenSeesItNamed)
{
	CAdvMapShrine *shrine = PlaceShrine(1, NEW_SPELL);
	std::u16string description, status;
	Texts(shrine, game->red, game->redHero, &description, &status);
	// Before the visit the description does not give the spell away, and no status is written.
	EXPECT_EQ(description, u"text 1");
	EXPECT_EQ(status, u"untouched");

	shrine->Visit(game->world, game->redHero);
	EXPECT_TRUE(SpellListContains(game->redHero->GetHero(), shrine->GetSpell()));
	std::vector<CObj<CObjectBase>> log = game->TakeLog();
	// Learning posts one message, and the size is asserted before its first element is read.
	ASSERT_EQ(log.size(), 1u);
	const CMessage *tag = dynamic_cast<const CMessage *>(log[0].GetPtr());
	ASSERT_NE(tag, nullptr);
	EXPECT_EQ(Str(tag->GetText()), Green(u"text 2"));
	ASSERT_NE(tag->GetIcon(), nullptr);
	EXPECT_EQ(tag->GetIcon()->GetRecordNumber(), NEW_SPELL_ICON);
	EXPECT_EQ(tag->GetFlag(), 0);

	Texts(shrine, game->red, game->redHero, &description, &status);
	EXPECT_EQ(description, u"text 1Blaze");
	EXPECT_EQ(status, u"known");
	// Red has seen the shrine, but the blue hero does not know the spell: the status follows the
	// hero, the naming of the spell follows the player.
	Texts(shrine, game->red, game->blueHero, &description, &status);
	EXPECT_EQ(status, u"unknown");
	// Blue has not visited, so his description is still without the name.
	Texts(shrine, game->blue, game->blueHero, &description, &status);
	EXPECT_EQ(description, u"text 1");

	// A second visit by the same hero teaches nothing and answers with another text in yellow.
	shrine->Visit(game->world, game->redHero);
	EXPECT_EQ(game->TakeTags(), std::vector<std::u16string>{Yellow(u"text 3")});
}

TEST_F(AdvMapShrineShipyardTest, ASpellTheHeroCannotLearnIsNamedInADialog)
{
	// The level 3 shrine holds Storm, a spell that the blue hero is unable to learn.
	CAdvMapShrine *shrine = PlaceShrine(3, 0);
	shrine->Visit(game->world, game->blueHero);
	EXPECT_FALSE(SpellListContains(game->blueHero->GetHero(), shrine->GetSpell()));
	CObj<CHeroVisitDialogLogEntry> entry = game->TakeOnlyEntry<CHeroVisitDialogLogEntry>();
	ASSERT_TRUE(IsValid(entry));
	EXPECT_EQ(Str(entry->GetTitle()), u"text 4Storm");
	// The spell is named in the title, and the text stays empty.
	EXPECT_TRUE(entry->GetText().empty());
	EXPECT_EQ(entry->GetPlayer(), game->blue.GetPtr());
	EXPECT_EQ(entry->GetSound(), NHeroTest::MakeRecord<NDb::SSound>(VISIT_SOUND));

	std::u16string description, status;
	// The failed visit still counts as a visit: blue now sees the name, while the status says that
	// his hero does not know the spell.
	Texts(shrine, game->blue, game->blueHero, &description, &status);
	EXPECT_EQ(description, u"text 1Storm");
	EXPECT_EQ(status, u"unknown");
}

TEST_F(AdvMapShrineShipyardTest, AShrineWithoutASpellHasTheDefaultVisit)
{
	CAdvMapShrine *shrine = PlaceShrine(0, 0);
	// With no spell to teach, the visit falls back to the general interactive dialog, which
	// carries the shrine itself.
	shrine->Visit(game->world, game->redHero);
	CObj<CInteractiveDialogLogEntry> entry = game->TakeOnlyEntry<CInteractiveDialogLogEntry>();
	ASSERT_TRUE(IsValid(entry));
	EXPECT_EQ(entry->GetObject(), static_cast<CObjectBase *>(shrine));
}

// The lake covers the cells x 18..23, y 0..5; the shipyard at (14, 3) with
// the offset (4, 0) builds at (18, 3).
TEST_F(AdvMapShrineShipyardTest, TheShipIsOfferedForItsPriceWhenThePlayerCanPay)
{
	CAdvMapShipyard *shipyard = PlaceShipyard(TCell(14, 3), CTPoint<int32_t>(4, 0));
	EXPECT_EQ(shipyard->GetShipCell(game->world), TCell(18, 3));
	EXPECT_EQ(CAdvMapShipyard::GetShipCost(), SResources(10, 0, 0, 0, 0, 0, 1000));

	// One gold below the price with wood to spare, so gold alone causes the refusal.
	SetStock(20, 999);
	shipyard->Visit(game->world, game->redHero);
	CObj<CHeroVisitDialogLogEntry> refusal = game->TakeOnlyEntry<CHeroVisitDialogLogEntry>();
	ASSERT_TRUE(IsValid(refusal));
	EXPECT_EQ(Str(refusal->GetTitle()), u"text 0");
	EXPECT_EQ(Str(refusal->GetText()), u"text 2");
	// Two entries for the two resources in the price; the five with a cost of 0 are left out. Wood
	// comes first, then gold, and the icons keep the same order.
	ASSERT_EQ(refusal->GetItemTexts().size(), 2u);
	EXPECT_EQ(Str(refusal->GetItemTexts()[0]), u"10");
	EXPECT_EQ(Str(refusal->GetItemTexts()[1]), u"1000");
	ASSERT_EQ(refusal->GetItemIcons().size(), 2u);
	EXPECT_EQ(refusal->GetItemIcons()[0]->GetRecordNumber(), 1246);
	EXPECT_EQ(refusal->GetItemIcons()[1]->GetRecordNumber(), 1240);

	// Exactly the price must be enough.
	SetStock(10, 1000);
	shipyard->Visit(game->world, game->redHero);
	// The offer carries hero, shipyard and player, so the answer can be handled without looking
	// them up again.
	CObj<CBuildShipDialogLogEntry> offer = game->TakeOnlyEntry<CBuildShipDialogLogEntry>();
	ASSERT_TRUE(IsValid(offer));
	EXPECT_EQ(offer->GetHero(), static_cast<IAdvMapHero *>(game->redHero.GetPtr()));
	EXPECT_EQ(offer->GetShipyard(), static_cast<CObjectBase *>(shipyard));
	EXPECT_EQ(offer->GetPlayer(), game->red.GetPtr());
	EXPECT_EQ(offer->GetSound(), NHeroTest::MakeRecord<NDb::SSound>(VISIT_SOUND));
	ASSERT_EQ(offer->GetPriceTexts().size(), 2u);
	EXPECT_EQ(Str(offer->GetPriceTexts()[1]), u"1000");
	ASSERT_EQ(offer->GetPriceIcons().size(), 2u);
	EXPECT_EQ(offer->GetPriceIcons()[0]->GetRecordNumber(), 1246);
	// Nothing is paid before the answer.
	EXPECT_EQ(game->red->GetResources(), SResources(10, 0, 0, 0, 0, 0, 1000));
}

TEST_F(AdvMapShrineShipyardTest, AnOffsetThatIsNoEntranceUsesTheCellFourFurtherAlongX)
{
	// (0, 3) is an entrance offset, but its outside cell is on land here.
	CAdvMapShipyard *shipyard = PlaceShipyard(TCell(14, 3), CTPoint<int32_t>(0, 3));
	// The offset is not used as it stands; the cell is 14 + 4 = 18 in the same row.
	EXPECT_EQ(shipyard->GetShipCell(game->world), TCell(18, 3));
	// (2, 7) is no entrance offset at all, and the same rule gives 15 + 4 = 19 in row 2.
	EXPECT_EQ(PlaceShipyard(TCell(15, 2), CTPoint<int32_t>(2, 7))->GetShipCell(game->world), TCell(19, 2));
}

TEST_F(AdvMapShrineShipyardTest, LandOrAShipOnTheCellIsReportedInsteadOfTheOffer)
{
	// Far more than the price, so only the cell can prevent the offer.
	SetStock(100, 100000);
	// The ship's cell is (5 + 4, 5) = (9, 5), which is land because the lake begins at x 18.
	PlaceShipyard(TCell(5, 5), CTPoint<int32_t>(4, 0))->Visit(game->world, game->redHero);
	CObj<CHeroVisitDialogLogEntry> land = game->TakeOnlyEntry<CHeroVisitDialogLogEntry>();
	ASSERT_TRUE(IsValid(land));
	EXPECT_EQ(Str(land->GetTitle()), u"text 4");
	EXPECT_TRUE(land->GetText().empty());
	EXPECT_TRUE(land->GetItemTexts().empty());

	CAdvMapShipyard *shipyard = PlaceShipyard(TCell(14, 3), CTPoint<int32_t>(4, 0));
	// A ship on (18, 3), the very cell this shipyard builds at. It is added to the world's ships
	// as well as placed.
	CTestShip *ship = Place(game->world, 0, new CTestShip(game->world, TCell(18, 3), 0));
	game->world->AddShip(ship);
	shipyard->Visit(game->world, game->redHero);
	CObj<CHeroVisitDialogLogEntry> taken = game->TakeOnlyEntry<CHeroVisitDialogLogEntry>();
	ASSERT_TRUE(IsValid(taken));
	EXPECT_EQ(Str(taken->GetTitle()), u"text 3");
	// Neither refusal may cost anything.
	EXPECT_EQ(game->red->GetResources(), SResources(100, 0, 0, 0, 0, 0, 100000));
}

TEST_F(AdvMapShrineShipyardTest, AMarkedShipyardDrawsTheMarkerOnTheShipsCell)
{
	CAdvMapShipyard *shipyard = PlaceShipyard(TCell(14, 3), CTPoint<int32_t>(4, 0));
	NDb::SModel *marker = NHeroTest::MakeRecord<NDb::SModel>(CAdvMapShipyard::MARKER_MODEL);
	// Where the marker is drawn, once per marker drawn.
	auto markers = [&] {
		// A new visitor for each call, so the draws of an earlier call are not counted again.
		NRenderTest::CRecordingRenderVisitor visitor;
		shipyard->Visit(&visitor);
		std::vector<CVec3> found;
		for (NVisit::CRenderCmdMeshStatic *command : visitor.Commands<NVisit::CRenderCmdMeshStatic>())
			if (command->GetModel() == marker)
				found.push_back(command->GetTransform().forward.GetTranslation());
		return found;
	};
	EXPECT_TRUE(markers().empty());
	shipyard->SetMarked();
	// Comparing with a list of one element also checks that the marker is drawn once. Four cells
	// along x are 8 units, as a cell is 2 units wide.
	EXPECT_EQ(markers(), std::vector<CVec3>{shipyard->GetPosition() + CVec3(8, 0, 0)});

	// With a zero offset no marker is drawn, even though the shipyard is marked.
	CAdvMapShipyard *unmoved = PlaceShipyard(TCell(10, 3), CTPoint<int32_t>(0, 0));
	unmoved->SetMarked();
	NRenderTest::CRecordingRenderVisitor visitor;
	unmoved->Visit(&visitor);
	for (NVisit::CRenderCmdMeshStatic *command : visitor.Commands<NVisit::CRenderCmdMeshStatic>())
		EXPECT_NE(command->GetModel(), marker);
}

TEST_F(AdvMapShrineShipyardTest, TentsPrisonsAndSeerHutsPostTheInteractiveDialog)
{
	NDb::SAdvMapTentShared *tentType = NHeroTest::MakeRecord<NDb::SAdvMapTentShared>(1);
	NDb::SAdvMapPrisonShared *prisonType = NHeroTest::MakeRecord<NDb::SAdvMapPrisonShared>(1);
	NDb::SAdvMapSeerHutShared *hutType = NHeroTest::MakeRecord<NDb::SAdvMapSeerHutShared>(1);
	// The three types are filled through their common base, before any object is created from
	// them.
	for (NDb::SAdvMapObjectBaseShared *shared : std::vector<NDb::SAdvMapObjectBaseShared *>{tentType, prisonType, hutType})
		FillType(shared);
	NDb::SAdvMapTent *tent = NHeroTest::MakeRecord<NDb::SAdvMapTent>(1);
	tent->shared = tentType;
	NDb::SAdvMapPrison *prison = NHeroTest::MakeRecord<NDb::SAdvMapPrison>(1);
	prison->shared = prisonType;
	NDb::SAdvMapSeerHut *hut = NHeroTest::MakeRecord<NDb::SAdvMapSeerHut>(1);
	hut->shared = hutType;
	// Held as their common base, so one loop can put the same checks to all three.
	CAdvMapInteractive *objects[] = {
		Place(game->world, 0, new CAdvMapTent(game->world, tent, nullptr, game->At(TCell(4, 10)))),
		Place(game->world, 0, new CAdvMapPrison(game->world, prison, nullptr, game->At(TCell(4, 12)))),
		Place(game->world, 0, new CAdvMapSeerHut(game->world, hut, nullptr, game->At(TCell(4, 14)))),
	};
	for (CAdvMapInteractive *object : objects)
	{
		// Adds the object's actual class to a failure message; the shared checks would not show
		// which of the three failed.
		SCOPED_TRACE(typeid(*object).name());
		EXPECT_FALSE(object->IsRemovedAfterVisit());
		EXPECT_EQ(object->GetActiveCells().size(), 1u);
		std::u16string description, status;
		Texts(object, game->red, game->redHero, &description, &status);
		EXPECT_EQ(description, u"text 1");
		// The marker text is still there, so these objects write no status.
		EXPECT_EQ(status, u"untouched");
		object->Visit(game->world, game->redHero);
		// Each visit posts one entry, and taking it here leaves the log ready for the next object.
		CObj<CInteractiveDialogLogEntry> entry = game->TakeOnlyEntry<CInteractiveDialogLogEntry>();
		ASSERT_TRUE(IsValid(entry));
		EXPECT_EQ(entry->GetObject(), static_cast<CObjectBase *>(object));
		EXPECT_EQ(entry->GetHero(), static_cast<CObjectBase *>(game->redHero.GetPtr()));
		EXPECT_EQ(entry->GetPlayer(), game->red.GetPtr());
	}
	// The array holds base pointers, so the tent is cast back to reach its own record.
	EXPECT_EQ(dynamic_cast<CAdvMapTent *>(objects[0])->GetOwnRecord(), tent);
}
} // namespace
