/*
 * Builds a small running game for each test and gives the tests ways to drive it and look inside.
 * SetUp mounts the data, makes the window, the version tracker, the world and its players, then
 * ties a transceiver and a screen to them. A command the screen posts waits in the transceiver
 * until RunPosted applies it, so a test can check the state before and after. World, commands and
 * hand-made log entries work on the same tracker. Press sends mouse messages straight to the
 * window, while Post goes through the input queue and falls back to the screen.
 */
#pragma once
// The fixture of the world-log tests: demo map 149 populated for a human
// player 1 and a computer player 2, the demo boxes screen standing in for the
// adventure screen's window, and an adventure screen over that world whose
// transceiver records every command it is given (a trial runs on the world
// and is rolled back; RunPosted runs the recorded ones as a segment would).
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
#include "screens/boxes/chest_box.h"
#include "screens/boxes/level_up_box.h"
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
#include "world/game/game_control_commands.h"
#include "world/game/world.h"
#include "world/game/world_population.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/message.h"
#include "world/kingdom/player.h"
#include "world/kingdom/world_log.h"
#include "world/records/db_map_desc.h"
#include "world/records/db_spell.h"
#include "world/state/version_tracker.h"
#include "world/state/world_cmd.h"

namespace NAdventureLogTest
{
using NWorld::CWorldCmd;

constexpr int32_t MAP = 149;
// The demo boxes screen stands in for the adventure screen's window.
constexpr int32_t WINDOW_RECORD = 2001;
// These are record numbers of objects placed on the map; Find compares them with GetRecordNumber,
// so they must exist on floor 0 of MAP.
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
	// Plain pointer, not kept alive here: it must be set before a command is tried or run, and
	// TearDown drops the transceiver before the tracker.
	NWorld::IRMVersionTracker *pTracker = nullptr;
	std::vector<CObj<CWorldCmd>> posted;
	// The clock stands still unless a test writes to it, which makes checks exact to the
	// millisecond.
	uint32_t displayTime = 10000;
	int nTrials = 0;
	int nNetworkCalls = 0;

