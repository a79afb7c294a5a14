// The arena's information windows over the demo's window records: held over
// an enemy stack on map 149 the right button shows the creature window at
// the enemy's side with the stack's figures, and its release hides it; the
// figures of a stack, a war machine, a hero and a tower; two effects of one
// spell give one icon; a pinned window is modal until its OK; a saved
// window reads back with its spell places, a damaged one without the stray.
#include "screens/combat/tests/arena_on_map_test_support.h"

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/transform_stack.h"
#include "screens/combat/combat_arena_screen.h"
#include "widgets/text_view_interface.h"
#include "screens/combat/info/combat_info_windows.h"
#include "world/combat/combat_spell_effect.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/war_machine.h"
#include "world/records/db_creature.h"

// These units bring in class registrations. CombatInfo matters to the save test: it registers the
// creature window by its class id, which loading relies on to make the object again.
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(CombatArena)
LINK_REGISTRATION_UNIT(CombatInfo)

namespace
{
using namespace NAdvTest;


// Cuts each wide character down to one char, so comparisons hold for plain ASCII texts such as the
// figures and names used here.
std::string Narrow(const nstl::wstring &text) { return std::string(text.begin(), text.end()); }

// What a window shows: a text view's text, else the window's own.
nstl::wstring ShownText(NUI::IWindow *window)
{
	if (auto *view = dynamic_cast<NWidgets::ITextView *>(window))
		return view->GetTextRef();
	return window->GetText();
}

// A missing child reads as "<missing>", so a comparison fails with a telling text instead of
// following a null pointer.
std::string ChildText(NUI::IWindow *window, const char *name, bool recursive = false)
{
	NUI::IWindow *child = window->GetChild(name, recursive);
	return child != nullptr ? Narrow(ShownText(child)) : std::string("<missing>");
}

// A creature stack whose figures the test sets.
class CTestStack : public NWorld::ICombatCreature
{
	OBJECT_NOCOPY_METHODS(CTestStack);

public:
	// Must be set before a window is filled, since several figures below read its record without a
	// check. The fixture's Stack sees to that.
	CObj<NWorld::CCreature> stack;
	// Apart from the record's own attack, so that a test can make the current figure differ from
	// the base one.
	int32_t attack = 0;
	int32_t count = 0;
	// Holds the effects for as long as the unit lives; GetSpellEffects only hands out pointers to
	// them.
	nstl::vector<CObj<NWorld::CSpellEffect>> spellEffects;

	// Without a combat the window asks for the count at time 0, which GetCountAt ignores anyway.
	NWorld::ICombat *GetCombat() override { return nullptr; }
	NWorld::ICombatArmy *GetArmy() override { return nullptr; }
	const CVec3 *GetPosition() override { return nullptr; }
	bool IsLarge() override { return false; }
	void GetCell(int32_t *x, int32_t *y) override { *x = *y = 0; }
	bool OccupiesCell(int32_t, int32_t) override { return false; }
	void GetCells(NWorld::TCombatCells *cells) override { cells->clear(); }
	NWorld::CCreature *GetStack() override { return stack; }
	int32_t GetAttack() override { return attack; }
	int32_t GetDefence() override { return stack->GetCreature()->defence; }
	int32_t GetShots() override { return stack->GetCreature()->shots; }
	int32_t GetSpeed() override { return stack->GetCreature()->speed; }
	int32_t GetMaxHealth() override { return stack->GetCreature()->health; }
	// Fixed figures that the tests expect as "3", "2-5", "1" and "-1"; the luck below zero also
	// covers the minus sign.
	int32_t GetHealth() override { return 3; }
	int32_t GetMinDamage() override { return 2; }
	int32_t GetMaxDamage() override { return 5; }
	int32_t GetMorale() override { return 1; }
	int32_t GetLuck() override { return -1; }
	int32_t GetCountAt(uint32_t) override { return count; }
	void GetSpellEffects(nstl::vector<CPtr<CObjectBase>> *effects) override
	{
		// The window passes its own member list, which may still hold the effects of its last
		// fill, so the list is emptied before it is filled.
		effects->clear();
		for (const CObj<NWorld::CSpellEffect> &effect : spellEffects)
			effects->push_back(effect.GetPtr());
	}
};

// Gives the window a war machine and a count. Figures not overridden here, such as attack, come
// from the interface's defaults, so the test looks only at the name and the count.
class CTestMachine : public NWorld::ICombatWarMachine
{
	OBJECT_NOCOPY_METHODS(CTestMachine);

public:
	CObj<NWorld::CWarMachine> machine;

