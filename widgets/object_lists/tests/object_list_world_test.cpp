// Object lists filled from demo map 46 populated for two players: the heroes
// and towns in a hero and town list, artifacts of the demo records in an
// artifact list, a hero's army in a fixed-slot creature list. They are
// scrolled and selected, report presses to their owner, and are saved and
// loaded with the world.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/artifact_item.h"
#include "widgets/object_lists/tests/object_list_fixture.h"
#include "widgets/object_lists/town_creature_item.h"
#include "widgets/object_lists/town_hero_item.h"
#include "widgets/background.h"
#include "widgets/window_3d_object.h"
#include "scene/view/game_view.h"
#include "ui/window_screen.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/hero.h"
#include "misc/string_utils.h"

// The load test builds a list, its items and their owner again from a stream, so the registrations
// of the units that define them have to be linked into this program.
LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ObjectLists)
// The owner is saved with the list that tells it of presses.
REGISTER_CLASS(0x7E570B01, NObjectListTest::COwner)

using namespace NObjectListTest;
using namespace NWidgets;

namespace
{
// Gives every test its own demo game and turns that game's heroes and towns into list entries. The
// game lives from SetUp to TearDown, so the lists and entries a test holds in local variables are
// released while the world still exists.
class ObjectListWorldTest : public NDemoWorldTest::CDemoMapTest
{
protected:
	void SetUp() override
	{
		NDemoWorldTest::CDemoMapTest::SetUp();
		// A skip in the base SetUp ends that function but not this one, so it is asked for here
		// before a game is made.
		if (IsSkipped())
			return;
		// At this size and origin the tests can write virtual units and screen pixels as the same
		// numbers, for example the count text expected at (105, 105).
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
		game = std::make_unique<NDemoWorldTest::SDemoGame>();
	}
	void TearDown() override
	{
		// The game goes before the base class takes down what it set up. After a skipped SetUp the
		// pointer is still null and the reset does nothing.
		game.reset();
		NDemoWorldTest::CDemoMapTest::TearDown();
	}

	// One entry per hero on the map, as the adventure screen makes them.
	std::vector<SObjectListEntry> HeroEntries() const
	{
		std::vector<SObjectListEntry> entries;
		// The entries keep the order of GetHeroesOnMap, which the load test relies on when it
		// compares entry i with hero i of the loaded world.
		for (const CPtr<NWorld::IAdvMapHero> &hero : game->world->GetHeroesOnMap())
		{
			const NWorld::SHeroInfo &info = hero->GetHero()->GetInfo();
			SObjectListEntry entry;
			entry.object = hero.GetPtr();
			entry.largePicture = info.pFirstPortrait;
			entry.smallPicture = info.pSecondPortrait;
			entry.largeRect = CTRect<float>(0, 0, 128, 128);
			entry.smallRect = CTRect<float>(0, 0, 64, 64);
			entry.text = info.wszName;
			entries.push_back(entry);
		}
		return entries;
	}
	// Finds the towns by type among the objects of floor 0, so towns on another floor would not be
	// listed. The entries carry no pictures, just the object and its name.
	std::vector<SObjectListEntry> TownEntries() const
	{
		std::vector<SObjectListEntry> entries;
		for (const CObj<CObjectBase> &object : game->world->GetFloor(0)->GetObjects())
			if (NWorld::IAdvMapTown *town = dynamic_cast<NWorld::IAdvMapTown *>(object.GetPtr()))
			{
				SObjectListEntry entry;
				entry.object = object;
				entry.text = town->GetName();
				entries.push_back(entry);
			}
		return entries;
	}

	std::unique_ptr<NDemoWorldTest::SDemoGame> game;
};

// Item names are compared as narrow strings, so the wide entry text is converted first; the
// std::string copy lets the test print both sides when they differ.
std::string Narrow(const nstl::wstring &text)
{
	nstl::string narrow;
	NStr::ToNarrow(narrow, text);
	return std::string(narrow.c_str());
}
} // namespace

