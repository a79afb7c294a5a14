// The adventure screen's world log on demo map 149: visits and world events
// put entries into the log, presenting one opens its box or floats its
// message, and the answers of the boxes and the upgrade boxes become world
// commands whose effect is checked on the world.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "misc/string_utils.h"
#include "screens/adventure/adventure_screen.h"
#include "screens/adventure/log_presentation.h"
#include "screens/boxes/message_box.h"
#include "ui/tests/ml_test_font.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/window_screen.h"
#include "widgets/static_text.h"
#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/adv_map_dwelling.h"
#include "world/advmap/attack_hero_cmd.h"
#include "world/advmap/dialog_entries.h"
#include "world/advmap/hero_arrival.h"
#include "world/advmap/hero_map_commands.h"
#include "world/advmap/hire_creatures_cmd.h"
#include "world/advmap/visit_commands.h"
#include "world/combat/combat_abilities.h"
#include "world/records/db_spell.h"
#include "world/game/game_control_commands.h"
#include "world/game/world.h"
#include "world/game/world_population.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/message.h"
#include "world/kingdom/player.h"
#include "world/kingdom/world_log.h"
#include "world/records/db_map_desc.h"
#include "world/state/version_tracker.h"
#include "world/state/world_cmd.h"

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
using NWorld::CWorldCmd;

constexpr int32_t MAP = 149;
// The demo boxes screen stands in for the adventure screen's window.
constexpr int32_t WINDOW_RECORD = 2001;
constexpr int32_t HERO = 14903;
constexpr int32_t CHEST = 14917;
constexpr int32_t GOLD_PILE = 14915;
constexpr int32_t MONSTER = 14922;
// An unowned dwelling kept by guards.
constexpr int32_t DWELLING = 14912;

// Records every command posted; a trial runs on the world and is rolled back.
class CRecordingTransceiver : public NWorld::ITransceiver
{
	OBJECT_NOCOPY_METHODS(CRecordingTransceiver);

public:
	NWorld::IRMVersionTracker *pTracker = nullptr;
	std::vector<CObj<CWorldCmd>> posted;
	uint32_t displayTime = 10000;
	int nTrials = 0;
	int nNetworkCalls = 0;

	void AddCommand(CWorldCmd *command) override { posted.push_back(command); }
	bool ExecuteNow(CWorldCmd *command) override
	{
		++nTrials;
		return NWorld::TryExecuteCommand(pTracker, command);
	}
	void ProcessNetwork() override { ++nNetworkCalls; }
	uint32_t GetDisplayTime() override { return displayTime; }

	std::vector<std::type_index> Kinds() const
	{
		std::vector<std::type_index> kinds;
		for (const CObj<CWorldCmd> &command : posted)
			kinds.emplace_back(typeid(*command.GetPtr()));
		return kinds;
	}
	// Runs the posted commands in order as a segment would; their answers.
	std::vector<bool> RunPosted()
	{
		std::vector<CObj<CWorldCmd>> running;
		running.swap(posted);
		std::vector<bool> answers;
		for (const CObj<CWorldCmd> &command : running)
			answers.push_back(NWorld::ExecuteCommand(pTracker, command));
		return answers;
	}
	int Serialize(IBinSaver &) override { return 0; }
};

// A dwelling whose creatures are not for sale (no demo map has one): they
// join the hero who visits it.
class CGiftDwelling : public NWorld::CRMBase, public NWorld::IAdvMapDwelling
{
	OBJECT_BASIC_METHODS(CGiftDwelling);

public:
	CGiftDwelling() = default;
	CGiftDwelling(NWorld::CRMVersionTracker *tracker, int32_t creature, int32_t count) : CRMBase(tracker)
	{
		offers.push_back(NWorld::SRecruitOffer());
		offers.back().available = count;
		offers.back().creatures.push_back(creature);
	}
	const nstl::vector<NWorld::SRecruitOffer> &GetOffers() override { return offers; }
	bool CanHire() override { return false; }
	void TakeCreatures(int32_t, int32_t count) override
	{
		MarkChanged();
		offers[0].available -= count;
	}
	void AdjustOwnerTowns(NWorld::IWorld *, int32_t) override {}
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<NWorld::CRMBase>(this);
		saver.Add(2, &offers);
		return 0;
	}