	NWorld::ICombat *GetCombat() override { return nullptr; }
	NWorld::ICombatArmy *GetArmy() override { return nullptr; }
	const CVec3 *GetPosition() override { return nullptr; }
	bool IsLarge() override { return false; }
	void GetCell(int32_t *x, int32_t *y) override { *x = *y = 0; }
	bool OccupiesCell(int32_t, int32_t) override { return false; }
	void GetCells(NWorld::TCombatCells *cells) override { cells->clear(); }
	NWorld::CWarMachine *GetWarMachine() override { return machine; }
	// A count the window must not show, since a war machine is named without one.
	int32_t GetCountAt(uint32_t) override { return 1; }
};

// Serves twice: as the subject of the tower window, and as a unit of the wrong kind for the
// creature window, which finds no creature record for it.
class CTestTower : public NWorld::ICombatTownBuilding
{
	OBJECT_NOCOPY_METHODS(CTestTower);

public:
	NWorld::ICombat *GetCombat() override { return nullptr; }
	NWorld::ICombatArmy *GetArmy() override { return nullptr; }
	const CVec3 *GetPosition() override { return nullptr; }
	bool IsLarge() override { return false; }
	void GetCell(int32_t *x, int32_t *y) override { *x = *y = 0; }
	bool OccupiesCell(int32_t, int32_t) override { return false; }
	void GetCells(NWorld::TCombatCells *cells) override { cells->clear(); }
	nstl::wstring GetName() override { return u"Tower"; }
	// The tower window shows this figure as its damage.
	int32_t GetTownBonus() override { return 7; }
};

class CombatInfoWindowsTest : public NArenaOnMapTest::CArenaOnMapTest
{
protected:
	void SetUp() override
	{
		CArenaOnMapTest::SetUp();
		// The base set-up can skip the test; nothing more is prepared then.
		if (IsSkipped())
			return;
		tracker = NWorld::CreateVersionTracker();
		record = FirstCreatureRecord();
	}
	void TearDown() override
	{
		// The maker outlives the fixture, so it is cleared here; otherwise the arena of a later
		// test would make these windows without having asked for them.
		NUI::SetCombatInfoWindowMaker(nullptr);
		CArenaOnMapTest::TearDown();
	}
	static NDb::SCreature *FirstCreatureRecord()
	{
		// Takes the first of the records 1 to 99 that exists and has a name, as the tests compare
		// the name shown. Null means there was none, and each test that uses the record asserts
		// against it first.
		for (int32_t id = 1; id < 100; ++id)
			if (NDb::SCreature *creature = NDb::Get<NDb::SCreature>(id); creature != nullptr && !creature->name.empty())
				return creature;
		return nullptr;
	}
	// The attack starts equal to the record's, so it reads as one number until a test changes it.
	CObj<CTestStack> Stack(int32_t count)
	{
		CObj<CTestStack> unit = new CTestStack();
		NWorld::SCreatureInfo info;
		info.pCreature = record;
		info.nCount = count;
		unit->stack = new NWorld::CCreature(tracker, info);
		unit->attack = record->attack;
		unit->count = count;
		return unit;
	}
	NUI::CCombatArenaScreen *OpenArenaWithWindows()
	{
		// Installed before the arena opens, so that the maker is in place whenever the screen asks
		// for a window.
		NUI::InstallCombatInfoWindows();
		return OpenArena();
	}
	// Finds the pixel under which the arena shows a world position. The screen fills the request
	// from its own camera and the projection is set up from that same request, so a mouse message
	// at this pixel points at the position.
	static CVec2 PixelOf(NUI::CCombatArenaScreen *arena, const CVec3 &position)
	{
		NGScene::SDrawRequest request;
		arena->UpdateCamera(&request, CVec2(0, 0));
		CTransformStack stack;
		stack.SetPerspectiveForScreen(request.screen, request.fovDegrees, request.nearZ, request.farZ, CVec2(0, 0));
		stack.SetCamera(request.camera);
		CVec2 pixel;
		// EXPECT and not ASSERT, because ASSERT can be used only in a function that returns void.
		EXPECT_TRUE(stack.ProjectToScreen(position, request.screen, &pixel));
		return pixel;
	}
	static bool MouseAt(NUI::CCombatArenaScreen *arena, const CVec2 &pixel, int32_t flags)
	{
		// Adding a half before the cut rounds to the nearest pixel: 411.6 becomes 412 and 411.4
		// becomes 411.
		const int32_t packed = NInput::PackMousePosition(static_cast<int32_t>(pixel.x + 0.5f), static_cast<int32_t>(pixel.y + 0.5f));
		return arena->ProcessMessage(NInput::MakeMessage("win_mouse_move", packed, flags, GMK_MOUSE_WINDOW_EVENT));
	}