// Three heroes in two cells leave room for a single scroll step, which makes the entry index and
// the cell position differ. The test then checks that selection and the owner's report use the
// right one of the two.
TEST_F(ObjectListWorldTest, HeroesAndTownsShowTheirNamesScrollAndReportPresses)
{
	const std::vector<SObjectListEntry> heroes = HeroEntries();
	ASSERT_EQ(heroes.size(), 3u);
	// A width of 116 over two cells gives cells 58 wide, so x = 80 further down falls into the
	// second one, from 58 to 116.
	CObj<NDb::SWindow1LineList> record = MakeListRecord(0, 0, 116, 58, 2, true);
	CObj<CWindowHeroTownList> list = MakeList<CWindowHeroTownList>(record, 0);
	// The list takes its scroll buttons through an interface, so fake buttons can stand in and be
	// clicked without any input.
	CObj<CFakeButton> previous = new CFakeButton, next = new CFakeButton;
	list->SetScrollButtons(previous.GetPtr(), next.GetPtr());
	CObj<COwner> owner = new COwner;
	list->SetNotify(owner);
	for (const SObjectListEntry &entry : heroes)
		list->AddItem(entry);
	for (int32_t i = 0; i < 2; ++i)
	{
		EXPECT_EQ(std::string(list->GetItem(i)->GetName().c_str()), Narrow(heroes[i].text));
		EXPECT_EQ(*list->GetItem(i)->GetTooltipText(), heroes[i].text);
	}
	// One click moves the first visible index from 0 to 1. With 3 entries and 2 cells that is the
	// last step (3 - 2 = 1), so the next button has to be disabled.
	next->Click();
	EXPECT_EQ(list->GetFirstVisible(), 1);
	EXPECT_FALSE(next->IsEnabled());
	EXPECT_EQ(std::string(list->GetItem(1)->GetName().c_str()), Narrow(heroes[2].text));
	// Cell 1 with first visible 1 is entry 1 + 1 = 2. The selected index counts entries, while
	// GetItem counts cells, so the marked window is item 1.
	EXPECT_TRUE(list->OnButtonDown(CVec2(80, 20), 1)); // the second cell: the third hero
	EXPECT_EQ(list->GetSelected(), 2);
	EXPECT_EQ(list->GetSelectedObject(), heroes[2].object.GetPtr());
	EXPECT_TRUE(list->GetItem(1)->IsSelected());
	ASSERT_EQ(owner->calls.size(), 1u);
	EXPECT_EQ(owner->calls[0].index, 2);
	EXPECT_EQ(owner->calls[0].position, 1);

	// The towns of the map in a town list of the featured layout.
	const std::vector<SObjectListEntry> towns = TownEntries();
	ASSERT_EQ(towns.size(), 3u);
	// Layout mode 2 with three entries in three cells: nothing is scrolled, so entry i is shown by
	// item i.
	CObj<NDb::SWindow1LineList> townRecord = MakeListRecord(0, 100, 200, 300, 3, false);
	CObj<CWindowHeroTownList> townList = MakeList<CWindowHeroTownList>(townRecord, 2);
	for (const SObjectListEntry &entry : towns)
		townList->AddItem(entry);
	for (int32_t i = 0; i < 3; ++i)
		EXPECT_EQ(std::string(townList->GetItem(i)->GetName().c_str()), Narrow(towns[i].text));
	// The entry is found by its object rather than by its index, and the mark has to reach the
	// item window without a further call.
	EXPECT_TRUE(townList->FindAndSelect(towns[1].object));
	EXPECT_TRUE(townList->GetItem(1)->IsSelected());
	// Clearing the entries keeps the item windows; each one falls back to its placeholder name, so
	// GetItem(0) may still be used here.
	townList->ClearEntries();
	EXPECT_EQ(std::string(townList->GetItem(0)->GetName().c_str()), "Empty");
}