private:
	nstl::vector<NWorld::SRecruitOffer> offers;
};

// The adventure screen over a world it did not build itself.
class CLogTestScreen : public NUI::CAdventureScreen
{
	OBJECT_NOCOPY_METHODS(CLogTestScreen);

public:
	void Attach(NWorld::IWorld *newWorld, NWorld::IPlayer *newPlayer, NWorld::ITransceiver *through, NUI::IWindow *window)
	{
		world = newWorld;
		player = newPlayer;
		transceiver = through;
		screenWindow = window;
	}
	void Select(CObjectBase *object) { selected = object; }
	NWorld::IAdvMapHero *QuestionHero() const { return questionHero; }
	CObjectBase *QuestionMonster() const { return dynamic_cast<CObjectBase *>(questionMonster.GetPtr()); }
	CObjectBase *QuestionGuarded() const { return dynamic_cast<CObjectBase *>(questionGuarded.GetPtr()); }
	int32_t QuestionCount() const { return questionCount; }
	const NWorld::SResources &QuestionCost() const { return questionCost; }
	int32_t QuestionAmount() const { return questionAmount; }
	void SetJoinQuestion(NWorld::IAdvMapHero *hero, NWorld::IAdvMapMonster *monster, int32_t slot,
		const NWorld::SResources &cost, int32_t amount)
	{
		questionHero = hero;
		questionMonster = monster;
		questionCount = slot;
		questionCost = cost;
		questionAmount = amount;
	}
	void SetGuardedQuestion(NWorld::IAdvMapHero *hero, NWorld::IAdvMapGuarded *guarded)
	{
		questionHero = hero;
		questionGuarded = guarded;
	}
	NDb::SSpell *PendingSpell() const { return pendingSpell; }
};

class AdventureLogTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		if (!NDataStorage::Mount(ENGINE_BINARY_DIR "/data") || NDb::GetRecordObject(NDb::SAdvMapDesc::typeID, MAP) == nullptr)
			GTEST_SKIP() << "the demo database is not built";
		NDb::PostLoadAll();
		previousTable = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&fonts);
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
		NInput::ClearMessages();
		factory = new NUI::CUIFactory();
		CObj<NUI::IWindow> made = factory->CreateScreen(NDb::Get<NDb::SWindowScreen>(WINDOW_RECORD), nullptr, nullptr);
		window = dynamic_cast<NUI::CWindowScreen *>(made.GetPtr());
		ASSERT_TRUE(window);

		tracker = NWorld::CreateVersionTracker();
		world = NWorld::CreateWorld(tracker, 3, 0);
		human = NWorld::CreatePlayer(world, 1, NWorld::PLAYER_HUMAN);
		NWorld::CreatePlayer(world, 2, NWorld::PLAYER_COMPUTER);
		NWorld::PopulateWorldFromMap(world, MAP, false);
		tracker->CommitVersion();
		transceiver = new CRecordingTransceiver();
		transceiver->pTracker = tracker;
		screen = new CLogTestScreen();
		screen->Attach(world, human, transceiver, window);
		hero = Find<NWorld::IAdvMapHero>(HERO);
		ASSERT_NE(hero, nullptr);
		screen->Select(dynamic_cast<CObjectBase *>(hero));
	}
	void TearDown() override
	{
		NInput::ClearMessages();
		screen = nullptr;
		transceiver = nullptr;
		world = nullptr;
		tracker = nullptr;
		window = nullptr;
		factory = nullptr;
		if (previousTable != nullptr)
			NUI::SetMLFontTable(previousTable);
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}

	// The map object placed from the record (null: none).
	template <class T> T *Find(int32_t placedRecord)
	{
		for (const CObj<CObjectBase> &object : world->GetFloor(0)->GetObjects())
		{
			auto *placed = dynamic_cast<NWorld::IDatabaseID *>(object.GetPtr());
			if (placed != nullptr && placed->GetRecordNumber() == placedRecord)
				return dynamic_cast<T *>(object.GetPtr());
		}
		return nullptr;
	}
	bool OnFloor(CObjectBase *object)
	{
		for (const CObj<CObjectBase> &placed : world->GetFloor(0)->GetObjects())
			if (placed.GetPtr() == object)
				return true;
		return false;
	}
	CObjectBase *FirstEntry() { return world->GetWorldLog()->GetFirst(); }
	NUI::CWindowMessageBox *OpenBox() { return dynamic_cast<NUI::CWindowMessageBox *>(window->FindWindow("MessageBox", true)); }
	// Every text the box shows, joined by "|".
	static std::u16string Title(const char16_t *title) { return std::u16string(NUI::BOX_TITLE_FONT) + title; }
	static std::u16string BoxTexts(NUI::CWindowMessageBox *box)
	{
		std::u16string texts;
		for (int i = 0; i < NUI::CWindowMessageBox::TEXT_WINDOWS; ++i)
			if (NWidgets::CWindowStaticText *text = box->GetTextWindow(i); text != nullptr && !text->GetTextRef().empty())
			{
				if (!texts.empty())
					texts += u"|";
				texts += text->GetTextRef().c_str();
			}
		return texts;
	}
	void CloseBoxes()
	{
		while (NUI::IWindow *box = window->FindWindow("MessageBox", true))
			box->GetParent()->RemoveChild(box);
	}
	NWorld::CHero *Hero() { return hero->GetHero(); }
	CObjectBase *Object(int32_t placedRecord) { return Find<CObjectBase>(placedRecord); }
	static SGameMessage Answer(const char *name, int32_t box, int32_t parameter = 0)
	{
		return NInput::MakeMessage(name, box, parameter, GMK_KEY_WINDOW_EVENT);
	}

	NUITest::CFixedFontTable fonts;
	NUI::IMLFontTable *previousTable = nullptr;
	CObj<NUI::CUIFactory> factory;
	CObj<NUI::CWindowScreen> window;
	CObj<NWorld::CRMVersionTracker> tracker;
	CObj<NWorld::CWorld> world;
	NWorld::IPlayer *human = nullptr;
	CObj<CRecordingTransceiver> transceiver;
	CObj<CLogTestScreen> screen;
	NWorld::IAdvMapHero *hero = nullptr;
};

using TKinds = std::vector<std::type_index>;

TEST_F(AdventureLogTest, VisitsAndMeetingsOpenTheirBoxesRememberTheQuestionAndLeaveTheLog)
{
	auto *monster = Find<NWorld::IAdvMapMonster>(MONSTER);
	auto *guarded = Find<NWorld::IAdvMapGuarded>(DWELLING);
	ASSERT_NE(monster, nullptr);
	ASSERT_NE(guarded, nullptr);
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
		EXPECT_EQ(BoxTexts(box).substr(0, c.texts.size()), c.texts);
		EXPECT_EQ(box->GetBoxId(), c.boxId);
		EXPECT_EQ(box->GetParameter(), 0);
		EXPECT_EQ(box->GetButtons(), c.buttons);
		EXPECT_EQ(screen->QuestionHero(), hero);
		// Presented once: the same entry again does nothing.
		EXPECT_FALSE(screen->PresentLogEntry(entry));
		ASSERT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CRemoveLogEntry)});
		EXPECT_EQ(transceiver->RunPosted(), std::vector<bool>{true});
		EXPECT_EQ(FirstEntry(), nullptr);
		CloseBoxes();
	}
	// The join with a price shows one picture per resource it asks.
	EXPECT_EQ(screen->QuestionMonster(), dynamic_cast<CObjectBase *>(monster));
	EXPECT_EQ(screen->QuestionCount(), 3);
	EXPECT_EQ(screen->QuestionCost(), price);
	EXPECT_GT(screen->QuestionAmount(), 0);
	EXPECT_EQ(screen->QuestionGuarded(), dynamic_cast<CObjectBase *>(guarded));
}

