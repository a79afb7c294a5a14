// What a hero does with the object it arrives at: attack, board, meet a
// monster, face guards, attack or enter a town, or visit; the rules of a
// monster meeting (room test, factors, price, draws) and the walk's end
// running them when no other handler is installed.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "world/advmap/attack_hero_cmd.h"
#include "world/advmap/dialog_entries.h"
#include "world/advmap/hero_arrival.h"
#include "world/game/tests/adv_map_hero_test_world.h"
#include "world/game/tests/battle_test_world.h"

namespace
{
using namespace NBattleTest;

// A ship or an object that counts its visits.
class CCountingShip : public NWorldTest::CTestShip
{
	OBJECT_BASIC_METHODS(CCountingShip);

public:
	int32_t nVisits = 0;
	CCountingShip() = default;
	CCountingShip(IWorld *world, const TCell &cell) : CTestShip(world, cell, 0) {}
	// Replaces the visit with a count and puts nobody aboard, so the same hero can go on to meet
	// further ships on foot.
	void Visit(IWorld *, IAdvMapHero *) override { ++nVisits; }
};

class CCountingObject : public NWorldTest::CTestTreasure
{
	OBJECT_BASIC_METHODS(CCountingObject);

public:
	int32_t nVisits = 0;
	// Decides whether the object is used up by a visit. The constructor that takes a cell sets it
	// from its argument; only a default-built object falls back to 1.
	uint8_t bRemoved = 1;
	CCountingObject() = default;
	CCountingObject(IWorld *world, const TCell &cell, bool removed) : CTestTreasure(world, cell, 0), bRemoved(removed ? 1 : 0) {}
	void Visit(IWorld *, IAdvMapHero *) override { ++nVisits; }
	bool IsRemovedAfterVisit() override { return bRemoved != 0; }
};

// The battles started, by target.
std::vector<CObjectBase *> &Battles()
{
	static std::vector<CObjectBase *> battles;
	return battles;
}
// The attacker is dropped because these tests have a single hero arriving; the target is what
// tells the outcomes apart.
bool RecordBattle(IWorld *, CObjectBase *target, CObjectBase *)
{
	Battles().push_back(target);
	return true;
}

class HeroArrivalTest : public CBattleTest
{
protected:
	void SetUp() override
	{
		CBattleTest::SetUp();
		Battles().clear();
		// Installed after the list is emptied, so the list holds only battles started by the
		// running test.
		previous = SetAdventureCombatStart(&RecordBattle);
	}
	void TearDown() override
	{
		SetAdventureCombatStart(previous);
		CBattleTest::TearDown();
	}

private:
	TAdventureCombatStart previous = nullptr;
};

// What came of an arrival: the battle's target, or the kinds of the log's
// dialog entries, or "nothing".
std::string Outcome(SBattleWorld *game, CObjectBase *object)
{
	// Each kind is added with a trailing space, and the last space is cut off at the end. One
	// battle with the object gives "attack " and so "attack"; no battle and no dialog gives
	// "nothing".
	std::string outcome;
	// A battle against something other than the given object reads "attack-other", so a wrong
	// target fails the comparison instead of passing as an attack. The list is read but not
	// emptied here.
	for (CObjectBase *target : Battles())
		outcome += target == object ? "attack " : "attack-other ";
	for (const CObj<CObjectBase> &entry : game->TakeLog())
	{
		// The three specific kinds are dialog entries too, so they must be tested before the
		// general IWorldDialogLogEntry, which would otherwise turn them into "dialog". Entries
		// that are no dialog add nothing.
		if (dynamic_cast<CJoinFleeDialogLogEntry *>(entry.GetPtr()) != nullptr)
			outcome += "join ";
		else if (dynamic_cast<CFleeFightDialogLogEntry *>(entry.GetPtr()) != nullptr)
			outcome += "flee-fight ";
		else if (dynamic_cast<CFightGuardsDialogLogEntry *>(entry.GetPtr()) != nullptr)
			outcome += "fight-guards ";
		else if (dynamic_cast<IWorldDialogLogEntry *>(entry.GetPtr()) != nullptr)
			outcome += "dialog ";
	}
	return outcome.empty() ? "nothing" : outcome.substr(0, outcome.size() - 1);
}

TEST_F(HeroArrivalTest, TheArrivalDependsOnWhatTheObjectIsAndWhoOwnsIt)
{
	// Seven different creatures fill the army: a band of footmen finds no room.
	const std::initializer_list<std::pair<int32_t, int32_t>> full = {{1, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}};
	struct SCase
	{
		const char *name;
		// Gets the world as an argument because each case runs in a fresh one, which does not
		// exist yet when the table is built.
		std::function<CObjectBase *(SBattleWorld &, CAdvMapHero *)> place;
		std::string outcome;
		bool fullArmy = false;
	};
	// The last argument of AddMonster is the disposition: 0 joins, 1 and 7 fight, and 2 depends on
	// strength, so 4000 creatures against 30 footmen attack. The last argument of AddDwelling is
	// the owner: 0 nobody, 1 the hero's player, 2 the enemy.
	const SCase cases[] = {
		{"an enemy hero", [](SBattleWorld &g, CAdvMapHero *) { return g.AddHero(g.MakeHero(g.blue, {{ARCHER, 1}}), TCell(5, 4)); },
			"attack"},
		{"a hero of the same player", [](SBattleWorld &g, CAdvMapHero *) { return g.AddHero(g.MakeHero(g.red, {{ARCHER, 1}}), TCell(5, 4)); },
			"nothing"},
		{"an own occupied town", [](SBattleWorld &g, CAdvMapHero *) { return g.Place(new CWalledTown(g.world, TCell(8, 16), g.red, 0)); },
			"nothing"},
		{"an enemy occupied town", [](SBattleWorld &g, CAdvMapHero *) { return g.Place(new CWalledTown(g.world, TCell(8, 16), g.blue, 0)); },
			"attack"},
		{"an unowned occupied town", [](SBattleWorld &g, CAdvMapHero *) { return g.Place(new CWalledTown(g.world, TCell(8, 16), nullptr, 0)); },
			"attack"},
		{"a monster that joins", [](SBattleWorld &g, CAdvMapHero *) { return g.AddMonster(TCell(5, 4), 5, 0); }, "join"},
		{"a monster that would join a full army", [](SBattleWorld &g, CAdvMapHero *) { return g.AddMonster(TCell(5, 4), 5, 0); },
			"flee-fight", true},
		{"a monster that fights", [](SBattleWorld &g, CAdvMapHero *) { return g.AddMonster(TCell(5, 4), 5, 1); }, "attack"},
		{"a monster of another disposition", [](SBattleWorld &g, CAdvMapHero *) { return g.AddMonster(TCell(5, 4), 5, 7); }, "attack"},
		{"a friendly monster too strong to beat at once", [](SBattleWorld &g, CAdvMapHero *) { return g.AddMonster(TCell(5, 4), 4000, 2); },
			"attack"},
		{"a guarded dwelling of nobody", [](SBattleWorld &g, CAdvMapHero *) { return g.AddDwelling(TCell(5, 4), 0); }, "fight-guards"},
		{"a guarded dwelling of the enemy", [](SBattleWorld &g, CAdvMapHero *) { return g.AddDwelling(TCell(5, 4), 2); }, "fight-guards"},
		{"an own guarded dwelling", [](SBattleWorld &g, CAdvMapHero *) { return g.AddDwelling(TCell(5, 4), 1); }, "dialog"},
		{"a player", [](SBattleWorld &g, CAdvMapHero *) { return g.red.GetPtr(); }, "nothing"},
	};
	for (const SCase &test : cases)
	{
		// The battle list is shared by the cases, unlike the world. Without this an attack from
		// one case would show up in the next one as "attack-other".
		Battles().clear();
		SBattleWorld game;
		// The default army spells out its list type because a bare braced list cannot be an
		// operand of the conditional operator.
		CAdvMapHero *hero = game.AddHero(game.MakeHero(game.red, test.fullArmy ? full : std::initializer_list<std::pair<int32_t, int32_t>>{{FOOTMAN, 30}}), TCell(4, 4));
		CObjectBase *object = test.place(game, hero);
		// Discards what setting up the case may have logged, so that the outcome holds only the
		// arrival's entries.
		game.TakeLog();
		InteractWithObject(object, hero, game.world);
		EXPECT_EQ(Outcome(&game, object), test.outcome) << test.name;
	}
}

TEST_F(HeroArrivalTest, ATownThatIsNotDefendedIsEnteredAndAnOwnTownAlways)
{
	struct SCase
	{
		const char *name;
		int owner;
		bool occupied;
	};
	// An occupied town of the enemy or of nobody is left out, since it is attacked rather than
	// entered. The own occupied town shows what "nothing" stands for in the previous table: the
	// hero goes in without a battle or a dialog.
	for (const SCase &test : {SCase{"own, occupied", 1, true}, SCase{"own, empty", 1, false}, SCase{"enemy, empty", 2, false},
			 SCase{"nobody's, empty", 0, false}})
	{
		SBattleWorld game;
		CAdvMapHero *hero = game.AddHero(game.MakeHero(game.red, {{FOOTMAN, 3}}), TCell(8, 17));
		// Owner 0 becomes a null player; 1 is the hero's player and 2 the enemy.
		IPlayer *owner = test.owner == 0 ? nullptr : game.world->GetPlayer(test.owner);
		NWorldTest::CTestTown *town = test.occupied ? game.Place(new CWalledTown(game.world, TCell(8, 16), owner, 0))
													: game.Place(new NWorldTest::CTestTown(game.world, TCell(8, 16), 0, owner, u"Open"));
		InteractWithObject(town, hero, game.world);
		EXPECT_TRUE(Battles().empty()) << test.name;
		// The town holds the hero's state object, not the map object that walked in, so the
		// comparison goes through GetHero.
		EXPECT_EQ(town->GetHero(false), hero->GetHero()) << test.name << ": entered";
	}
}

TEST_F(HeroArrivalTest, ShipsAreBoardedWhenEmptyAndAnEnemyAboardIsAttacked)
{
	SBattleWorld game;
	CAdvMapHero *hero = game.AddHero(game.MakeHero(game.red, {{FOOTMAN, 3}}), TCell(4, 4));
	CAdvMapHero *enemy = game.AddHero(game.MakeHero(game.blue, {{FOOTMAN, 3}}), TCell(9, 9));
	CAdvMapHero *friendly = game.AddHero(game.MakeHero(game.red, {{FOOTMAN, 3}}), TCell(9, 12));
	CCountingShip *empty = game.Place(new CCountingShip(game.world, TCell(5, 4)));
	CCountingShip *enemyShip = game.Place(new CCountingShip(game.world, TCell(9, 8)));
	// Set directly instead of through a visit, because the counting ship's Visit boards nobody.
	enemyShip->pAboard = enemy;
	CCountingShip *friendlyShip = game.Place(new CCountingShip(game.world, TCell(9, 11)));
	friendlyShip->pAboard = friendly;

	InteractWithObject(empty, hero, game.world);
	EXPECT_EQ(empty->nVisits, 1) << "boarded through the ship's visit";
	InteractWithObject(friendlyShip, hero, game.world);
	EXPECT_EQ(friendlyShip->nVisits, 0);
	EXPECT_TRUE(Battles().empty());
	// The battle is with the hero aboard, not with the ship: the target must be the enemy, and the
	// ship's visit count stays 0.
	InteractWithObject(enemyShip, hero, game.world);
	ASSERT_EQ(Battles().size(), 1u);
	EXPECT_EQ(Battles()[0], static_cast<CObjectBase *>(enemy)) << "the hero aboard is attacked";
	EXPECT_EQ(enemyShip->nVisits, 0);

	SMapPlacement placement;
	placement.vPosition = game.Centre(TCell(12, 4));
	// A real ship is needed here, since the hero must actually be aboard one for the next check.
	// The count of 1 left from the first boarding then has to stay as it is.
	CAdvMapShip *boarded = game.Place(new CAdvMapShip(game.world, NHeroMapTest::ShipType(), placement));
	hero->SetShip(boarded);
	ASSERT_TRUE(hero->HasShip());
	InteractWithObject(empty, hero, game.world);
	EXPECT_EQ(empty->nVisits, 1) << "a hero aboard a ship ignores another empty ship";
}

TEST_F(HeroArrivalTest, OtherObjectsAreVisitedAndThoseUsedUpLeaveTheMap)
{
	SBattleWorld game;
	CAdvMapHero *hero = game.AddHero(game.MakeHero(game.red, {{FOOTMAN, 3}}), TCell(4, 4));
	CCountingObject *kept = game.Place(new CCountingObject(game.world, TCell(6, 4), false));
	CCountingObject *used = game.Place(new CCountingObject(game.world, TCell(7, 4), true));
	auto onFloor = [&](CObjectBase *object) {
		for (const CObj<CObjectBase> &placed : game.Floor()->GetObjects())
			if (placed.GetPtr() == object)
				return true;
		return false;
	};
	InteractWithObject(kept, hero, game.world);
	// The visit takes the object off the floor, which may drop the last reference. Holding one
	// here keeps its visit count readable afterwards.
	const CObj<CCountingObject> held(used);
	// Goes through the hero's own Visit instead of InteractWithObject, so both ways to a visit are
	// covered: one with an object that stays, one with an object that is removed.
	hero->Visit(game.world, used);
	EXPECT_EQ(kept->nVisits, 1);
	EXPECT_EQ(used->nVisits, 1);
	EXPECT_TRUE(onFloor(kept));
	EXPECT_FALSE(onFloor(used));
	// Missing pieces: nothing at all.
	InteractWithObject(nullptr, hero, game.world);
	// Object, hero and world are left out in turn. The kept object was visited once before, so its
	// count must still be 1.
	InteractWithObject(kept, nullptr, game.world);
	InteractWithObject(kept, hero, nullptr);
	EXPECT_EQ(kept->nVisits, 1);
}

TEST_F(HeroArrivalTest, AJoinOfferNamesTheSlotThePriceAndHalfTheBandsHealth)
{
	SBattleWorld game;
	// The footmen stand second, in slot 1, so the expected slot differs from the first one.
	// Merging with them must win over opening a new stack.
	CAdvMapHero *hero = game.AddHero(game.MakeHero(game.red, {{ARCHER, 3}, {FOOTMAN, 2}}), TCell(4, 4));
	CAdvMapMonster *band = game.AddMonster(TCell(5, 4), 7, 0);
	game.TakeLog();
	// Committing before each checksum makes the two comparable. If the room test left a trial
	// merge behind, the second checksum and the count of 2 footmen would show it.
	game.tracker->CommitVersion();
	const int32_t checksum = game.tracker->GetCRC();
	EXPECT_EQ(FindJoinSlot(game.world, hero->GetHero(), band->GetGuards()[0]), 1) << "merges into the footmen";
	game.tracker->CommitVersion();
	EXPECT_EQ(game.tracker->GetCRC(), checksum) << "the room test leaves no trace";
	EXPECT_EQ(hero->GetHero()->GetStack(1)->GetCount(), 2);

	MeetMonster(game.world, hero, band);
	const std::vector<CObj<CObjectBase>> log = game.TakeLog();
	ASSERT_EQ(log.size(), 1u);
	const CJoinFleeDialogLogEntry *offer = dynamic_cast<CJoinFleeDialogLogEntry *>(log[0].GetPtr());
	ASSERT_NE(offer, nullptr);
	EXPECT_EQ(offer->GetJoinSlot(), 1);
	EXPECT_TRUE(offer->GetPrice().IsZero()) << "disposition 0 joins for free";
	// Seven footmen at 20 health each make 140, and half of that is 70.
	EXPECT_EQ(offer->GetValue(), 7 * 20 / 2);
	EXPECT_EQ(offer->GetMonster(), static_cast<IAdvMapMonster *>(band));
	EXPECT_EQ(offer->GetHero(), static_cast<IAdvMapHero *>(hero));

	// Slot -1 is the "no room" answer. Passing it on must leave the log empty rather than produce
	// an offer without a place in the army.
	OfferJoin(game.world, hero, band, -1, SResources());
	EXPECT_TRUE(game.TakeLog().empty()) << "no slot, no offer";
}

TEST_F(HeroArrivalTest, ABandWithoutItsFirstStackIsNotMet)
{
	SBattleWorld game;
	CAdvMapHero *hero = game.AddHero(game.MakeHero(game.red, {{FOOTMAN, 3}}), TCell(4, 4));
	// One band for each way a meeting can go: joining, fighting, and the friendly one that weighs
	// strength. The missing stack has to stop them all before the disposition matters.
	for (int32_t disposition : {0, 1, 2})
	{
		// The bands stay on the map between rounds, so each gets its own cell: (5, 4), (5, 5) and
		// (5, 6).
		CAdvMapMonster *band = game.AddMonster(TCell(5, 4 + disposition), 5, disposition);
		band->RemoveGuard(band->GetGuards()[0]);
		game.TakeLog();
		InteractWithObject(band, hero, game.world);
		EXPECT_EQ(Outcome(&game, band), "nothing") << disposition;
	}
}

TEST_F(HeroArrivalTest, TheMeetingFactorAndTheJoinPriceFollowStrengthAndDiplomacy)
{
	// Indexed by strength from 0 to 4; the last two share 0.8. Diplomacy adds 0.1 to whichever
	// applies, so strength 0 gives 1.3 with it.
	const float factors[] = {1.2f, 1.1f, 1.0f, 0.8f, 0.8f};
	for (int32_t strength = 0; strength < 5; ++strength)
	{
		EXPECT_FLOAT_EQ(GetMonsterMeetingFactor(strength, false), factors[strength]) << strength;
		EXPECT_FLOAT_EQ(GetMonsterMeetingFactor(strength, true), factors[strength] + 0.1f) << strength;
	}
	SBattleWorld game;
	const CObj<CCreature> band = CreateCreature(game.tracker, ARCHER, 7);
	// An archer counts 500 gold, so seven make 3500. The flag stands for diplomacy: the price is
	// double that with it, 7000, and triple without, 10500.
	EXPECT_EQ(GetJoinPrice(band, true).nGold, 500 * 7 * 2);
	EXPECT_EQ(GetJoinPrice(band, false).nGold, 500 * 7 * 3);
	EXPECT_TRUE(GetJoinPrice(nullptr, false).IsZero());
}

TEST_F(HeroArrivalTest, AFriendlyBandTheHeroCanBeatEitherJoinsOrOffersTheChoice)
{
	// Whatever the draws: a join offer (free or at the price) or flee-or-fight,
	// never a battle; with diplomacy and no gold the offer is free or none.
	for (int round = 0; round < 20; ++round)
	{
		SBattleWorld game;
		// Uses up a different number of draws in each round, so that the meeting starts at another
		// point of the random sequence.
		for (int i = 0; i < round; ++i)
			game.tracker->Random();
		CAdvMapHero *hero = game.AddHero(game.MakeHero(game.red, {{FOOTMAN, 300}}, {DIPLOMACY}), TCell(4, 4));
		CAdvMapMonster *band = game.AddMonster(TCell(5, 4), 2, 2);
		// With no gold a join at a price is out of reach, so an offer that does appear has to be
		// the free one.
		game.red->SetResources(SResources());
		game.TakeLog();
		MeetMonster(game.world, hero, band);
		EXPECT_TRUE(Battles().empty());
		const std::vector<CObj<CObjectBase>> log = game.TakeLog();
		ASSERT_EQ(log.size(), 1u);
		if (const CJoinFleeDialogLogEntry *offer = dynamic_cast<CJoinFleeDialogLogEntry *>(log[0].GetPtr()))
			EXPECT_TRUE(offer->GetPrice().IsZero()) << "the player has no gold for a price";
		else
			EXPECT_NE(dynamic_cast<CFleeFightDialogLogEntry *>(log[0].GetPtr()), nullptr);
	}
}

// The score of a friendly band against the draws: +10 when the hero's
// native terrain kind equals the creature's, +5 for a stack of the
// same creature, +5 with diplomacy; a free join when r + 1 < score, else a
// join at the price when there is room, the price is affordable and a
// second draw r2 gives r2 + 1 <= 50 with diplomacy (10 without) - and that
// second draw is made only when the price is affordable.
TEST_F(HeroArrivalTest, TheJoinScoreMeetsTheDrawsAtTheirThresholds)
{
	// The value only has to differ from 0, which is what the creature gets when the terrain is not
	// meant to match.
	constexpr int32_t HERO_TERRAIN = 3;
	struct SCase
	{
		const char *what;
		bool nativeTerrain;
		bool sameCreature;
		bool diplomacy;
		bool gold;
	};
	// The scores of these rows are 20, 15, 10, 0 and 5. At 0 no draw can bring a free join, so the
	// fourth row reaches only the price or flee-or-fight.
	const SCase cases[] = {
		{"terrain, creature, diplomacy, gold", true, true, true, true},
		{"terrain and creature, no gold", true, true, false, false},
		{"creature and diplomacy, gold", false, true, true, true},
		{"nothing in common, gold", false, false, false, true},
		{"diplomacy alone, no gold", false, false, true, false},
	};
	std::set<std::string> seen;
	for (const SCase &c : cases)
	{
		for (int round = 0; round < 24; ++round)
		{
			SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
			SBattleWorld game;
			for (int i = 0; i < round; ++i)
				game.tracker->Random();
			// The hero walks on land (movement mode 0): only its native
			// terrain kind may count.
			NDb::Get<NDb::SCreature>(FOOTMAN)->nativeTerrain = c.nativeTerrain ? HERO_TERRAIN : 0;
			// With footmen in the army the band finds its own kind and earns the 5 points; archers
			// leave that bonus out without changing the army's size.
			const int32_t own = c.sameCreature ? FOOTMAN : ARCHER;
			CHero *worldHero = c.diplomacy ? game.MakeHero(game.red, {{own, 300}}, {DIPLOMACY}, HERO_TERRAIN)
										   : game.MakeHero(game.red, {{own, 300}}, {}, HERO_TERRAIN);
			ASSERT_EQ(worldHero->GetMovementMode(), 0);
			CAdvMapHero *hero = game.AddHero(worldHero, TCell(4, 4));
			CAdvMapMonster *band = game.AddMonster(TCell(5, 4), 2, 2);
			// Either far more gold than the price or none, so whether the second draw is made
			// depends on this flag and not on the exact price.
			game.red->SetResources(c.gold ? SResources(0, 0, 0, 0, 0, 0, 1000000) : SResources());
			game.TakeLog();

			// The draws the meeting will see, read ahead and rolled back.
			const int32_t version = game.tracker->CommitVersion();
			const int32_t r1 = DrawPercent(game.world);
			const int32_t r2 = DrawPercent(game.world);
			// The meeting makes at most two draws; the third is read so that the check at the end
			// can tell whether the second one was used.
			const int32_t r3 = DrawPercent(game.world);
			// The rollback also rewinds the random sequence, so MeetMonster gets the same r1 and
			// r2 that were just read. Without it the expectation would be computed from other
			// draws.
			game.tracker->RestoreVersion(version);

			const int32_t score = (c.nativeTerrain ? 10 : 0) + (c.sameCreature ? 5 : 0) + (c.diplomacy ? 5 : 0);
			const int32_t limit = c.diplomacy ? 50 : 10;
			std::string expected = "flee-fight";
			bool secondDraw = false;
			// The comparison is strict: with score 10 a draw of 8 gives 9 < 10 and joins, while a
			// draw of 9 gives 10 < 10 and does not.
			if (r1 + 1 < score)
				expected = "join free";
			else if (c.gold)
			{
				// Set before the limit is tested, because a second draw that fails has still been
				// made and moves the sequence on.
				secondDraw = true;
				// This limit is inclusive, unlike the score: at 10 a draw of 9 still joins, and a
				// draw of 10 ends in flee-or-fight.
				if (r2 + 1 <= limit)
					expected = "join at a price";
			}
			MeetMonster(game.world, hero, band);
			EXPECT_TRUE(Battles().empty());
			const std::vector<CObj<CObjectBase>> log = game.TakeLog();
			ASSERT_EQ(log.size(), 1u);
			std::string outcome = "flee-fight";
			if (const CJoinFleeDialogLogEntry *offer = dynamic_cast<CJoinFleeDialogLogEntry *>(log[0].GetPtr()))
				outcome = offer->GetPrice().IsZero() ? "join free" : "join at a price";
			EXPECT_EQ(outcome, expected) << "r1 " << r1 << " r2 " << r2 << " score " << score;
			seen.insert(outcome);
			// The next draw tells how many the meeting made.
			EXPECT_EQ(DrawPercent(game.world), secondDraw ? r3 : r2);
		}
	}
	// Guards the test itself: if the seeds or draws changed so that one of the three outcomes no
	// longer came up, its branch would go unchecked without notice.
	EXPECT_EQ(seen.size(), 3u) << "the rounds reach every outcome";
}

TEST_F(HeroArrivalTest, TheWalkEndsWithTheArrivalRulesWhenNoOtherHandlerIsInstalled)
{
	// Null removes the installed handler, so that ArriveAtObject falls back to the arrival rules.
	// The fixture looks after the battle recorder only, so this test puts the handler back itself.
	const THeroArrival previous = SetHeroArrival(nullptr);
	SBattleWorld game;
	CAdvMapHero *hero = game.AddHero(game.MakeHero(game.red, {{FOOTMAN, 30}}), TCell(4, 4));
	// Disposition 1 fights at once, so a single recorded battle with the band proves that the
	// rules ran.
	CAdvMapMonster *band = game.AddMonster(TCell(5, 4), 5, 1);
	ArriveAtObject(game.world, hero, band);
	ASSERT_EQ(Battles().size(), 1u);
	EXPECT_EQ(Battles()[0], static_cast<CObjectBase *>(band));
	SetHeroArrival(previous);
}
} // namespace