// The army lines are added to the tooltip by drawing, so the list is drawn once, with a visitor
// whose calls are not looked at, before the text is read.
TEST_F(ObjectListWorldTest, TheHeroTooltipListsItsArmyOnceDrawn)
{
	const std::vector<SObjectListEntry> heroes = HeroEntries();
	CObj<NDb::SWindow1LineList> record = MakeListRecord(0, 0, 58, 58, 1, true);
	CObj<CWindowHeroTownList> list = MakeList<CWindowHeroTownList>(record, 0);
	list->AddItem(heroes[0]);
	NUI::IUIVisitor visitor;
	list->Draw(&visitor);
	const NWorld::CHero *hero = dynamic_cast<NWorld::IAdvMapHero *>(heroes[0].object.GetPtr())->GetHero();
	nstl::wstring expected = heroes[0].text;
	// Builds the expected text by hand: the hero's name, then a line break for every army slot,
	// empty ones included, and the count and creature name after the break where a stack stands.
	for (const CObj<NWorld::CCreature> &stack : hero->GetArmy())
	{
		expected += u"<br>";
		if (stack)
			expected += NStr::ToWideString(NStr::FormatToStaticBuffer("<font face=Courier size=16><left>%d %s", stack->GetCount(),
				stack->GetCreature()->name.c_str()));
	}
	EXPECT_EQ(*list->GetItem(0)->GetTooltipText(), expected);
	ASSERT_NE(list->GetItem(0)->GetSmallBox(), nullptr); // a narrow cell shows the small picture
	EXPECT_EQ(list->GetItem(0)->GetLargeBox(), nullptr);
}

// Covers the two ways a list is filled: by slot, where an index is an item position, and by
// entries, where a selected artifact loses its placement.
TEST_F(ObjectListWorldTest, ArmySlotsAndArtifactsAreSelectedByPosition)
{
	NWorld::CHero *hero = game->world->GetHeroesOnMap()[0]->GetHero();
	CObj<NDb::SWindow1LineList> record = MakeListRecord(0, 0, 490, 70, 7, true);
	CObj<CWindowCreatureList> army = MakeList<CWindowCreatureList>(record, 0);
	// Set before the first SetEntryAt, since the mode decides whether an index means an item
	// window or a place among the entries.
	army->SetFixedSlots(true);
	int32_t filled = 0;
	for (int32_t slot = 0; slot < NWorld::CHero::ARMY_SLOTS; ++slot)
	{
		SCreatureListEntry entry;
		// An empty slot gives a null object but is set all the same, so that every window holds
		// the entry of its own slot and the tag tells which slot it is.
		entry.object = hero->GetStack(slot);
		entry.tag = slot;
		army->SetEntryAt(slot, entry);
		filled += entry.object ? 1 : 0;
	}
	// Without at least one stack the checks below would compare nothing but empty slots.
	ASSERT_GT(filled, 0);
	// The seven cells are 490 / 7 = 70 wide, so (35, 35) is the middle of slot 0.
	EXPECT_TRUE(army->OnButtonDown(CVec2(35, 35), 1));
	EXPECT_EQ(army->GetSelected(), 0);
	EXPECT_EQ(army->GetSelectedObject(), hero->GetStack(0));
	EXPECT_TRUE(army->GetItem(0)->IsSelected());

	// Three cells of 100 for four artifacts, starting at y = 100: the press at (150, 150) below is
	// the middle of the second cell.
	CObj<NDb::SWindow1LineList> artifactRecord = MakeListRecord(0, 100, 300, 100, 3, true);
	CObj<CWindowArtifactList> artifacts = MakeList<CWindowArtifactList>(artifactRecord, 0);
	for (int32_t number = 1; number <= 4; ++number)
	{
		SArtifactListEntry entry;
		entry.object = new NWorld::CArtifact(game->tracker, NDb::Get<NDb::SArtifact>(number));
		entry.text = u"artifact";
		artifacts->AddItem(entry);
	}
	// Without a game view no model is made, but the placement node is.
	EXPECT_EQ(artifacts->GetItem(1)->GetModel(), nullptr);
	ASSERT_NE(artifacts->GetItem(1)->GetModelTransform(), nullptr);
	EXPECT_TRUE(artifacts->OnButtonDown(CVec2(150, 150), 1));
	EXPECT_EQ(artifacts->GetSelected(), 1);
	EXPECT_EQ(artifacts->GetItem(1)->GetModelTransform(), nullptr); // in the hand: no model
}