	CObj<NWorld::CRMVersionTracker> tracker;
	NDb::SCreature *record = nullptr;
};

TEST_F(CombatInfoWindowsTest, HeldOverAnEnemyStackTheRightButtonShowsItsWindowAndTheReleaseHidesIt)
{
	NUI::CCombatArenaScreen *arena = OpenArenaWithWindows();
	ASSERT_NE(arena, nullptr);
	NUI::IWindow *root = arena->GetScreenWindow();
	ASSERT_NE(root, nullptr);
	// Null would also come back for a child that does not exist; the same lookup succeeding
	// further down shows that the window is there and was merely hidden.
	EXPECT_EQ(root->GetVisibleChild("CreatureInfo", false), nullptr) << "hidden at the start";
	EXPECT_EQ(root->GetVisibleChild("HeroInfo", false), nullptr);

	nstl::vector<CPtr<NWorld::ICombatBase>> enemies;
	arena->GetEnemyArmy()->GetActiveUnits(&enemies);
	ASSERT_FALSE(enemies.empty());
	// The cell is taken from whichever enemy unit comes first, so the test does not rest on fixed
	// positions on the map.
	NWorld::ICombatBase *enemy = enemies[0];
	int32_t cx = 0, cy = 0;
	enemy->GetCell(&cx, &cy);
	const CVec2 pixel = PixelOf(arena, arena->GetCombat()->CellToPosition(NWorld::TCombatCell(cx, cy)));

	// The flags carry the held state: 0x2 is the right button, 0x8 added to it further down is
	// Ctrl, and 0 is the release.
	EXPECT_TRUE(MouseAt(arena, pixel, 0x2));
	NUI::IWindow *shown = root->GetVisibleChild("CreatureInfo", false);
	ASSERT_NE(shown, nullptr) << "the hover window is up";
	EXPECT_FALSE(shown->IsModal()) << "not pinned without Ctrl";
	int32_t x = 0, w = 0;
	shown->GetPlacement(&x, nullptr, &w, nullptr);
	// The right edge lies at 1004, which is 20 short of the virtual width of 1024: a window 300
	// wide would start at 704.
	EXPECT_EQ(x, 1004 - w) << "an enemy's window stands at the right";

	auto *stack = dynamic_cast<NWorld::ICombatCreature *>(enemy);
	ASSERT_NE(stack, nullptr);
	const NDb::SCreature *creature = stack->GetStack()->GetCreature();
	// Asked for at the combat's present time, as Fill does, so that both speak of the same count.
	const int32_t count = enemy->GetCountAt(static_cast<uint32_t>(arena->GetCombat()->GetTime()));
	EXPECT_EQ(ChildText(shown, "Attack"), Narrow(NUI::FormatInfoValue(creature->attack, enemy->GetAttack())));
	EXPECT_EQ(ChildText(shown, "Health"), Narrow(NUI::FormatInfoValue(creature->health, enemy->GetMaxHealth())));
	EXPECT_EQ(ChildText(shown, "Damage"), std::to_string(enemy->GetMinDamage()) + "-" + std::to_string(enemy->GetMaxDamage()));
	EXPECT_EQ(ChildText(shown, "Text"), std::to_string(count) + " " + std::string(creature->name.c_str()));
	EXPECT_EQ(ChildText(shown, "Num", true), std::to_string(count));

	EXPECT_TRUE(MouseAt(arena, pixel, 0));
	EXPECT_EQ(root->GetVisibleChild("CreatureInfo", false), nullptr) << "the release hides it";

	// With Ctrl the window is pinned: modal, with its OK button, until OK.
	EXPECT_TRUE(MouseAt(arena, pixel, 0x2 | 0x8));
	shown = root->GetVisibleChild("CreatureInfo", false);
	ASSERT_NE(shown, nullptr);
	EXPECT_TRUE(shown->IsModal());
	EXPECT_NE(shown->GetVisibleChild("ButtonOk", false), nullptr);
	EXPECT_FALSE(MouseAt(arena, pixel, 0)) << "a modal window stays while the mouse moves";
	EXPECT_NE(root->GetVisibleChild("CreatureInfo", false), nullptr);
	// Sent straight to the window. Its OnOk both hides it and clears the pin, which the two checks
	// below tell apart.
	EXPECT_TRUE(shown->ProcessMessage(NInput::MakeMessage("MB_Button_Ok", 0, 0, GMK_MOUSE_WINDOW_EVENT)));
	EXPECT_FALSE(shown->IsVisible());
	EXPECT_FALSE(shown->IsModal());
}

TEST_F(CombatInfoWindowsTest, ACreatureWindowShowsBaseAndCurrentFiguresAndOneIconPerSpell)
{
	ASSERT_NE(record, nullptr);
	CObj<NUI::CWindowCreatureInfo> window = new NUI::CWindowCreatureInfo(125);
	CObj<CTestStack> unit = Stack(12);
	// Two above the base figure, so both numbers must appear: a base of 10 would read "10(12)".
	unit->attack = record->attack + 2;
	CObj<NDb::SSpell> haste = NDb::Get<NDb::SSpell>(1);
	CObj<NDb::SSpell> shield = NDb::Get<NDb::SSpell>(2);
	ASSERT_NE(haste, nullptr);
	ASSERT_NE(shield, nullptr);
	// Haste comes first and third. Its one entry must move from Spell1 to Spell3 yet stay first in
	// the list, with shield second in Spell2.
	for (NDb::SSpell *spell : {haste.GetPtr(), shield.GetPtr(), haste.GetPtr()})
		unit->spellEffects.push_back(new NWorld::CSpellEffect(nullptr, spell, 3, 1));
	// Shown before it is filled, because Fill sets the OK button by the pin that SetShown leaves.
	window->SetShown(true, false);
	window->Fill(unit);

	EXPECT_EQ(ChildText(window, "Attack"), std::to_string(record->attack) + "(" + std::to_string(record->attack + 2) + ")");
	EXPECT_EQ(ChildText(window, "Defence"), std::to_string(record->defence)) << "one number when unchanged";
	EXPECT_EQ(ChildText(window, "Damage"), "2-5");
	EXPECT_EQ(ChildText(window, "HealthLeft"), "3");
	EXPECT_EQ(ChildText(window, "Morale"), "1");
	EXPECT_EQ(ChildText(window, "Luck"), "-1");
	EXPECT_EQ(ChildText(window, "Text"), "12 " + std::string(record->name.c_str()));
	EXPECT_EQ(ChildText(window, "Num", true), "12");
	EXPECT_EQ(window->GetVisibleChild("ButtonOk", false), nullptr) << "not pinned";

	const auto &spells = window->GetSpellWindows();
	ASSERT_EQ(spells.size(), 2u) << "two effects of one spell give one icon";
	EXPECT_EQ(spells[0].spell.GetPtr(), haste.GetPtr());
	EXPECT_EQ(spells[0].window.GetPtr(), window->GetChild("Spell3", false)) << "in the window of the later effect";
	EXPECT_EQ(spells[1].window.GetPtr(), window->GetChild("Spell2", false));

	// Showing it again with a pin changes nothing.
	window->SetShown(true, true);
	EXPECT_FALSE(window->IsPinned());
	// A unit of another kind, and no unit, change nothing.
	window->Fill(nullptr);
	CObj<CTestTower> tower = new CTestTower();
	window->Fill(tower);
	// The text of the first fill still stands after a null unit and a tower.
	EXPECT_EQ(ChildText(window, "Text"), "12 " + std::string(record->name.c_str()));
}

TEST_F(CombatInfoWindowsTest, AWarMachineHeroAndTowerShowTheirOwnFigures)
{
	ASSERT_NE(record, nullptr);
	CObj<NUI::CWindowCreatureInfo> creatureWindow = new NUI::CWindowCreatureInfo(16);
	CObj<CTestMachine> machine = new CTestMachine();
	NWorld::SWarMachineInfo info;
	// The machine takes a creature record, since that is where the window finds its name and base
	// figures.
	info.pCreature = record;
	machine->machine = new NWorld::CWarMachine(tracker, info);
	creatureWindow->Fill(machine);
	EXPECT_EQ(ChildText(creatureWindow, "Text"), std::string(record->name.c_str())) << "the name without a count";
	// An empty text and not "<missing>": the child is there and was cleared.
	EXPECT_EQ(ChildText(creatureWindow, "Num", true), "");

	CObj<NUI::CWindowTowerInfo> towerWindow = new NUI::CWindowTowerInfo(281);
	CObj<CTestTower> tower = new CTestTower();
	towerWindow->Fill(tower);
	EXPECT_EQ(ChildText(towerWindow, "Damage"), "7");
	EXPECT_EQ(ChildText(towerWindow, "Text"), "Tower");

	// The hero comes from a real arena, while the window under test is made apart from the screen.
	NUI::CCombatArenaScreen *arena = OpenArenaWithWindows();
	ASSERT_NE(arena, nullptr);
	auto *hero = dynamic_cast<NWorld::ICombatHero *>(arena->GetOwnHero());
	ASSERT_NE(hero, nullptr);
	// The expected figures are read from the same hero the window reads, so the test holds for
	// whichever hero the map supplies.
	const NWorld::CHero *worldHero = hero->GetHero();
	CObj<NUI::CWindowHeroInfo> heroWindow = new NUI::CWindowHeroInfo(96);
	heroWindow->Fill(hero);
	EXPECT_EQ(ChildText(heroWindow, "Attack"), std::to_string(worldHero->GetInfo().nOffence));
	EXPECT_EQ(ChildText(heroWindow, "Knowledge"), std::to_string(worldHero->GetInfo().nKnowledge));
	EXPECT_EQ(ChildText(heroWindow, "Morale"), std::to_string(worldHero->GetMorale()));
	EXPECT_EQ(ChildText(heroWindow, "SpellPoints"),
		std::to_string(worldHero->GetSpellPoints()) + "/" + std::to_string(worldHero->GetMaxSpellPoints()));
	EXPECT_EQ(ChildText(heroWindow, "Text"), "Fake Hero");
}

TEST_F(CombatInfoWindowsTest, FiguresReadOneNumberWhenEqualAndBaseWithCurrentInBracketsOtherwise)
{
	struct SCase
	{
		int32_t base, current;
		const char *expected;
	};
	// Covers an equal, a raised and a lowered figure, and one below zero whose minus sign must
	// stay inside the brackets.
	for (const SCase &test : {SCase{10, 10, "10"}, SCase{10, 12, "10(12)"}, SCase{5, 3, "5(3)"}, SCase{0, -1, "0(-1)"}})
		EXPECT_EQ(Narrow(NUI::FormatInfoValue(test.base, test.current)), test.expected);
}

TEST_F(CombatInfoWindowsTest, ASavedCreatureWindowReadsBackWithItsSpellPlacesAndADamagedOneWithoutTheStrayOne)
{
	ASSERT_NE(record, nullptr);
	CObj<NUI::CWindowCreatureInfo> window = new NUI::CWindowCreatureInfo(125);
	CObj<CTestStack> unit = Stack(4);
	unit->spellEffects.push_back(new NWorld::CSpellEffect(nullptr, NDb::Get<NDb::SSpell>(1), 3, 1));
	// Hidden first because SetShown ignores a request for the present state: if the window began
	// shown, the pin asked for next would be lost.
	window->SetShown(false, false);
	window->SetShown(true, true);
	window->Fill(unit);
	CMemoryStream stream;
	{
		// The block lets go of the saver before the stream is rewound and read.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &window);
	}
	stream.Seek(0);
	CObj<NUI::CWindowCreatureInfo> loaded;
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
		loader->AddObj(1, &loaded);
	}
	ASSERT_NE(loaded, nullptr);
	// Checks the source first, so that one entry after loading means one was saved and not that
	// extra ones were dropped.
	ASSERT_EQ(window->GetSpellWindows().size(), 1u);
	EXPECT_TRUE(loaded->IsPinned());
	EXPECT_TRUE(loaded->IsModal());
	ASSERT_EQ(loaded->GetSpellWindows().size(), 1u);
	// It has to be the loaded window's own child; a pointer to the child of the first window would
	// fail here.
	EXPECT_EQ(loaded->GetSpellWindows()[0].window.GetPtr(), loaded->GetChild("Spell1", false)) << "bound to its own child";
	EXPECT_EQ(ChildText(loaded, "Text"), "4 " + std::string(record->name.c_str()));

	// A save whose icon place is no child of the window (a damaged one)
	// reads back without that icon.
	window->RemoveChild(window->GetChild("Spell1", false));
	// The spell entry itself still goes into the save. Loading is what weeds it out, as IsChild no
	// longer finds its window among the children.
	CMemoryStream damaged;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&damaged, SAVER_WRITE);
		saver->AddObj(1, &window);
	}
	damaged.Seek(0);
	CObj<NUI::CWindowCreatureInfo> mended;
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&damaged, SAVER_READ);
		loader->AddObj(1, &mended);
	}
	ASSERT_NE(mended, nullptr);
	// The rest of the window must still load; only the entry without a child is dropped.
	EXPECT_TRUE(mended->GetSpellWindows().empty());
}
} // namespace