TEST_F(AdventureLogTest, TheAnswersOfTheQuestionBoxesBecomeTheirWorldCommands)
{
	auto *monster = Find<NWorld::IAdvMapMonster>(MONSTER);
	auto *guarded = Find<NWorld::IAdvMapGuarded>(DWELLING);
	auto *monsterObject = dynamic_cast<CObjectBase *>(monster);
	auto *band = dynamic_cast<NWorld::IAdvMapGuarded *>(monster);
	ASSERT_NE(band, nullptr);
	const NWorld::SResources price(0, 0, 0, 0, 0, 0, 300);
	struct SCase
	{
		const char *answer;
		int32_t box;
		bool handled;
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
		screen->SetJoinQuestion(hero, monster, 3, price, 700);
		screen->SetGuardedQuestion(hero, guarded);
		const bool yes = std::string(c.answer) == "MB_Yes";
		const SGameMessage message = Answer(c.answer, c.box);
		EXPECT_EQ(yes ? screen->OnMBYes(message) : screen->OnMBNo(message), c.handled);
		EXPECT_EQ(transceiver->Kinds(), c.commands);
		transceiver->posted.clear();
	}
	// The attacks name the hero and the object the question was about.
	screen->OnMBYes(Answer("MB_Yes", 4));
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
	NDb::SCreature *creature = band->GetGuards()[0]->GetCreature();
	const int32_t count = band->GetGuards()[0]->GetCount();
	const NWorld::SResources price(0, 0, 0, 0, 0, 0, 300);
	human->SetResources(NWorld::SResources(0, 0, 0, 0, 0, 0, 1000));
	const int32_t goldBefore = human->GetResources().nGold;
	int32_t before = 0;
	for (int slot = 0; slot < 7; ++slot)
		if (NWorld::CCreature *stack = Hero()->GetStack(slot); stack != nullptr && stack->GetCreature() == creature)
			before += stack->GetCount();

	screen->SetJoinQuestion(hero, monster, 3, price, 700);
	ASSERT_TRUE(screen->OnMBYes(Answer("MB_Yes", 5)));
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
	transceiver->RunPosted();
	// The box's answer reaches the screen through its observers.
	ASSERT_TRUE(screen->ProcessEvent(Answer("MB_No", 4), screen.GetPtr()));
	EXPECT_EQ(transceiver->RunPosted(), std::vector<bool>{true});
	EXPECT_FALSE(OnFloor(monsterObject));
}

TEST_F(AdventureLogTest, AChestVisitWaitsForTheChestBoxAndItsAnswerPaysGoldOrExperience)
{
	NWorld::InteractWithObject(Object(CHEST), hero, world);
	auto *chest = dynamic_cast<NWorld::CChestDialogLogEntry *>(FirstEntry());
	ASSERT_NE(chest, nullptr);
	EXPECT_EQ(chest->GetHero(), dynamic_cast<CObjectBase *>(hero));
	EXPECT_TRUE(screen->PresentLogEntry(chest));
	EXPECT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CRemoveLogEntry)});
	transceiver->RunPosted();

	struct SCase
	{
		int32_t gold;
		int32_t experience;
	};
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

TEST_F(AdventureLogTest, MessagesFloatAtLeastSevenHundredMillisecondsApart)
{
	const CVec3 where(10, 12, 0);
	CObj<NWorld::CMessage> first = new NWorld::CMessage(tracker, nullptr, human, where, nstl::wstring(u"+500"));
	CObj<NWorld::CMessage> second = new NWorld::CMessage(tracker, nullptr, human, where, nstl::wstring(u"+3"));
	NUI::CFloatingIconList &icons = screen->GetFloatingIcons();
	transceiver->displayTime = 10000;
	EXPECT_FALSE(screen->PresentLogEntry(first));
	EXPECT_EQ(icons.GetCount(), 1);
	EXPECT_EQ(screen->GetLastLogEntry(), first.GetPtr());
	ASSERT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CRemoveLogEntry)});
	transceiver->posted.clear();
	// The first icon starts at 10200: the second waits until 10700.
	for (const uint32_t early : {10000u, 10300u, 10699u})
	{
		transceiver->displayTime = early;
		screen->PresentLogEntry(second);
		EXPECT_EQ(icons.GetCount(), 1) << early;
		EXPECT_TRUE(transceiver->posted.empty()) << early;
	}
	transceiver->displayTime = 10700;
	screen->PresentLogEntry(second);
	EXPECT_EQ(icons.GetCount(), 2);
	EXPECT_EQ(transceiver->posted.size(), 1u);
}