// Saves the game and a list with one saver and loads them with another, then checks that the
// loaded list points into the loaded world and reports to the loaded owner, not to the originals.
TEST_F(ObjectListWorldTest, AListIsSavedAndLoadedWithTheWorld)
{
	const std::vector<SObjectListEntry> heroes = HeroEntries();
	CObj<NDb::SWindow1LineList> record = MakeListRecord(0, 0, 116, 58, 2, true);
	CObj<CWindowHeroTownList> list = MakeList<CWindowHeroTownList>(record, 1);
	CObj<COwner> owner = new COwner;
	list->SetNotify(owner);
	for (const SObjectListEntry &entry : heroes)
		list->AddItem(entry);
	// SetSelected just stores the index; the Refresh after it brings the item windows up to date,
	// so the mark is on item 1 when the list is saved.
	list->SetSelected(1);
	list->Refresh();

	CMemoryStream stream;
	{
		// The scope releases the saver before the stream is rewound and read. The four objects go
		// through the same saver, so a hero that both the world and the list refer to is loaded as
		// one object.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &game->tracker);
		saver->AddObj(2, &game->world);
		saver->AddObj(3, &list);
		saver->AddObj(4, &owner);
	}
	stream.Seek(0);
	CObj<NWorld::CRMVersionTracker> tracker;
	CObj<NWorld::CWorld> world;
	CObj<CWindowHeroTownList> loaded;
	CObj<COwner> loadedOwner;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		// The numbers name the saved objects and have to match those used for writing: 1 the
		// tracker, 2 the world, 3 the list, 4 the owner.
		saver->AddObj(1, &tracker);
		saver->AddObj(2, &world);
		saver->AddObj(3, &loaded);
		saver->AddObj(4, &loadedOwner);
	}
	ASSERT_TRUE(loaded);
	ASSERT_EQ(loaded->GetEntryCount(), 3);
	EXPECT_EQ(loaded->GetSelected(), 1);
	EXPECT_EQ(loaded->GetLayoutMode(), 1);
	// Three entries but two item windows: the count of windows comes from the record and does not
	// grow with the entries.
	ASSERT_EQ(loaded->GetItemCount(), 2);
	for (int32_t i = 0; i < 3; ++i)
	{
		// The entries name the loaded world's heroes.
		NWorld::IAdvMapHero *hero = dynamic_cast<NWorld::IAdvMapHero *>(loaded->GetEntry(i).object.GetPtr());
		ASSERT_NE(hero, nullptr);
		EXPECT_EQ(hero, world->GetHeroesOnMap()[i].GetPtr());
		// The picture is a database record, which the save refers to instead of copying, so the
		// loaded entry has the very same pointer as the original one.
		EXPECT_EQ(loaded->GetEntry(i).largePicture.GetPtr(), heroes[i].largePicture.GetPtr());
	}
	// The links between list and items have to survive too: the parent for placing the items, the
	// mark for drawing them.
	EXPECT_EQ(loaded->GetItem(0)->GetParent(), loaded.GetPtr());
	EXPECT_TRUE(loaded->GetItem(1)->IsSelected());
	EXPECT_TRUE(loaded->OnButtonDown(CVec2(20, 20), 1));
	ASSERT_EQ(loadedOwner->calls.size(), 1u);
	// The press on the loaded list was counted by the loaded owner alone. A call here would mean
	// that the list still held the owner it was saved with.
	EXPECT_TRUE(owner->calls.empty());
}