	void AddCommand(CWorldCmd *command) override { posted.push_back(command); }
	// Returns the trial's answer without storing the command, so trials do not show up in Kinds or
	// run again in RunPosted.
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
		{
			// typeid needs the dereferenced object to give the derived command type; applied to a
			// pointer it would give the pointer's declared type.
			const CWorldCmd &object = *command.GetPtr();
			kinds.emplace_back(typeid(object));
		}
		return kinds;
	}
	// Runs the posted commands in order as a segment would; their answers.
	std::vector<bool> RunPosted()
	{
		std::vector<CObj<CWorldCmd>> running;
		// Emptying the list first means a command posted while these run waits for the next call
		// instead of disturbing the loop, and nothing runs twice.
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
	// The creature argument is ignored because the constructor makes one offer of one kind. An
	// offer must exist, which the default constructor does not provide. Nothing limits the count,
	// so callers stay within what is available: 10 less 4 leaves 6.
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
	// Writes the inherited fields directly, so it has to come before any entry is presented.
	void Attach(NWorld::IWorld *newWorld, NWorld::IPlayer *newPlayer, NWorld::ITransceiver *through, NUI::IWindow *window)
	{
		world = newWorld;
		player = newPlayer;
		transceiver = through;
		screenWindow = window;
	}
	void Select(CObjectBase *object) { selected = object; }
	NWorld::IAdvMapHero *QuestionHero() const { return questionHero; }
	// Casting to CObjectBase lets tests compare the object with pointers they reached through
	// another interface; no question gives null.
	CObjectBase *QuestionMonster() const { return dynamic_cast<CObjectBase *>(questionMonster.GetPtr()); }
	CObjectBase *QuestionGuarded() const { return dynamic_cast<CObjectBase *>(questionGuarded.GetPtr()); }
	int32_t QuestionCount() const { return questionCount; }
	const NWorld::SResources &QuestionCost() const { return questionCost; }
	int32_t QuestionAmount() const { return questionAmount; }
	// The slot lands in questionCount, the field QuestionCount returns. An earlier guarded
	// question stays as it was.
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

// gtest makes a new fixture for each test, so world changes do not carry over. The record cache,
// font table, message queue and data mount are global, which is why SetUp and TearDown both deal
// with them.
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
		// The global table now points at a member of this fixture, so TearDown has to put the old
		// one back before the fixture is destroyed.
		NUI::SetMLFontTable(&fonts);
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
		NInput::ClearMessages();
		factory = new NUI::CUIFactory();
		// Holds the new screen until window takes its own reference; a record of another window
		// class fails the assertion below.
		CObj<NUI::IWindow> made = factory->CreateScreen(NDb::Get<NDb::SWindowScreen>(WINDOW_RECORD), nullptr, nullptr);
		window = dynamic_cast<NUI::CWindowScreen *>(made.GetPtr());
		ASSERT_TRUE(window);

		tracker = NWorld::CreateVersionTracker();
		world = NWorld::CreateWorld(tracker, 3, 0);
		human = NWorld::CreatePlayer(world, 1, NWorld::PLAYER_HUMAN);
		NWorld::CreatePlayer(world, 2, NWorld::PLAYER_COMPUTER);
		NWorld::PopulateWorldFromMap(world, MAP, false);
		// The populated map becomes a committed version before any command is tried or run.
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
		// The screen goes first because it was given the world, the transceiver and the window;
		// the tracker goes after the objects that use it.
		screen = nullptr;
		transceiver = nullptr;
		world = nullptr;
		tracker = nullptr;
		window = nullptr;
		factory = nullptr;
		// TearDown runs even when SetUp skipped the test, and then no table was saved or replaced.
		if (previousTable != nullptr)
			NUI::SetMLFontTable(previousTable);
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}

	// The map object placed from the record (null: none).
	template <class T> T *Find(int32_t placedRecord)
	{
		// Stops at the first object with the record number. If that object is not a T the result
		// is null, the same as when none is found.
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
	// Empty windows are skipped, so a title, an empty window and a body give "title|body" with a
	// single separator.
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
		// Several boxes may be open at once; each pass detaches the one found, until the search
		// returns null.
		while (NUI::IWindow *box = window->FindWindow("MessageBox", true))
			box->GetParent()->RemoveChild(box);
	}
	NWorld::CHero *Hero() { return hero->GetHero(); }
	CObjectBase *Object(int32_t placedRecord) { return Find<CObjectBase>(placedRecord); }
	static SGameMessage Answer(const char *name, int32_t box, int32_t parameter = 0)
	{
		return NInput::MakeMessage(name, box, parameter, GMK_KEY_WINDOW_EVENT);
	}
	// A press and release of the left button on the window's centre.
	void Press(NUI::IWindow *pressed)
	{
		// The centre is cut to whole pixels: edges 100 and 141 give 120.
		const CTRect<float> rect = pressed->GetAbsoluteRect();
		const int32_t point = NInput::PackMousePosition(
			static_cast<int32_t>((rect.left + rect.right) / 2), static_cast<int32_t>((rect.top + rect.bottom) / 2));
		for (const char *message : {"win_mouse_move", "win_left_button_down", "win_left_button_up"})
			window->ProcessMessage(NInput::MakeMessage(message, point, 0, GMK_MOUSE_WINDOW_EVENT));
	}
	// Posts the message and runs the frame's message loop: the window tree
	// first, then the screen's own observers.
	void Post(const char *message)
	{
		// The binding is made before the event is posted and lives until the loop below has
		// finished.
		NInput::CGMOBinding ensureCommand(message);
		NInput::PostEvent(message, 0, 0);
		SGameMessage queued;
		// The limit of 100 messages ends the loop even if handlers keep posting new ones. A
		// message the window handles does not reach the screen.
		for (int guard = 0; guard < 100 && NInput::GetMessage(&queued); ++guard)
			if (!window->ProcessMessage(queued))
				screen->ProcessEvent(queued, screen.GetPtr());
	}

	NUITest::CFixedFontTable fonts;
	NUI::IMLFontTable *previousTable = nullptr;
	CObj<NUI::CUIFactory> factory;
	CObj<NUI::CWindowScreen> window;
	CObj<NWorld::CRMVersionTracker> tracker;
	CObj<NWorld::CWorld> world;
	// Not held by a CObj, like hero below, so neither may be used once TearDown has released the
	// world.
	NWorld::IPlayer *human = nullptr;
	CObj<CRecordingTransceiver> transceiver;
	CObj<CLogTestScreen> screen;
	NWorld::IAdvMapHero *hero = nullptr;
};

using TKinds = std::vector<std::type_index>;
} // namespace NAdventureLogTest