TEST_F(AdventureLogTest, AGoldPileFloatsItsGainAndAMessageOfAnotherPlayerIsNeitherShownNorRemoved)
{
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
	transceiver->displayTime += 5000;
	EXPECT_FALSE(screen->PresentLogEntry(FirstEntry()));
	EXPECT_EQ(screen->GetLastLogEntry(), theirs.GetPtr());
	EXPECT_EQ(screen->GetFloatingIcons().GetCount(), 1);
	EXPECT_TRUE(transceiver->posted.empty());
	EXPECT_EQ(FirstEntry(), theirs.GetPtr());
	// A dialog of the other player is not shown either and stays.
	CObj<NWorld::CFleeFightDialogLogEntry> question =
		new NWorld::CFleeFightDialogLogEntry(tracker, other, hero, Find<NWorld::IAdvMapMonster>(MONSTER));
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
	world->GetWorldLog()->Add(question);
	EXPECT_EQ(FirstEntry(), nullptr);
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
		NWorld::SResources funds = human->GetResources();
		funds.nGold = c.gold;
		human->SetResources(funds);
		tracker->CommitVersion();
		CObj<NWorld::CHeroVisitDwellingDialogLogEntry> visit = new NWorld::CHeroVisitDwellingDialogLogEntry(
			tracker, human, nullptr, Hero(), dwelling, nstl::wstring(u"visit"));
		ASSERT_TRUE(screen->ShowInteractiveObjectDialog(visit));
		NUI::CWindowMessageBox *box = OpenBox();
		ASSERT_NE(box, nullptr);
		EXPECT_EQ(BoxTexts(box).substr(0, c.text.size()), c.text);
		EXPECT_EQ(box->GetBoxId(), 2);
		// The dwelling goes by its world id, never by its address.
		EXPECT_EQ(box->GetParameter(), id);
		EXPECT_EQ(box->GetButtons(), c.buttons);
		CloseBoxes();
		transceiver->posted.clear();
		if (c.hired == 0)
			continue;
		ASSERT_TRUE(screen->OnMBYes(Answer("MB_Yes", 2, id)));
		ASSERT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CHireCreaturesCmd)});
		EXPECT_EQ(transceiver->nTrials, 1);
		transceiver->nTrials = 0;
		EXPECT_EQ(transceiver->RunPosted(), std::vector<bool>{true});
		EXPECT_EQ(human->GetResources().nGold, c.gold - c.hired * price.nGold);
		EXPECT_EQ(dwelling->GetOffers()[0].available, stock - c.hired);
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
	CObj<CGiftDwelling> gift = new CGiftDwelling(tracker, THORNLING, 9);
	tracker->CommitVersion();
	human->SetResources(NWorld::SResources());
	int32_t before = 0;
	for (int slot = 0; slot < 7; ++slot)
		if (NWorld::CCreature *stack = Hero()->GetStack(slot); stack != nullptr && stack->GetCreature() != nullptr &&
			stack->GetCreature()->GetRecordNumber() == THORNLING)
			before += stack->GetCount();
	ASSERT_TRUE(screen->OnMBYes(Answer("MB_Yes", 2, gift->GetObjectID())));
	NUI::CWindowMessageBox *box = OpenBox();
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(BoxTexts(box), u"9 " + std::u16string(NWorld::GetCreatureName(THORNLING).c_str()) + u" join to you.");
	EXPECT_EQ(box->GetBoxId(), 0);
	EXPECT_EQ(box->GetButtons(), NUI::CWindowMessageBox::BUTTON_OK);
	ASSERT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CHireCreaturesCmd)});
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

