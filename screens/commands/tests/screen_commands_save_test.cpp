// The screen-opening commands: their class ids and factories, the chunks
// they save (numbers from 2, references nested), the references they keep
// alive, a save and load over the demo world, and what Exec does with and
// without the screen's builder.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "main/screen_stack.h"
#include "misc/class_registry.h"
#include "screens/commands/combat_screen_command.h"
#include "screens/commands/hero_screen_commands.h"
#include "screens/commands/screen_opening.h"
#include "screens/commands/town_screen_commands.h"
#include "transport/scenario_setup.h"
#include "world/game/tests/demo_world_test_support.h"

LINK_REGISTRATION_UNIT(ScreenCommands)

namespace
{
using namespace NUI;

// A transceiver and a spell book listener of the test's own, saved by class id.
class CTestTransceiver : public NWorld::ITransceiver
{
	OBJECT_NOCOPY_METHODS(CTestTransceiver);

public:
	static constexpr uint32_t CLASS_ID = 0x7E57C001;
	void AddCommand(NWorld::CWorldCmd *) override {}
};
class CTestSpellListener : public ISelectSpellNotify
{
	OBJECT_NOCOPY_METHODS(CTestSpellListener);

public:
	static constexpr uint32_t CLASS_ID = 0x7E57C002;
	void OnSpellSelected(const NDb::SSpell *, CObjectBase *) override {}
};
// The test objects are saved by class id, so both classes must be registered before a command that
// refers to them can be read back.
REGISTER_CLASS(CTestTransceiver::CLASS_ID, CTestTransceiver)
REGISTER_CLASS(CTestSpellListener::CLASS_ID, CTestSpellListener)

// Writes down the chunks a save opens and the data chunks it writes, as
// "2{o}" for a chunk holding an object and "5{d1}" for one holding a one-byte value.
class CChunkRecorder : public IBinSaver
{
	OBJECT_NOCOPY_METHODS(CChunkRecorder);

public:
	std::string text;

	bool StartChunk(uint8_t id, int index) override
	{
		// Index 1 is left out of the text: chunk 1 gives "1{" for index 1 and "1.2{" for index 2.
		text += std::to_string(id) + (index != 1 ? "." + std::to_string(index) : "") + "{";
		return true;
	}
	void FinishChunk() override { text += "}"; }
	int CountChunks(uint8_t) override { return 0; }
	// A data chunk is written as its id, a colon, "d" and its size, without braces, so a one-byte
	// value in chunk 5 gives "5:d1".
	void DataChunk(uint8_t id, void *, int size, int) override { text += std::to_string(id) + ":d" + std::to_string(size); }
	void WString(nstl::wstring &) override {}
	void String(nstl::string &) override {}
	// Tells only null from not null; which object was stored does not show in the text.
	void StoreObject(CObjectBase *obj) override { text += obj != nullptr ? "o" : "null"; }
	CObjectBase *LoadObject() override { return nullptr; }
	// Serialize uses the same calls for saving and loading; this answer marks the recorder as the
	// saving side, so the reading methods here have nothing to give.
	bool IsReading() const override { return false; }
	int GetVersion() const override { return CStructureSaver::CURRENT_VERSION; }
	bool CanHoldElements(int64_t, int) const override { return true; }
};

std::string Chunks(CObjectBase *command)
{
	// Callers pass commands fresh from a factory function that nobody owns yet. This reference
	// keeps the command through Serialize and releases it on return unless the caller holds one
	// too.
	CObj<CObjectBase> hold = command;
	CChunkRecorder recorder;
	command->Serialize(recorder);
	return recorder.text;
}

// The graphs the tests load: the world objects a command refers to hold
// each other and their version tracker through counted cycles, which nothing
// frees; their contents are destroyed once every test has run.
nstl::vector<CPtr<CObjectBase>> &LoadedGraphs()
{
	// Plain references: the list keeps nothing alive, and an object that has gone by the time of
	// the release is recognised by IsValid.
	static nstl::vector<CPtr<CObjectBase>> loaded;
	return loaded;
}

class CLoadedGraphsRelease : public testing::Environment
{
public:
	void TearDown() override
	{
		// Destroying one object's contents can release others further down the list, so each is
		// checked just before its own turn.
		for (const CPtr<CObjectBase> &obj : LoadedGraphs())
			if (IsValid(obj))
				obj->ForceDestroyContents();
		LoadedGraphs().clear();
	}
};
// Initialising this variable registers the environment before main runs the tests. googletest then
// owns the object and deletes it, so there is no delete here.
testing::Environment *const loadedGraphsRelease = testing::AddGlobalTestEnvironment(new CLoadedGraphsRelease);

// Writes the command as object 1 into a memory stream, reads it back with a second saver and
// returns the copy, or null when the loaded object is not a T. The argument may come straight from
// new, since hold owns it during the call.
template <class T> CObj<T> SaveAndLoad(T *command)
{
	CObj<CObjectBase> hold = command;
	CMemoryStream stream;
	{
		// The saver writes when it goes: the command outlives it.
		CObj<CObjectBase> root = command;
		// Declared after root, so it is destroyed before root at the closing brace. The inner
		// block must end before the Seek below, or the stream would still lack the data.
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &root);
	}
	// Reading starts from the same place as the writing did.
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	CObj<CObjectBase> root;
	saver.Add(1, &root);
	nstl::vector<CPtr<CObjectBase>> graph;
	// Collects the objects the load made, so that those holding each other in cycles can be
	// destroyed after the last test.
	saver.GetLoadedObjects(&graph);
	for (const CPtr<CObjectBase> &obj : graph)
		LoadedGraphs().push_back(obj);
	// The returned reference is made before the local root is released, so the loaded command
	// always has an owner. A failed cast gives null, which the tests check first.
	return dynamic_cast<T *>(root.GetPtr());
}

