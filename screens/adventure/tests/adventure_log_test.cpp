// The adventure screen's presentation of the world log on demo map 149:
// visits and world events put entries into the log, and presenting one opens
// its box (remembering what the answer needs) or floats its message; entries
// of other players stay, and every entry shown leaves the log.
#include "screens/adventure/tests/adventure_log_fixture.h"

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

// Each case runs a whole cycle: the world adds an entry, presenting it opens a box and posts the
// removal, and running that removal leaves an empty log for the next case.
TEST_F(AdventureLogTest, VisitsAndMeetingsOpenTheirBoxesRememberTheQuestionAndLeaveTheLog)
{
	auto *monster = Find<NWorld::IAdvMapMonster>(MONSTER);
	auto *guarded = Find<NWorld::IAdvMapGuarded>(DWELLING);
	ASSERT_NE(monster, nullptr);
	ASSERT_NE(guarded, nullptr);
	// The same monster seen through its guard interface, to price its first stack. The price must
	// not be zero, or the paid join would be the same as the free one.
	auto *band = dynamic_cast<NWorld::IAdvMapGuarded *>(monster);
	const NWorld::SResources price = NWorld::GetJoinPrice(band->GetGuards()[0], false);
	ASSERT_FALSE(price.IsZero());
	struct SCase
	{
		const char *name;
		std::function<void()> happen;
		std::u16string texts;
		int32_t boxId;
		int32_t buttons;
	};
	// The lambdas run later, in the loop, and the order matters: the paid join comes last because
	// the checks after the loop read the question it leaves behind. Both joins use box 5.
	const std::vector<SCase> cases = {
		{"guards", [&] { NWorld::InteractWithObject(dynamic_cast<CObjectBase *>(guarded), hero, world); },
			u"<center>Building is guarded<br>Do you want to fight the guards?", 3, 3},
		{"flee", [&] { NWorld::OfferFleeFight(world, hero, monster); },
			u"<center>Creatures flee in fear of your great army.<br>Pursue and fight?", 4, 3},
		{"join free", [&] { NWorld::OfferJoin(world, hero, monster, 3, NWorld::SResources()); },
			u"<center>Creatures with desire of greater glory want to join!<br>Accept?", 5, 3},
		{"join for gold", [&] { NWorld::OfferJoin(world, hero, monster, 3, price); },
			u"<center>Creatures want to join for gold. Pay and join?", 5, 3},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		c.happen();
		CObjectBase *entry = FirstEntry();
		ASSERT_NE(entry, nullptr);
		EXPECT_TRUE(screen->PresentLogEntry(entry));
		EXPECT_EQ(screen->GetLastLogEntry(), entry);
		NUI::CWindowMessageBox *box = OpenBox();
		ASSERT_NE(box, nullptr);
		// Compares just the opening part, as long as the expected text; whatever the box shows
		// after it is left unchecked.
		EXPECT_EQ(BoxTexts(box).substr(0, c.texts.size()), c.texts);
		EXPECT_EQ(box->GetBoxId(), c.boxId);
		EXPECT_EQ(box->GetParameter(), 0);
		EXPECT_EQ(box->GetButtons(), c.buttons);
		EXPECT_EQ(screen->QuestionHero(), hero);
		// Presented once: the same entry again does nothing.
		EXPECT_FALSE(screen->PresentLogEntry(entry));
		// One removal after two presentations proves that the repeated call posted nothing.
		ASSERT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CRemoveLogEntry)});
		EXPECT_EQ(transceiver->RunPosted(), std::vector<bool>{true});
		EXPECT_EQ(FirstEntry(), nullptr);
		// Without this the next case's OpenBox could find the old box.
		CloseBoxes();
	}
	// The join with a price shows one picture per resource it asks.
	EXPECT_EQ(screen->QuestionMonster(), dynamic_cast<CObjectBase *>(monster));
	// The 3 is the value given to OfferJoin in the last case.
	EXPECT_EQ(screen->QuestionCount(), 3);
	EXPECT_EQ(screen->QuestionCost(), price);
	EXPECT_GT(screen->QuestionAmount(), 0);
	// Set by the first case and still there, since the flee and join questions do not clear it.
	EXPECT_EQ(screen->QuestionGuarded(), dynamic_cast<CObjectBase *>(guarded));
}