TEST_F(AdventureLogTest, ADwellingWithNoCreaturesLeftShowsNothingButLeavesTheLog)
{
	auto *dwelling = Find<NWorld::CAdvMapDwelling>(DWELLING);
	ASSERT_NE(dwelling, nullptr);
	for (const NWorld::SRecruitOffer &offer : dwelling->GetOffers())
		dwelling->TakeCreatures(offer.GetFirstCreature(), offer.available);
	ASSERT_FALSE(dwelling->HasCreatures());
	CObj<NWorld::CHeroVisitDwellingDialogLogEntry> visit =
		new NWorld::CHeroVisitDwellingDialogLogEntry(tracker, human, nullptr, Hero(), dwelling, nstl::wstring(u"visit"));
	EXPECT_TRUE(screen->ShowInteractiveObjectDialog(visit));
	EXPECT_EQ(OpenBox(), nullptr);
	EXPECT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CRemoveLogEntry)});
}

TEST_F(AdventureLogTest, LevelUpsWaitForTheLevelBeforeThemAndTheChoiceRaisesTheHero)
{
	const int32_t level = Hero()->GetInfo().nLevel;
	const nstl::vector<NWorld::CLevelUpDialogLogEntry::TChoice> choices;
	CObj<NWorld::CLevelUpDialogLogEntry> next =
		new NWorld::CLevelUpDialogLogEntry(tracker, human, nullptr, Hero(), level + 1, 1, choices);
	CObj<NWorld::CLevelUpDialogLogEntry> later =
		new NWorld::CLevelUpDialogLogEntry(tracker, human, nullptr, Hero(), level + 2, 0, choices);
	EXPECT_TRUE(NUI::MayShowDialogEntryNow(next));
	EXPECT_FALSE(NUI::MayShowDialogEntryNow(later));
	EXPECT_FALSE(screen->PresentLogEntry(later));
	EXPECT_EQ(screen->GetLastLogEntry(), nullptr);
	EXPECT_TRUE(transceiver->posted.empty());

	EXPECT_TRUE(screen->PresentLogEntry(next));
	EXPECT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CRemoveLogEntry)});
	transceiver->posted.clear();
	const int32_t offence = Hero()->GetInfo().nOffence;
	screen->Upgrade(Hero(), level + 1, 0, 1);
	ASSERT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CLevelUpCmd)});
	EXPECT_EQ(transceiver->RunPosted(), std::vector<bool>{true});
	EXPECT_EQ(Hero()->GetInfo().nLevel, level + 1);
	EXPECT_EQ(Hero()->GetInfo().nOffence, offence + 1);
	EXPECT_TRUE(NUI::MayShowDialogEntryNow(later));
}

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
			EXPECT_EQ(BoxTexts(box), c.text);
			EXPECT_EQ(box->GetBoxId(), c.boxId);
			EXPECT_EQ(box->GetButtons(), NUI::CWindowMessageBox::BUTTON_OK);
		}
		EXPECT_EQ(transceiver->Kinds(), c.commands);
		transceiver->posted.clear();
		CloseBoxes();
	}
}

TEST_F(AdventureLogTest, TheNotifyOperationsPostTheirCommands)
{
	EXPECT_TRUE(screen->ServeNetwork(0, 0));
	EXPECT_EQ(transceiver->nNetworkCalls, 1);
	// A spell cast on no target goes at once to tile (0, 0); a caster that is
	// no hero casts nothing.
	NDb::SSpell *spell = nullptr;
	for (int32_t record = 1; record < 200 && spell == nullptr; ++record)
		if (NDb::SSpell *candidate = NDb::Get<NDb::SSpell>(record);
			candidate != nullptr && !NWorld::IsSpellTargeted(Hero(), candidate))
			spell = candidate;
	ASSERT_NE(spell, nullptr);
	screen->OnSpellSelected(spell, Object(CHEST));
	EXPECT_TRUE(transceiver->posted.empty());
	screen->OnSpellSelected(spell, dynamic_cast<CObjectBase *>(hero));
	EXPECT_EQ(transceiver->Kinds(), TKinds{typeid(NWorld::CCastAdvSpellCmd)});
	EXPECT_EQ(screen->PendingSpell(), nullptr);
}
} // namespace