TEST(ScreenCommands, ClassIdsMakeEmptyCommandsOfTheirClass)
{
	struct SCase
	{
		uint32_t classId;
		const std::type_info &type;
		// The chunks of a command made by the factory: every reference null.
		const char *chunks;
	};
	// With null references the chunk numbers alone are visible. The hero command's list still
	// writes a nested four-byte chunk 2 when it is empty, and the spell book's flag is a one-byte
	// chunk beside its references.
	const SCase cases[] = {
		{0x200C2C02, typeid(CCreateCombatArenaScreen), "2{null}3{null}4{null}5{null}"},
		{0x21118400, typeid(CCreateTownScreen), "2{null}3{null}4{null}"},
		{0x2D13B341, typeid(CCreateFortScreen), "2{null}3{null}4{null}"},
		{0x2D148440, typeid(CCreateTownHall), "2{null}3{null}4{null}"},
		{0x2D122381, typeid(CCreateHeroScreen), "2{null}3{null}4{2:d4}"},
		{0x2D152A80, typeid(CCreateSpellBook), "2{null}3{null}4{null}5:d1"},
	};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.type.name());
		CObj<CObjectBase> command = NClassRegistry::CreateObjectById(test.classId);
		ASSERT_NE(command, nullptr);
		// typeid finds the dynamic class only through an object of a polymorphic type; applied to
		// the smart pointer it would name the pointer's own class.
		const CObjectBase &object = *command.GetPtr();
		EXPECT_TRUE(typeid(object) == test.type);
		EXPECT_EQ(NClassRegistry::GetClassId(command), test.classId);
		EXPECT_NE(dynamic_cast<IInterfaceCommand *>(command.GetPtr()), nullptr);
		// Commands are not meant to be copied, so a null clone is the expected answer.
		EXPECT_EQ(command->Clone(), nullptr);
		EXPECT_EQ(Chunks(command), test.chunks);
	}
}

TEST(ScreenCommands, ReferencesGoIntoNestedChunksInTheirOrder)
{
	// The test owns both objects itself, because most of these commands do not keep what they
	// refer to alive.
	CObj<CTestTransceiver> transceiver = new CTestTransceiver();
	CObj<CTestSpellListener> listener = new CTestSpellListener();
	nstl::vector<CPtr<CObjectBase>> list;
	list.push_back(transceiver.GetPtr());
	list.push_back(listener.GetPtr());
	// The transceiver is the one argument that is not null, so the single "o" shows which chunk it
	// goes into: 5 for the arena, 4 for the three town commands below.
	EXPECT_EQ(Chunks(CreateCombatArenaScreenCommand(nullptr, nullptr, nullptr, transceiver)), "2{null}3{null}4{null}5{o}");
	EXPECT_EQ(Chunks(CreateTownScreenCommand(nullptr, nullptr, transceiver)), "2{null}3{null}4{o}");
	EXPECT_EQ(Chunks(CreateFortScreenCommand(nullptr, nullptr, transceiver)), "2{null}3{null}4{o}");
	EXPECT_EQ(Chunks(CreateTownHallCommand(nullptr, nullptr, transceiver)), "2{null}3{null}4{o}");
	// The recorder puts nothing between neighbouring chunks, so "2:d41{o}1.2{o}" reads as "2:d4",
	// then "1{o}" for the first list element and "1.2{o}" for the second.
	EXPECT_EQ(Chunks(CreateHeroScreenCommand(nullptr, transceiver, list)), "2{null}3{o}4{2:d41{o}1.2{o}}");
	// One listener serves as both the caster and the object to notify, so all three references are
	// set.
	EXPECT_EQ(Chunks(CreateSpellBookCommand(listener, listener, transceiver, true)), "2{o}3{o}4{o}5:d1");
}