namespace
{
// Keeps every call the item windows make, in order.
struct SRecordingVisitor : NUI::IUIVisitor
{
	// One visitor call. The texture pointer is kept for comparing addresses, and the rectangles
	// are copied because the list passed in belongs to the caller.
	struct SCall
	{
		char kind; // 'e' element, 't' texture, 'x' text, 'm' depth mask
		const void *texture;
		std::vector<SRectList::SRect> rects;
		CVec2 position;
	};
	void DrawElement(NDb::CResource *texture, int32_t, const SRectList &list) override { Add('e', texture, list); }
	void DrawTexture(CPtrFuncBase<NGfx::CTexture> *texture, int32_t, const SRectList &list) override { Add('t', texture, list); }
	void DrawDepthMask(const SRectList &list, const CVec2 &offset, const CTRect<float> &, float depth) override
	{
		// Checked on every mask, so a test that draws through this visitor also checks the depth.
		EXPECT_EQ(depth, 1.0f);
		Add('m', nullptr, list);
		// Add has just appended the call with a zero position, so the last element is the one that
		// takes the offset.
		calls.back().position = offset;
	}
	void DrawText(NUI::IML *, const CVec2 &position, const CTRect<float> &) override
	{
		calls.push_back({'x', nullptr, {}, position});
	}
	void Add(char kind, const void *texture, const SRectList &list)
	{
		calls.push_back({kind, texture, std::vector<SRectList::SRect>(list.rects.begin(), list.rects.end()), CVec2()});
	}
	std::vector<SCall> calls;
};

// The last two members hold width and height, not right and bottom, so the expected rectangles in
// the tests are written as x, y, width, height.
CTRect<float> RectOf(const SRectList::SRect &r) { return CTRect<float>(r.x, r.y, r.w, r.h); }
} // namespace

// The order of the calls is the order of the layers, so the test reads them by index. The item is
// 70 by 70 at (100, 100), and every expected number follows from that.
TEST_F(ObjectListWorldTest, ACreatureItemDrawsItsBackgroundMaskCountAndIcon)
{
	NWorld::CHero *hero = game->world->GetHeroesOnMap()[0]->GetHero();
	NWorld::CCreature *stack = hero->GetStack(0);
	ASSERT_NE(stack, nullptr);
	CObj<NDb::SWindow1LineList> record = MakeListRecord(100, 100, 70, 70, 1, true);
	CObj<CWindowCreatureList> list = MakeList<CWindowCreatureList>(record, 0);
	SCreatureListEntry entry;
	entry.object = stack;
	list->AddItem(entry);
	list->SetSelected(0);
	// SetSelected alone does not touch the item window; this passes the mark on, and without it
	// the selection frame would be missing from the calls.
	list->UpdateSelection();
	SRecordingVisitor visitor;
	list->Draw(&visitor);
	ASSERT_GE(visitor.calls.size(), 4u);
	EXPECT_EQ(visitor.calls[0].texture, NDb::Get<NDb::STexture>(CWindowTownCreature::BACKGROUND));
	// The background reaches 8 units past each edge: 100 - 8 = 92 and 70 + 16 = 86.
	EXPECT_EQ(RectOf(visitor.calls[0].rects[0]), CTRect<float>(92, 92, 86, 86));
	EXPECT_EQ(visitor.calls[1].texture, NDb::Get<NDb::STexture>(CWindowTownCreature::SELECTION_FRAME));
	EXPECT_EQ(RectOf(visitor.calls[1].rects[0]), CTRect<float>(100, 100, 70, 70));
	EXPECT_EQ(visitor.calls[2].kind, 'm');
	// The mask is 5 units inside each edge: 100 + 5 = 105 and 70 - 10 = 60. The count text starts
	// at the same corner.
	EXPECT_EQ(RectOf(visitor.calls[2].rects[0]), CTRect<float>(105, 105, 60, 60));
	EXPECT_EQ(visitor.calls[3].kind, 'x');
	EXPECT_EQ(visitor.calls[3].position, CVec2(105, 105));
	// The icon depends on the creature's record, so its call is expected just where the record has
	// one. It covers the whole item, without the inset of the mask.
	if (stack->GetCreature()->icon)
	{
		ASSERT_EQ(visitor.calls.size(), 5u);
		EXPECT_EQ(visitor.calls[4].kind, 't');
		EXPECT_EQ(RectOf(visitor.calls[4].rects[0]), CTRect<float>(100, 100, 70, 70));
	}
}