TEST_F(AdventureLogTest, MessagesFloatAtLeastSevenHundredMillisecondsApart)
{
	const CVec3 where(10, 12, 0);
	// These messages are handed to the screen directly and never enter the log, so the removals
	// are counted and cleared, not run.
	CObj<NWorld::CMessage> first = new NWorld::CMessage(tracker, nullptr, human, where, nstl::wstring(u"+500"));
	CObj<NWorld::CMessage> second = new NWorld::CMessage(tracker, nullptr, human, where, nstl::wstring(u"+3"));
	NUI::CFloatingIconList &icons = screen->GetFloatingIcons();
	transceiver->displayTime = 10000;
	// False does not mean that nothing happened: the icon appears and the removal is posted, as
	// the next checks show.
	EXPECT_FALSE(screen->PresentLogEntry(first));
	EXPECT_EQ(icons.GetCount(), 1);
	EXPECT_EQ(screen->GetLastLogEntry(), first.GetPtr());
	ASSERT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CRemoveLogEntry)});
	transceiver->posted.clear();
	// The first icon starts at 10200: the second waits until 10700.
	for (const uint32_t early : {10000u, 10300u, 10699u})
	{
		// A refused message adds no icon and posts no removal, so the same entry can be offered
		// again later.
		transceiver->displayTime = early;
		screen->PresentLogEntry(second);
		EXPECT_EQ(icons.GetCount(), 1) << early;
		EXPECT_TRUE(transceiver->posted.empty()) << early;
	}
	// The first message was presented at 10000, so 10699 is 699 ms later and refused, while 10700
	// is exactly 700 and accepted: the limit is inclusive.
	transceiver->displayTime = 10700;
	screen->PresentLogEntry(second);
	EXPECT_EQ(icons.GetCount(), 2);
	EXPECT_EQ(transceiver->posted.size(), 1u);
}

TEST_F(AdventureLogTest, AGoldPileFloatsItsGainAndAMessageOfAnotherPlayerIsNeitherShownNorRemoved)
{
	// The entry comes from a real visit to the pile, so this covers the world's side as well as
	// the screen's.
	NWorld::InteractWithObject(Object(GOLD_PILE), hero, world);
	auto *gain = dynamic_cast<NWorld::CMessage *>(FirstEntry());
	ASSERT_NE(gain, nullptr);
	screen->PresentLogEntry(gain);
	EXPECT_EQ(screen->GetFloatingIcons().GetCount(), 1);
	EXPECT_EQ(transceiver->RunPosted(), std::vector<bool>{true});

	// Another human at another machine: its message blocks this screen's log
	// until its own screen removes it.
	NWorld::IPlayer *other = NWorld::CreatePlayer(world, 3, NWorld::PLAYER_HUMAN);
	CObj<NWorld::CMessage> theirs = new NWorld::CMessage(tracker, nullptr, other, CVec3(2, 2, 0), nstl::wstring(u"+9"));
	world->GetWorldLog()->AddIfHuman(other, theirs);
	// Moves the clock from 10000 to 15000, far past the 700 ms gap, so the refusal below can come
	// from the message's owner and not from the timing.
	transceiver->displayTime += 5000;
	EXPECT_FALSE(screen->PresentLogEntry(FirstEntry()));
	// The entry is remembered as the last one even though it was not shown.
	EXPECT_EQ(screen->GetLastLogEntry(), theirs.GetPtr());
	EXPECT_EQ(screen->GetFloatingIcons().GetCount(), 1);
	EXPECT_TRUE(transceiver->posted.empty());
	EXPECT_EQ(FirstEntry(), theirs.GetPtr());
	// A dialog of the other player is not shown either and stays.
	CObj<NWorld::CFleeFightDialogLogEntry> question =
		new NWorld::CFleeFightDialogLogEntry(tracker, other, hero, Find<NWorld::IAdvMapMonster>(MONSTER));
	// This question was never added to the log; the call checks the dialog path by itself, without
	// PresentLogEntry.
	EXPECT_FALSE(screen->ShowInteractiveObjectDialog(question));
	EXPECT_EQ(OpenBox(), nullptr);
	EXPECT_TRUE(transceiver->posted.empty());
}