TEST(ScreenCommands, OnlyTheArenaAndTownScreensKeepTheirTransceiverAlive)
{
	struct SCase
	{
		const char *name;
		// The lambdas in the table capture nothing, which lets them convert to this plain function
		// pointer.
		IInterfaceCommand *(*make)(NWorld::ITransceiver *transceiver);
		bool owns;
	};
	const SCase cases[] = {
		{"arena", [](NWorld::ITransceiver *t) { return CreateCombatArenaScreenCommand(nullptr, nullptr, nullptr, t); }, true},
		{"town", [](NWorld::ITransceiver *t) { return CreateTownScreenCommand(nullptr, nullptr, t); }, true},
		{"fort", [](NWorld::ITransceiver *t) { return CreateFortScreenCommand(nullptr, nullptr, t); }, false},
		{"hall", [](NWorld::ITransceiver *t) { return CreateTownHallCommand(nullptr, nullptr, t); }, false},
		{"hero", [](NWorld::ITransceiver *t) { return CreateHeroScreenCommand(nullptr, t, {}); }, false},
		{"book", [](NWorld::ITransceiver *t) { return CreateSpellBookCommand(nullptr, nullptr, t, false); }, false},
	};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.name);
		// The watching reference must not own the transceiver, or the check below would be true
		// for each command.
		CPtr<CTestTransceiver> watch = new CTestTransceiver();
		{
			// Keeps the new transceiver alive until the command has taken its reference.
			CObj<CTestTransceiver> owner = watch.GetPtr();
			CObj<IInterfaceCommand> command = test.make(owner);
			owner = nullptr;
			// From here only the command can keep the transceiver. The town command holds it in a
			// CObj, so it is still valid; the fort command holds a CPtr, so it went with owner.
			// The check has to stay inside this block, while the command exists.
			EXPECT_EQ(IsValidObject(watch), test.owns);
		}
	}
}

class CScreenCommandsOverDemoWorld : public NDemoWorldTest::CDemoMapTest
{
protected:
	void SetUp() override
	{
		NDemoWorldTest::CDemoMapTest::SetUp();
		// A skip in the base SetUp ends only that function, so this one has to ask before it goes
		// on.
		if (IsSkipped())
			return;
		ASSERT_TRUE(NWorld::SetupScenario(NWorld::SCENARIO_DUEL_MAP, 2, &setup, true));
		// The test takes the first and the last hero without checking. A fatal failure here keeps
		// the test body from running.
		ASSERT_FALSE(setup.players[0]->GetHeroes().empty());
	}
	NWorld::SScenarioSetup setup;
};

// Loading makes new objects, so nothing loaded can be compared by address with the original world:
// players are matched by id, other objects by class.
TEST_F(CScreenCommandsOverDemoWorld, CommandsLoadBackWithTheirReferencesAndFlag)
{
	NWorld::CWorld *world = setup.pWorld;
	NWorld::IPlayer *player = setup.players[0];
	NWorld::CHero *hero = player->GetHeroes()[0];
	CObj<CTestTransceiver> transceiver = new CTestTransceiver();

	CObj<CCreateTownScreen> town = SaveAndLoad(new CCreateTownScreen(world, player, transceiver));
	ASSERT_NE(town, nullptr);
	ASSERT_NE(town->GetWorld(), nullptr);
	ASSERT_NE(town->GetPlayer(), nullptr);
	EXPECT_EQ(town->GetPlayer()->GetID(), player->GetID());
	EXPECT_NE(dynamic_cast<CTestTransceiver *>(town->GetTransceiver()), nullptr);

	CObj<CCreateFortScreen> fort = SaveAndLoad(new CCreateFortScreen(world, player, transceiver));
	ASSERT_NE(fort, nullptr);
	// This command knows the world only as IWorld; the cast shows that the loaded object is a full
	// CWorld.
	EXPECT_NE(dynamic_cast<NWorld::CWorld *>(fort->GetWorld()), nullptr);
	EXPECT_EQ(fort->GetPlayer()->GetID(), player->GetID());

	// The list keeps its order and names the same loaded hero as the hero chunk.
	nstl::vector<CPtr<CObjectBase>> list;
	// The last hero goes in before the first, so a list that came back reversed would be noticed
	// if the player has more than one hero. With a single hero both entries name it.
	list.push_back(static_cast<CObjectBase *>(player->GetHeroes().back().GetPtr()));
	list.push_back(static_cast<CObjectBase *>(hero));
	CObj<CCreateHeroScreen> heroScreen = SaveAndLoad(new CCreateHeroScreen(hero, transceiver, list));
	ASSERT_NE(heroScreen, nullptr);
	ASSERT_NE(heroScreen->GetHero(), nullptr);
	ASSERT_EQ(heroScreen->GetList().size(), 2u);
	// Comparing addresses is right here because both references come from the same load: a hero
	// saved in two places must come back as one object.
	EXPECT_EQ(heroScreen->GetList()[1].GetPtr(), static_cast<CObjectBase *>(heroScreen->GetHero()));
	EXPECT_NE(dynamic_cast<NWorld::CHero *>(heroScreen->GetList()[0].GetPtr()), nullptr);

	CObj<CTestSpellListener> listener = new CTestSpellListener();
	// Both values are tried, since a flag that was not restored could still match one of them by
	// chance.
	for (bool adventureMap : {false, true})
	{
		CObj<CCreateSpellBook> book = SaveAndLoad(new CCreateSpellBook(hero, listener, transceiver, adventureMap));
		ASSERT_NE(book, nullptr);
		EXPECT_NE(dynamic_cast<NWorld::CHero *>(book->GetCaster()), nullptr);
		EXPECT_NE(dynamic_cast<CTestSpellListener *>(book->GetNotify()), nullptr);
		EXPECT_EQ(book->IsAdventureMap(), adventureMap);
	}
}

