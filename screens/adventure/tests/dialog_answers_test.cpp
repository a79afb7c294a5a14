// The answers of the adventure screen's boxes on demo map 149: "MB_Yes" and
// "MB_No" of each box id, the hiring at a dwelling and the upgrade and spell
// notify operations become world commands, whose effect is checked on the
// world.
#include "screens/adventure/tests/adventure_log_fixture.h"

// Drives the adventure screen with ready-made answers instead of clicks and looks at what it posts
// to the fixture's transceiver. A test first sets up what the answer refers to (a join question, a
// guarded question, a log entry or a dwelling id), then calls the handler. Commands queue up in
// the transceiver, where Kinds() shows their types in order; nothing in the world changes until
// RunPosted() carries them out, empties the queue and returns a result for each. So the queue has
// to be cleared or run before the next answer is checked.
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)

namespace
{
using namespace NAdventureLogTest;

// Goes through a table of answer and box id pairs and compares only the handler's result and the
// posted command types. The commands are not carried out here; the tests below run some of them
// and check the world.
TEST_F(AdventureLogTest, TheAnswersOfTheQuestionBoxesBecomeTheirWorldCommands)
{
	auto *monster = Find<NWorld::IAdvMapMonster>(MONSTER);
	auto *guarded = Find<NWorld::IAdvMapGuarded>(DWELLING);
	auto *monsterObject = dynamic_cast<CObjectBase *>(monster);
	auto *band = dynamic_cast<NWorld::IAdvMapGuarded *>(monster);
	ASSERT_NE(band, nullptr);
	// The seventh amount is gold: the next test asks the same price and sees nGold fall by 300.
	const NWorld::SResources price(0, 0, 0, 0, 0, 0, 300);
	struct SCase
	{
		const char *answer;
		int32_t box;
		// The handler's return value. It is separate from posting: "MB_No" for box 1 is handled
		// yet posts nothing, while for box 3 it is not handled at all.
		bool handled;
		// Compared in posting order, so for an accepted join the join command must come before the
		// removal of the monster.
		TKinds commands;
	};
	const std::vector<SCase> cases = {
		{"MB_Yes", 1, true, {typeid(NWorld::CEndOfGameCmd)}},
		{"MB_Yes", 3, true, {typeid(NWorld::CAttackHeroCmd)}},
		{"MB_Yes", 4, true, {typeid(NWorld::CAttackHeroCmd)}},
		{"MB_Yes", 5, true, {typeid(NWorld::CJoinCreatureCmd), typeid(NWorld::CRemoveObjectCmd)}},
		{"MB_Yes", 6, true, {typeid(NWorld::CBuildShipCmd)}},
		{"MB_Yes", 0, false, {}},
		{"MB_Yes", 8, false, {}},
		{"MB_No", 1, true, {}},
		{"MB_No", 2, true, {}},
		{"MB_No", 6, true, {}},
		{"MB_No", 3, false, {}},
		{"MB_No", 7, false, {}},
		{"MB_No", 4, true, {typeid(NWorld::CRemoveObjectCmd)}},
		{"MB_No", 5, true, {typeid(NWorld::CRemoveObjectCmd), typeid(NWorld::CTakeChestCmd)}},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(std::string(c.answer) + " " + std::to_string(c.box));
		// Both questions are set anew for every case, so no case depends on what the answer before
		// it did to them.
		screen->SetJoinQuestion(hero, monster, 3, price, 700);
		screen->SetGuardedQuestion(hero, guarded);
		const bool yes = std::string(c.answer) == "MB_Yes";
		const SGameMessage message = Answer(c.answer, c.box);
		EXPECT_EQ(yes ? screen->OnMBYes(message) : screen->OnMBNo(message), c.handled);
		EXPECT_EQ(transceiver->Kinds(), c.commands);
		// Dropped without being run, which leaves the monster and the dwelling on the map for the
		// remaining cases.
		transceiver->posted.clear();
	}
	// The attacks name the hero and the object the question was about.
	screen->OnMBYes(Answer("MB_Yes", 4));
	// No question is set again after the loop: the ones from its last pass still supply the
	// target, although "MB_No" for box 5 has been answered since. The table could not tell boxes 3
	// and 4 apart, as both post the same command type; the target does.
	auto *attack = dynamic_cast<NWorld::CAttackHeroCmd *>(transceiver->posted.at(0).GetPtr());
	ASSERT_NE(attack, nullptr);
	EXPECT_EQ(attack->GetTarget(), monsterObject);
	transceiver->posted.clear();
	screen->OnMBYes(Answer("MB_Yes", 3));
	attack = dynamic_cast<NWorld::CAttackHeroCmd *>(transceiver->posted.at(0).GetPtr());
	ASSERT_NE(attack, nullptr);
	EXPECT_EQ(attack->GetTarget(), dynamic_cast<CObjectBase *>(guarded));
	transceiver->posted.clear();
}

TEST_F(AdventureLogTest, AcceptedJoinersEnterTheArmyForTheirPriceAndDeclinedOnesLeaveWithExperience)
{
	auto *monster = Find<NWorld::IAdvMapMonster>(MONSTER);
	auto *monsterObject = dynamic_cast<CObjectBase *>(monster);
	auto *band = dynamic_cast<NWorld::IAdvMapGuarded *>(monster);
	ASSERT_NE(band, nullptr);
	// Creature and count are read before the commands run, because the band is off the map
	// afterwards.
	NDb::SCreature *creature = band->GetGuards()[0]->GetCreature();
	const int32_t count = band->GetGuards()[0]->GetCount();
	const NWorld::SResources price(0, 0, 0, 0, 0, 0, 300);
	// The purse covers the price with some to spare: 1000 - 300 must leave 700.
	human->SetResources(NWorld::SResources(0, 0, 0, 0, 0, 0, 1000));
	const int32_t goldBefore = human->GetResources().nGold;
	int32_t before = 0;
	// Summed over all seven slots, so the check holds whether the joiners strengthen a stack the
	// hero already has or take a slot of their own.
	for (int slot = 0; slot < 7; ++slot)
		if (NWorld::CCreature *stack = Hero()->GetStack(slot); stack != nullptr && stack->GetCreature() == creature)
			before += stack->GetCount();

	screen->SetJoinQuestion(hero, monster, 3, price, 700);
	ASSERT_TRUE(screen->OnMBYes(Answer("MB_Yes", 5)));
	// One result for the join and one for the removal; both must succeed.
	EXPECT_EQ(transceiver->RunPosted(), (std::vector<bool>{true, true}));
	EXPECT_FALSE(OnFloor(monsterObject));
	EXPECT_EQ(human->GetResources().nGold, goldBefore - 300);
	int32_t joined = 0;
	for (int slot = 0; slot < 7; ++slot)
		if (NWorld::CCreature *stack = Hero()->GetStack(slot); stack != nullptr && stack->GetCreature() == creature)
			joined += stack->GetCount();
	EXPECT_EQ(joined, before + count);
	// The join's "Join to you" message waits in the log.
	EXPECT_NE(dynamic_cast<NWorld::CHeroVisitDialogLogEntry *>(FirstEntry()), nullptr);
}

TEST_F(AdventureLogTest, DeclinedJoinersLeaveTheMapAndTheHeroGainsTheOfferedExperience)
{
	auto *monster = Find<NWorld::IAdvMapMonster>(MONSTER);
	auto *monsterObject = dynamic_cast<CObjectBase *>(monster);
	const int32_t experienceBefore = Hero()->GetInfo().nExperience;
	const int32_t goldBefore = human->GetResources().nGold;
	// 70 is the experience gained by declining. The price of 300 is set as well, so that the gold
	// check below shows a refusal costs nothing.
	screen->SetJoinQuestion(hero, monster, 3, NWorld::SResources(0, 0, 0, 0, 0, 0, 300), 70);
	ASSERT_TRUE(screen->OnMBNo(Answer("MB_No", 5)));
	EXPECT_EQ(transceiver->RunPosted(), (std::vector<bool>{true, true}));
	EXPECT_FALSE(OnFloor(monsterObject));
	EXPECT_EQ(Hero()->GetInfo().nExperience, experienceBefore + 70);
	EXPECT_EQ(human->GetResources().nGold, goldBefore);
}

TEST_F(AdventureLogTest, FleeingCreaturesLeaveWhenNotPursued)
{
	auto *monster = Find<NWorld::IAdvMapMonster>(MONSTER);
	auto *monsterObject = dynamic_cast<CObjectBase *>(monster);
	NWorld::OfferFleeFight(world, hero, monster);
	ASSERT_TRUE(screen->PresentLogEntry(FirstEntry()));
	// Runs whatever presenting the entry posted, so that the next RunPosted() returns only the
	// result of the answer's own command.
	transceiver->RunPosted();
	// The box's answer reaches the screen through its observers.
	ASSERT_TRUE(screen->ProcessEvent(Answer("MB_No", 4), screen.GetPtr()));
	EXPECT_EQ(transceiver->RunPosted(), std::vector<bool>{true});
	EXPECT_FALSE(OnFloor(monsterObject));
}

TEST_F(AdventureLogTest, AChestVisitWaitsForTheChestBoxAndItsAnswerPaysGoldOrExperience)
{
	// The visit itself only leaves an entry in the log; the payment comes later, through
	// TakeChest.
	NWorld::InteractWithObject(Object(CHEST), hero, world);
	auto *chest = dynamic_cast<NWorld::CChestDialogLogEntry *>(FirstEntry());
	ASSERT_NE(chest, nullptr);
	EXPECT_EQ(chest->GetHero(), dynamic_cast<CObjectBase *>(hero));
	EXPECT_TRUE(screen->PresentLogEntry(chest));
	// Presenting the entry posts its removal from the log. It is run at once, so the loop below
	// starts with an empty queue.
	EXPECT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CRemoveLogEntry)});
	transceiver->RunPosted();

	struct SCase
	{
		int32_t gold;
		int32_t experience;
	};
	// The two possible choices: all the gold and no experience, then the reverse. Both are paid to
	// the same hero in turn, hence the amounts are read afresh in each pass.
	for (const SCase &c : {SCase{chest->GetGold(), 0}, SCase{0, chest->GetExperience()}})
	{
		const int32_t goldBefore = human->GetResources().nGold;
		const int32_t experienceBefore = Hero()->GetInfo().nExperience;
		screen->TakeChest(dynamic_cast<CObjectBase *>(hero), c.gold, c.experience);
		ASSERT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CTakeChestCmd)});
		transceiver->RunPosted();
		EXPECT_EQ(human->GetResources().nGold, goldBefore + c.gold);
		EXPECT_EQ(Hero()->GetInfo().nExperience, experienceBefore + c.experience);
	}
}