TEST_F(AdventureLogTest, AComputerPlayersDialogsNeverReachTheLog)
{
	NWorld::IPlayer *computer = world->GetPlayer(2);
	ASSERT_NE(computer, nullptr);
	CObj<NWorld::CFleeFightDialogLogEntry> question =
		new NWorld::CFleeFightDialogLogEntry(tracker, computer, hero, Find<NWorld::IAdvMapMonster>(MONSTER));
	// Uses Add and not AddIfHuman, so the check covers the refusal made by Add itself.
	world->GetWorldLog()->Add(question);
	EXPECT_EQ(FirstEntry(), nullptr);
}

TEST_F(AdventureLogTest, ADwellingWithNoCreaturesLeftShowsNothingButLeavesTheLog)
{
	auto *dwelling = Find<NWorld::CAdvMapDwelling>(DWELLING);
	ASSERT_NE(dwelling, nullptr);
	// Takes each offer's full available count, so the dwelling has nothing left by the time the
	// visit is shown.
	for (const NWorld::SRecruitOffer &offer : dwelling->GetOffers())
		dwelling->TakeCreatures(offer.GetFirstCreature(), offer.available);
	ASSERT_FALSE(dwelling->HasCreatures());
	CObj<NWorld::CHeroVisitDwellingDialogLogEntry> visit =
		new NWorld::CHeroVisitDwellingDialogLogEntry(tracker, human, nullptr, Hero(), dwelling, nstl::wstring(u"visit"));
	// True goes with the posted removal here, not with an open box; otherwise an empty dwelling
	// would keep its entry at the head of the log.
	EXPECT_TRUE(screen->ShowInteractiveObjectDialog(visit));
	EXPECT_EQ(OpenBox(), nullptr);
	EXPECT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CRemoveLogEntry)});
}

TEST_F(AdventureLogTest, LevelUpsWaitForTheLevelBeforeThemAndTheChoiceRaisesTheHero)
{
	// Entries are judged against the hero's current level: for a hero of level 1, the entry for
	// level 2 may be shown and the one for level 3 must wait.
	const int32_t level = Hero()->GetInfo().nLevel;
	const nstl::vector<NWorld::CLevelUpDialogLogEntry::TChoice> choices;
	CObj<NWorld::CLevelUpDialogLogEntry> next =
		new NWorld::CLevelUpDialogLogEntry(tracker, human, nullptr, Hero(), level + 1, 1, choices);
	CObj<NWorld::CLevelUpDialogLogEntry> later =
		new NWorld::CLevelUpDialogLogEntry(tracker, human, nullptr, Hero(), level + 2, 0, choices);
	EXPECT_TRUE(NUI::MayShowDialogEntryNow(next));
	EXPECT_FALSE(NUI::MayShowDialogEntryNow(later));
	EXPECT_FALSE(screen->PresentLogEntry(later));
	// Unlike another player's message, a level-up that has to wait is not remembered as the last
	// entry, so it can be presented again.
	EXPECT_EQ(screen->GetLastLogEntry(), nullptr);
	EXPECT_TRUE(transceiver->posted.empty());

	EXPECT_TRUE(screen->PresentLogEntry(next));
	EXPECT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CRemoveLogEntry)});
	transceiver->posted.clear();
	// Read before the command runs, because Upgrade merely posts it. The final 1 passed to Upgrade
	// is the stat kind, Offence, which the entry was also built with.
	const int32_t offence = Hero()->GetInfo().nOffence;
	screen->Upgrade(Hero(), level + 1, 0, 1);
	ASSERT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CLevelUpCmd)});
	EXPECT_EQ(transceiver->RunPosted(), std::vector<bool>{true});
	EXPECT_EQ(Hero()->GetInfo().nLevel, level + 1);
	EXPECT_EQ(Hero()->GetInfo().nOffence, offence + 1);
	// The entry itself has not changed; the hero's new level makes it the next one.
	EXPECT_TRUE(NUI::MayShowDialogEntryNow(later));
}