// Puts the two bars at their extremes, movement full and spell points zero, so that both forms of
// a bar are seen in one drawing.
TEST_F(ObjectListWorldTest, AHeroItemDrawsItsPictureStatusFrameAndBars)
{
	const std::vector<SObjectListEntry> heroes = HeroEntries();
	NWorld::CHero *hero = dynamic_cast<NWorld::IAdvMapHero *>(heroes[0].object.GetPtr())->GetHero();
	// The maximum is worked out first because the current points are set from it; with a maximum
	// of zero the bar could not be full, hence the assertion.
	hero->RecomputeMaxMovement(0);
	ASSERT_GT(hero->GetMaxMovementPoints(), 0);
	hero->SetMovementPoints(hero->GetMaxMovementPoints());
	hero->SetSpellPoints(0);
	// The sizes of the demo pictures, without a device to load them into.
	const TTextureSizeSource previous = SetTextureSizeSource([](NDb::CResource *texture) {
		switch (texture->GetRecordNumber())
		{
		case CWindowAdvHeroInfo::SMALL_FRAME: return CVec2(32, 12);
		case CWindowAdvHeroInfo::BAR_TEXTURE: return CVec2(6, 5);
		default: return CVec2(64, 64);
		}
	});
	CObj<NDb::SWindow1LineList> record = MakeListRecord(0, 0, 58, 58, 1, true);
	CObj<CWindowHeroTownList> list = MakeList<CWindowHeroTownList>(record, 0);
	list->AddItem(heroes[0]);
	SRecordingVisitor visitor;
	list->Draw(&visitor);
	// The corner piece over the item's top left comes first.
	ASSERT_FALSE(visitor.calls.empty());
	EXPECT_EQ(visitor.calls[0].texture, NDb::Get<NDb::STexture>(CWindowAdvHeroInfo::CORNER_TEXTURE));
	// With the corner piece removed, index 0 is the picture box, 2 to 4 are the movement bar and 5
	// and 6 the spell bar.
	visitor.calls.erase(visitor.calls.begin());
	// Then the small picture box, the status frame, the movement bar's three
	// calls and the empty spell bar's two.
	ASSERT_EQ(visitor.calls.size(), 7u);
	EXPECT_EQ(visitor.calls[0].kind, 't');
	EXPECT_EQ(RectOf(visitor.calls[0].rects[0]), CTRect<float>(0, 0, 58, 58));
	EXPECT_EQ(visitor.calls[1].texture, NDb::Get<NDb::STexture>(CWindowAdvHeroInfo::SMALL_FRAME));
	const void *bars = NDb::Get<NDb::STexture>(CWindowAdvHeroInfo::BAR_TEXTURE);
	// Movement at its maximum: left cap, slices one pixel apart, right cap after them.
	const SRectList::SRect &left = visitor.calls[2].rects.at(0);
	const std::vector<SRectList::SRect> &slices = visitor.calls[3].rects;
	const SRectList::SRect &right = visitor.calls[4].rects.at(0);
	ASSERT_FALSE(slices.empty());
	EXPECT_EQ(left.srcLeft, 0);
	for (size_t i = 0; i < slices.size(); ++i)
	{
		// Slice i stands i pixels after the first, which follows the one-pixel left cap: with the
		// cap at x = 10 the slices are at 11, 12, 13 and so on, all taken from column 1 of the
		// texture.
		EXPECT_EQ(slices[i].x, left.x + 1 + float(i));
		EXPECT_EQ(slices[i].srcLeft, 1);
		EXPECT_EQ(slices[i].w, 1);
	}
	EXPECT_EQ(right.x, slices.back().x + 1);
	EXPECT_EQ(right.srcLeft, 2);
	// No spell points: no left cap, no slices, the right cap at the bar's left edge.
	EXPECT_TRUE(visitor.calls[5].rects.empty());
	ASSERT_EQ(visitor.calls[6].rects.size(), 1u);
	EXPECT_EQ(visitor.calls[6].rects[0].x, left.x);
	// The bar texture is 6 wide here, so column 5 is its last one; the full bar took its right cap
	// from column 2.
	EXPECT_EQ(visitor.calls[6].rects[0].srcLeft, 5);
	for (int i = 2; i < 7; ++i)
		EXPECT_EQ(visitor.calls[i].texture, bars);
	SetTextureSizeSource(previous);
}