TEST_F(AdventureLogTest, DwellingHiringAsksForWhatThePlayerCanPayAndPostsItAfterATrial)
{
	auto *dwelling = Find<NWorld::CAdvMapDwelling>(DWELLING);
	ASSERT_NE(dwelling, nullptr);
	ASSERT_TRUE(dwelling->CanHire());
	ASSERT_FALSE(dwelling->GetOffers().empty());
	const int32_t creature = dwelling->GetOffers()[0].GetFirstCreature();
	const NWorld::SResources price = NDb::Get<NDb::SCreature>(creature)->cost;
	ASSERT_GT(price.nGold, 0);
	// A new week fills the offer (and guards the dwelling again, which the
	// hiring does not look at).
	dwelling->WeeklyUpdate(world);
	const int32_t stock = dwelling->GetOffers()[0].available;
	// More than 5 must be on offer, otherwise the first case would be limited by the stock and not
	// by the player's gold.
	ASSERT_GT(stock, 5);
	const int32_t id = dwelling->GetObjectID();
	const std::u16string stockText = NStr::ToWideString(nstl::string(std::to_string(stock).c_str())).c_str();

	struct SCase
	{
		int32_t gold;
		int32_t buttons;
		std::u16string text;
		int32_t hired;
	};
	const std::u16string name = NWorld::GetCreatureName(creature).c_str();
	// With a price of 100 and a stock of 8, say, the three purses are 500, 1800 and 99 gold, and
	// the numbers hired are 5, 8 and 0.
	const SCase cases[] = {
		// Enough for 5: asked for 5, 5 hired and paid.
		{price.nGold * 5, 3, Title(u"Hiring") + u"|Do you want to hire 5 " + name + u"(s)?", 5},
		// More than enough: the whole offer.
		{price.nGold * (stock + 10), 3, Title(u"Hiring") + u"|Do you want to hire " + stockText + u" " + name + u"(s)?", stock},
		// Not enough for one: only Cancel.
		{price.nGold - 1, 2, u"You have not enough money to hire " + name + u"(s)?", 0},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.gold);
		// Only the gold is replaced; the player's other resources stay as they are.
		NWorld::SResources funds = human->GetResources();
		funds.nGold = c.gold;
		human->SetResources(funds);
		tracker->CommitVersion();
		CObj<NWorld::CHeroVisitDwellingDialogLogEntry> visit = new NWorld::CHeroVisitDwellingDialogLogEntry(
			tracker, human, nullptr, Hero(), dwelling, nstl::wstring(u"visit"));
		ASSERT_TRUE(screen->ShowInteractiveObjectDialog(visit));
		NUI::CWindowMessageBox *box = OpenBox();
		ASSERT_NE(box, nullptr);
		// Only the beginning is compared, so text that follows the expected part does not matter.
		EXPECT_EQ(BoxTexts(box).substr(0, c.text.size()), c.text);
		EXPECT_EQ(box->GetBoxId(), 2);
		// The dwelling goes by its world id, never by its address.
		EXPECT_EQ(box->GetParameter(), id);
		EXPECT_EQ(box->GetButtons(), c.buttons);
		CloseBoxes();
		transceiver->posted.clear();
		// With nothing to hire there is no "yes" to send, so the case ends with the look of the
		// box.
		if (c.hired == 0)
			continue;
		ASSERT_TRUE(screen->OnMBYes(Answer("MB_Yes", 2, id)));
		ASSERT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CHireCreaturesCmd)});
		// The handler tries the hire once before it posts the command. The counter is then reset,
		// so that the next pass expects 1 again.
		EXPECT_EQ(transceiver->nTrials, 1);
		transceiver->nTrials = 0;
		EXPECT_EQ(transceiver->RunPosted(), std::vector<bool>{true});
		// In the example above, 500 - 5 * 100 leaves 0 gold, and 1800 - 8 * 100 leaves 1000.
		EXPECT_EQ(human->GetResources().nGold, c.gold - c.hired * price.nGold);
		EXPECT_EQ(dwelling->GetOffers()[0].available, stock - c.hired);
		// Fills the offer up again: the next case, and the emptying of the dwelling after the
		// loop, both count on the full stock.
		dwelling->WeeklyUpdate(world);
	}
	// A hire the world refuses (nothing left to hire) is not posted; the player is told.
	dwelling->TakeCreatures(creature, stock);
	ASSERT_TRUE(screen->OnMBYes(Answer("MB_Yes", 2, id)));
	EXPECT_TRUE(transceiver->posted.empty());
	ASSERT_NE(OpenBox(), nullptr);
	EXPECT_EQ(BoxTexts(OpenBox()), u"Error occured due creature hiring");
	CloseBoxes();
	// A parameter that names no dwelling does nothing.
	ASSERT_TRUE(screen->OnMBYes(Answer("MB_Yes", 2, 999999)));
	EXPECT_TRUE(transceiver->posted.empty());
	EXPECT_EQ(OpenBox(), nullptr);
}