// Entries go straight to ShowInteractiveObjectDialog and not through the log, so the posted
// commands are compared by type and order and then dropped without running.
TEST_F(AdventureLogTest, OtherEntriesShowTheirFixedBoxesAndACutSceneBecomesACommand)
{
	struct SCase
	{
		const char *name;
		CObj<NWorld::IWorldDialogLogEntry> entry;
		std::u16string text; // empty: no box
		int32_t boxId;
		TKinds commands;
	};
	// The cut scene has to post its enter command before the removal, since the lists are compared
	// in order. Its empty text selects the branch that expects no box, where the box number is not
	// read.
	const std::vector<SCase> cases = {
		{"interactive", new NWorld::CInteractiveDialogLogEntry(tracker, human, nullptr, nullptr, nullptr),
			u"You are touching unknown interactive object.", 0, {typeid(NWorld::CRemoveLogEntry)}},
		{"victory", new NWorld::CVictoryDialogLogEntry(tracker, human, nullptr, nstl::wstring(u"Mission Complete!")),
			u"Mission Complete!", 7, {typeid(NWorld::CRemoveLogEntry)}},
		{"hero visit", new NWorld::CHeroVisitDialogLogEntry(tracker, human, nullptr, nstl::wstring(u"Shrine"),
						   nstl::wstring(u"You learn a spell.")),
			Title(u"Shrine") + u"|You learn a spell.", 0, {typeid(NWorld::CRemoveLogEntry)}},
		{"cut scene", new NWorld::CCutSceneLogEntry(tracker, human, 1), u"", 0,
			{typeid(NWorld::CEnterCutsceneCmd), typeid(NWorld::CRemoveLogEntry)}},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_TRUE(screen->ShowInteractiveObjectDialog(c.entry));
		NUI::CWindowMessageBox *box = OpenBox();
		if (c.text.empty())
			EXPECT_EQ(box, nullptr);
		else
		{
			ASSERT_NE(box, nullptr);
			// Here the whole text must match, including the separator between title and body.
			EXPECT_EQ(BoxTexts(box), c.text);
			EXPECT_EQ(box->GetBoxId(), c.boxId);
			EXPECT_EQ(box->GetButtons(), NUI::CWindowMessageBox::BUTTON_OK);
		}
		EXPECT_EQ(transceiver->Kinds(), c.commands);
		transceiver->posted.clear();
		CloseBoxes();
	}
}
// Both choices are played in turn in the same world, so amounts are checked as differences and the
// log is emptied at the end of each pass.
TEST_F(AdventureLogTest, AChestVisitOpensTheChestBoxWhoseChoiceTheWorldPays)
{
	struct SCase
	{
		bool gold;
	};
	for (const SCase c : {SCase{true}, SCase{false}})
	{
		SCOPED_TRACE(c.gold ? "gold" : "experience");
		// Gold and experience differ, 1500 and 1000, so mixing them up anywhere between entry, box
		// and command would show.
		CObj<NWorld::CChestDialogLogEntry> chest =
			new NWorld::CChestDialogLogEntry(tracker, human, nullptr, dynamic_cast<CObjectBase *>(hero), 1500, 1000);
		world->GetWorldLog()->Add(chest);
		ASSERT_TRUE(screen->PresentLogEntry(FirstEntry()));
		auto *box = dynamic_cast<NUI::CChestBox *>(window->FindWindow("ChestBox", true));
		ASSERT_NE(box, nullptr);
		EXPECT_EQ(box->GetHero(), dynamic_cast<CObjectBase *>(hero));
		EXPECT_EQ(box->GetGold(), 1500);
		EXPECT_EQ(box->GetExperience(), 1000);
		ASSERT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CRemoveLogEntry)});
		// Runs the removal now, so the list checked after the choice holds nothing but the chest
		// command.
		transceiver->RunPosted();

		// Taken before the click, as the starting point for both passes.
		const int32_t goldBefore = human->GetResources().nGold;
		const int32_t experienceBefore = Hero()->GetInfo().nExperience;
		// The click picks the reward and the OK message confirms it; together they must post
		// exactly one command and close the box.
		Press(c.gold ? box->GetGoldPicture() : box->GetExperiencePicture());
		Post("MB_Button_Ok");
		EXPECT_EQ(window->FindWindow("ChestBox", true), nullptr);
		ASSERT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CTakeChestCmd)});
		EXPECT_EQ(transceiver->RunPosted(), std::vector<bool>{true});
		// The gold pass adds 1500 gold and no experience; the other adds 1000 experience and no
		// gold.
		EXPECT_EQ(human->GetResources().nGold, goldBefore + (c.gold ? 1500 : 0));
		EXPECT_EQ(Hero()->GetInfo().nExperience, experienceBefore + (c.gold ? 0 : 1000));
		// Experience may have brought a level-up: not this test's concern.
		while (FirstEntry() != nullptr)
			world->GetWorldLog()->RemoveFirst();
	}
}