// Takes null references and an empty list through a real save and load, where the tests with the
// recorder cover only the writing.
TEST(ScreenCommands, AnEmptyHeroListLoadsEmpty)
{
	CObj<CCreateHeroScreen> loaded = SaveAndLoad(new CCreateHeroScreen(nullptr, nullptr, {}));
	ASSERT_NE(loaded, nullptr);
	EXPECT_TRUE(loaded->GetList().empty());
}

// ---- Exec ------------------------------------------------------------------------------------

class CTestScreen : public IInterfaceBase
{
	OBJECT_NOCOPY_METHODS(CTestScreen);

public:
	void Activate(bool) override {}
	void Step(bool) override {}
	bool ProcessMessage(const SGameMessage &) override { return false; }
};

// The builder is a plain function without state of its own, so it shares these two with the test:
// the count shows that Exec ran it, and initialiseResult chooses its answer.
int builds = 0;
bool initialiseResult = true;
// Makes a screen even when it is about to answer false, so the test shows that the answer, and not
// a null screen, keeps it off the stack.
bool BuildFort(const CCreateFortScreen &command, CObj<IInterfaceBase> *screen)
{
	++builds;
	EXPECT_NE(command.GetTransceiver(), nullptr);
	*screen = new CTestScreen();
	return initialiseResult;
}

TEST(ScreenCommands, ExecPushesWhatTheInstalledBuilderInitialised)
{
	// The screen stack is shared by the whole program, so screens left by an earlier test must go
	// first.
	PopAllScreens();
	// The fort command holds only a plain reference, so this one has to last until the final Exec
	// for the builder to see a transceiver.
	CObj<CTestTransceiver> transceiver = new CTestTransceiver();
	CObj<IInterfaceCommand> command = CreateFortScreenCommand(nullptr, nullptr, transceiver);

	// No fort screen yet: nothing pushed.
	ASSERT_EQ(CScreenOpening<CCreateFortScreen>::SetBuilder(nullptr), nullptr);
	// Without a builder OpenScreen makes no screen and only the console line is written.
	command->Exec();
	EXPECT_TRUE(IsScreenStackEmpty());

	CScreenOpening<CCreateFortScreen>::SetBuilder(&BuildFort);
	initialiseResult = false;
	// The builder runs and makes a screen, but its only owner is the local reference in
	// OpenScreen, which releases it on return.
	command->Exec();
	EXPECT_EQ(builds, 1);
	EXPECT_TRUE(IsScreenStackEmpty()) << "a screen whose initialisation failed is not pushed";

	initialiseResult = true;
	command->Exec();
	EXPECT_EQ(builds, 2);
	EXPECT_NE(dynamic_cast<CTestScreen *>(GetTopScreen()), nullptr);
	// The other commands have builders of their own.
	CObj<IInterfaceCommand> hall = CreateTownHallCommand(nullptr, nullptr, transceiver);
	// The builder is kept per command class, so the one installed for the fort is not called here:
	// the count stays at 2 and the fort's screen remains the only one.
	hall->Exec();
	EXPECT_EQ(builds, 2);
	EXPECT_EQ(GetScreenList().size(), 1u);

	// Builders are static and outlive the test, so the fort's is removed again; the answer also
	// proves that SetBuilder hands back the one it replaces.
	EXPECT_EQ(CScreenOpening<CCreateFortScreen>::SetBuilder(nullptr), &BuildFort);
	PopAllScreens();
}
} // namespace