TEST_F(AdventureLogTest, CreaturesThatAreNotForSaleJoinTheSelectedHeroForNothing)
{
	constexpr int32_t THORNLING = 2;
	// A dwelling made for this test, offering nine creatures of the one kind.
	CObj<CGiftDwelling> gift = new CGiftDwelling(tracker, THORNLING, 9);
	tracker->CommitVersion();
	// With an empty purse, any charge would either stop the hire or show up in the comparison with
	// empty resources at the end.
	human->SetResources(NWorld::SResources());
	int32_t before = 0;
	for (int slot = 0; slot < 7; ++slot)
		if (NWorld::CCreature *stack = Hero()->GetStack(slot); stack != nullptr && stack->GetCreature() != nullptr &&
			stack->GetCreature()->GetRecordNumber() == THORNLING)
			before += stack->GetCount();
	// No box is opened first: the object id in the answer is enough for the handler to find the
	// dwelling.
	ASSERT_TRUE(screen->OnMBYes(Answer("MB_Yes", 2, gift->GetObjectID())));
	NUI::CWindowMessageBox *box = OpenBox();
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(BoxTexts(box), u"9 " + std::u16string(NWorld::GetCreatureName(THORNLING).c_str()) + u" join to you.");
	// Id 0 marks a plain notice: as the first test's table shows, "MB_Yes" for box 0 is not
	// handled.
	EXPECT_EQ(box->GetBoxId(), 0);
	EXPECT_EQ(box->GetButtons(), NUI::CWindowMessageBox::BUTTON_OK);
	ASSERT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CHireCreaturesCmd)});
	// Unlike a paid hire, a free one is posted without a trial.
	EXPECT_EQ(transceiver->nTrials, 0);
	EXPECT_EQ(transceiver->RunPosted(), std::vector<bool>{true});
	int32_t after = 0;
	for (int slot = 0; slot < 7; ++slot)
		if (NWorld::CCreature *stack = Hero()->GetStack(slot); stack != nullptr && stack->GetCreature() != nullptr &&
			stack->GetCreature()->GetRecordNumber() == THORNLING)
			after += stack->GetCount();
	EXPECT_EQ(after, before + 9);
	EXPECT_EQ(human->GetResources(), NWorld::SResources());
	EXPECT_EQ(gift->GetOffers()[0].available, 0);
}

TEST_F(AdventureLogTest, TheNotifyOperationsPostTheirCommands)
{
	EXPECT_TRUE(screen->ServeNetwork(0, 0));
	EXPECT_EQ(transceiver->nNetworkCalls, 1);
	// A spell cast on no target goes at once to tile (0, 0); a caster that is
	// no hero casts nothing.
	NDb::SSpell *spell = nullptr;
	// Takes the first record below 200 that is a spell needing no target for this hero; the loop
	// stops as soon as one is found, so the test is not tied to a particular record.
	for (int32_t record = 1; record < 200 && spell == nullptr; ++record)
		if (NDb::SSpell *candidate = NDb::Get<NDb::SSpell>(record);
			candidate != nullptr && !NWorld::IsSpellTargeted(Hero(), candidate))
			spell = candidate;
	ASSERT_NE(spell, nullptr);
	screen->OnSpellSelected(spell, Object(CHEST));
	EXPECT_TRUE(transceiver->posted.empty());
	screen->OnSpellSelected(spell, dynamic_cast<CObjectBase *>(hero));
	EXPECT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CCastAdvSpellCmd)});
	// An untargeted spell must not leave the screen waiting for a target.
	EXPECT_EQ(screen->PendingSpell(), nullptr);
}
} // namespace