// Items under a screen with a 3-D game view make their models there, placed on
// the window plane over their own rectangles; a selected artifact drops its model.
TEST_F(ObjectListWorldTest, ModelsAreMadeInTheScreensGameView)
{
	CObj<NGScene::CGameView> view = new NGScene::CGameView;
	CObj<NUI::CWindowScreen> screen = new NUI::CWindowScreen;
	// Just the third view is given. The items need it to make models, and none of the checks here
	// draws anything.
	screen->SetViews(nullptr, nullptr, view);

	NWorld::CHero *hero = game->world->GetHeroesOnMap()[0]->GetHero();
	ASSERT_TRUE(hero->GetInfo().pFirstCharacter && hero->GetInfo().pFirstCharacter->model);
	// The demo figures and artifacts carry no material: these borrow a demo one,
	// so that the game view makes parts of them.
	for (NDb::SModel *model : {hero->GetInfo().pFirstCharacter->model.GetPtr(), NDb::Get<NDb::SArtifact>(1)->model.GetPtr()})
		if (model->Materials.empty())
			model->Materials.push_back(NDb::Get<NDb::SMaterial>(1));
	CObj<NDb::SWindow1LineList> heroRecord = MakeListRecord(100, 200, 142, 71, 2, true);
	CObj<CWindowTownHeroList> heroes = MakeList<CWindowTownHeroList>(heroRecord, 0);
	// The list joins the screen before it gets an entry, because an item asks for the game view at
	// the moment its entry is set; added later, it would have made no model.
	screen->AddChild(heroes, false);
	heroes->AddItem(STownHeroEntry{hero});
	EXPECT_NE(heroes->GetItem(0)->GetModel(), nullptr);
	// The second cell has no entry and so no model, though the game view is there for it too.
	EXPECT_EQ(heroes->GetItem(1)->GetModel(), nullptr);

	NWorld::CCreature *stack = hero->GetStack(0);
	ASSERT_TRUE(stack && stack->GetCreature());
	// The demo creatures have no figure of their own: this one borrows the heroes'.
	stack->GetCreature()->character = hero->GetInfo().pFirstCharacter;
	CObj<NDb::SWindow1LineList> armyRecord = MakeListRecord(0, 0, 140, 70, 2, true);
	CObj<CWindowCreatureList> army = MakeList<CWindowCreatureList>(armyRecord, 0);
	screen->AddChild(army, false);
	SCreatureListEntry entry;
	entry.object = stack;
	army->AddItem(entry);
	EXPECT_NE(army->GetItem(0)->GetModel(), nullptr);

	CObj<NDb::SWindow1LineList> artifactRecord = MakeListRecord(0, 300, 200, 100, 2, true);
	CObj<CWindowArtifactList> artifacts = MakeList<CWindowArtifactList>(artifactRecord, 0);
	screen->AddChild(artifacts, false);
	SArtifactListEntry artifact;
	artifact.object = new NWorld::CArtifact(game->tracker, NDb::Get<NDb::SArtifact>(1));
	ASSERT_TRUE(NDb::Get<NDb::SArtifact>(1)->model);
	artifacts->AddItem(artifact);
	CWindowArtifact *item = artifacts->GetItem(0);
	EXPECT_NE(item->GetModel(), nullptr);
	// The first cell's centre is (50, 350): the model lies there on the plane.
	const SFBTransform expected = MakeArtifactPlacement(50, 350);
	ASSERT_NE(item->GetModelTransform(), nullptr);
	EXPECT_EQ(item->GetModelTransform()->GetValue().forward.m[0][3], expected.forward.m[0][3]);
	EXPECT_EQ(item->GetModelTransform()->GetValue().forward.m[1][3], expected.forward.m[1][3]);
	EXPECT_FLOAT_EQ(expected.forward.m[2][3], 92.0f);
	artifacts->SetSelected(0);
	artifacts->UpdateSelection();
	EXPECT_EQ(item->GetModel(), nullptr);
	artifacts->SetSelected(-1);
	artifacts->UpdateSelection();
	EXPECT_EQ(item->GetModel(), nullptr); // back only when the list shows the entry again
	// Refresh sets the entry on the item again, and that is what builds the model anew; taking the
	// mark away does not.
	artifacts->Refresh();
	EXPECT_NE(item->GetModel(), nullptr);
	// The lists leave the screen while it and the game view are still alive.
	screen->RemoveChild(heroes);
	screen->RemoveChild(army);
	screen->RemoveChild(artifacts);
}