// Follows a level-up from its cause to its effect: experience from a chest makes the world add the
// entry, the box offers the skills, and the confirmed choice is run as a command.
TEST_F(AdventureLogTest, ALevelUpOpensTheLevelUpBoxAndTheChosenSkillRaisesTheHero)
{
	const int32_t level = Hero()->GetInfo().nLevel;
	// Enough experience for the next level: the world offers the level-up.
	screen->TakeChest(dynamic_cast<CObjectBase *>(hero), 0, 2000);
	ASSERT_EQ(transceiver->RunPosted(), std::vector<bool>{true});
	CObjectBase *entry = FirstEntry();
	// Drops whatever stands before the level-up, directly and without commands. If there is none
	// the loop ends on null and the assertion below fails.
	while (entry != nullptr && dynamic_cast<NWorld::CLevelUpDialogLogEntry *>(entry) == nullptr)
	{
		world->GetWorldLog()->RemoveFirst();
		entry = FirstEntry();
	}
	auto *levelUp = dynamic_cast<NWorld::CLevelUpDialogLogEntry *>(entry);
	ASSERT_NE(levelUp, nullptr);
	ASSERT_EQ(levelUp->GetLevel(), level + 1);
	ASSERT_FALSE(levelUp->GetChoices().empty());
	const int32_t skill = levelUp->GetChoices()[0].first;
	// The primary stat of the level: 0 Defence, 1 Offence, 2 Knowledge, 3 SpellPower.
	auto statOf = [this](int32_t kind) {
		// Fetches the hero's info on every call, so the same lambda gives the value before and
		// after the upgrade.
		const NWorld::SHeroInfo &info = Hero()->GetInfo();
		const int32_t stats[] = {info.nDefence, info.nOffence, info.nKnowledge, info.nSpellPower};
		return stats[kind];
	};
	const int32_t stat = levelUp->GetStat();
	// Guards the index into the four-element array in statOf.
	ASSERT_TRUE(stat >= 0 && stat < 4);
	const int32_t statBefore = statOf(stat);

	ASSERT_TRUE(screen->PresentLogEntry(entry));
	auto *box = dynamic_cast<NUI::CLevelUpBox *>(window->FindWindow("LevelUpBox", true));
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(box->GetHero(), Hero());
	EXPECT_EQ(box->GetLevel(), level + 1);
	// Runs the posted removal, leaving the list empty for the check on the level-up command.
	transceiver->RunPosted();
	ASSERT_FALSE(box->GetChoiceWindows().empty());
	Press(box->GetChoiceWindows()[0]);
	// The first window, index 0, is reported as selection 1.
	EXPECT_EQ(box->GetSelected(), 1);
	// This box is confirmed by the EndOfTurn message, not by the MB_Button_Ok that the chest box
	// takes.
	Post("EndOfTurn");
	EXPECT_EQ(window->FindWindow("LevelUpBox", true), nullptr);
	ASSERT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CLevelUpCmd)});
	EXPECT_EQ(transceiver->RunPosted(), std::vector<bool>{true});
	EXPECT_EQ(Hero()->GetInfo().nLevel, level + 1);
	// A lower bound, because the hero may already have had the offered skill; the stat, in
	// contrast, must rise by exactly one.
	EXPECT_GE(Hero()->GetSkillLevel(skill), 1);
	EXPECT_EQ(statOf(stat), statBefore + 1);
}
} // namespace
