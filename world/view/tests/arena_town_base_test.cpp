// The scene base of towns, arenas and screen backdrops: the scenery of an
// arena description, look-ups by name, member numbers, the scene's objects,
// change marking, roll-back and saved games.
#include <gtest/gtest.h>

#include <functional>

#include "world/game/tests/town_test_support.h"
#include "world/state/version_tracker.h"
#include "world/view/ui_scene.h"
#include "world/world_registrations.h"

// Checks the scene base through a UI scene built on small descriptions from a shared fixture. Each
// test starts from a scene for YARD_ARENA whose construction is already committed, so later change
// marks come from the test itself. Its set has four members: the model "banner", the locators
// "ph_1" and "ph_10", and the model "banners"; look-ups, part ids and change marks are checked
// against that order. The tests for roll-back, saving and cloning compare the scene with the
// checksum, values or pointers it had before.
LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
using namespace NWorld;
using namespace NTownTest;

class CArenaTownBaseTest : public ::testing::Test
{
protected:
	CArenaTownBaseTest()
	{
		// The order matters: the cache is emptied, the fixture adds its records, loading is
		// closed, and only then can a scene find its description. The tracker already exists,
		// since member initialisers run before this body.
		NDb::ClearCache();
		scenery = new CSceneryFixture;
		// From here a description that is not in the database reads as missing.
		NDb::PostLoadAll();
		scene = dynamic_cast<CUIScene *>(CreateUIScene(tracker, YARD_ARENA));
		tracker->CommitVersion();
	}
	~CArenaTownBaseTest() override
	{
		// Runs the construction backwards: the scene goes before its tracker, and both before the
		// fixture and the records. The fixture is a plain pointer and has to be deleted by hand.
		scene = nullptr;
		tracker = nullptr;
		delete scenery;
		NDb::ClearCache();
	}

	// Asks the scene each time, so after CreateObjectSet it gives the new set. Keep the result
	// beforehand if the old one is still needed.
	CArenaTownObjectSet *Set() const { return scene->GetArenaObjectSet(); }
	// Does not check the index: i must be below the number of members, which is four for the
	// starting arena.
	CArenaTownBaseObject *Member(size_t i) const { return Set()->GetObjects()[i]; }
	// Tells whether the object has been marked since the last commit, looked up by object id.
	bool IsChanged(CRMBase *object) const { return tracker->IsChanged(object->GetObjectID()); }

	CSceneryFixture *scenery = nullptr;
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CUIScene> scene;
};

nstl::vector<nstl::string> Names(std::initializer_list<const char *> names)
{
	nstl::vector<nstl::string> result;
	for (const char *name : names)
		result.push_back(name);
	return result;
}

TEST_F(CArenaTownBaseTest, TheSceneShowsTheSceneryOfItsDescription)
{
	ASSERT_TRUE(IsValid(scene));
	EXPECT_EQ(scene->GetVersionTracker(), tracker.GetPtr());
	EXPECT_EQ(scene->GetVersionTracker2(), tracker.GetPtr());
	EXPECT_EQ(scene->GetArenaDesc(), NDb::GetRecordObject(NDb::SArenaDesc::typeID, YARD_ARENA));
	ASSERT_NE(Set(), nullptr);
	EXPECT_EQ(scene->GetObjectSet(), static_cast<CObjectBase *>(Set()));
	EXPECT_TRUE(Set()->AreLightsEnabled());
	// The set is one of the scene's objects, and every member is a world object.
	ASSERT_EQ(scene->GetObjects().size(), 1u);
	EXPECT_EQ(scene->GetObjects()[0].GetPtr(), static_cast<CObjectBase *>(Set()));
	EXPECT_NE(Set()->GetObjectID(), 0);
	for (const CObj<CArenaTownBaseObject> &member : Set()->GetObjects())
		EXPECT_EQ(tracker->GetObject(member->GetObjectID()), member.GetPtr());

	// Starts with three stale entries to show that the call replaces the contents and does not
	// append to them.
	nstl::vector<nstl::string> names(3, nstl::string("stale"));
	EXPECT_EQ(scene->GetModObjectNames(&names), 2);
	EXPECT_EQ(names, Names({"banner", "banners"}));
	EXPECT_EQ(scene->GetLocatorNames(&names), 2);
	EXPECT_EQ(names, Names({"ph_1", "ph_10"}));
	EXPECT_EQ(scene->FindLocator("ph_10")->GetPlacement(), SHMatrix::Translation(CVec3(10, 2, 0)));
}

TEST_F(CArenaTownBaseTest, NamesMatchWholeNamesOnly)
{
	struct SCase
	{
		const char *name;
		int modMember;     // -1: no model
		int locatorMember; // -1: no locator
	};
	// Names are compared whole and with case: a prefix, a trailing blank or a capital letter finds
	// nothing, and neither does an empty name. Each look-up also ignores members of the other
	// kind, so "ph_1" is no model.
	const SCase cases[] = {
		{"banner", 0, -1},
		{"banners", 3, -1},
		{"bann", -1, -1},
		{"banner ", -1, -1},
		{"Banner", -1, -1},
		{"ph_1", -1, 1},
		{"ph_10", -1, 2},
		{"ph_", -1, -1},
		{"", -1, -1},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		IModObject *model = scene->FindModObject(c.name);
		ILocator *locator = scene->FindLocator(c.name);
		EXPECT_EQ(model, c.modMember < 0 ? nullptr : dynamic_cast<IModObject *>(Member(size_t(c.modMember))));
		EXPECT_EQ(locator, c.locatorMember < 0 ? nullptr : dynamic_cast<ILocator *>(Member(size_t(c.locatorMember))));
	}
}

TEST_F(CArenaTownBaseTest, MembersAreNumberedByPlaceAndLook)
{
	// Member 0 is a model in state 0, variant 5.
	EXPECT_EQ(scene->GetObjectPartId(Member(0)), 261);
	EXPECT_EQ(scene->GetObjectPartId(Member(1)), 512);
	EXPECT_EQ(scene->GetObjectPartId(Member(2)), 768);
	IModObject *banners = scene->FindModObject("banners");
	// The fourth member gives 4 * 256 = 1024, state 2 adds 32 and variant 1 adds 1, which makes
	// 1057.
	banners->SetState(2);
	banners->SetVariant(1);
	EXPECT_EQ(scene->GetObjectPartId(Member(3)), 1024 + 2 * 16 + 1);
	// Not members: the set itself, the scene, nothing.
	EXPECT_EQ(scene->GetObjectPartId(Set()), -1);
	EXPECT_EQ(scene->GetObjectPartId(scene), -1);
	EXPECT_EQ(scene->GetObjectPartId(nullptr), -1);

	// A scene that was never given an arena has no set. Look-ups then return null or -1, and the
	// name list is emptied.
	CObj<CArenaTownBase> bare = new CArenaTownBase(tracker);
	EXPECT_EQ(bare->GetObjectPartId(Member(0)), -1);
	EXPECT_EQ(bare->GetArenaDesc(), nullptr);
	EXPECT_EQ(bare->FindModObject("banner"), nullptr);
	EXPECT_EQ(bare->FindLocator("ph_1"), nullptr);
	nstl::vector<nstl::string> names(1);
	EXPECT_EQ(bare->GetModObjectNames(&names), 0);
	EXPECT_TRUE(names.empty());
}

TEST_F(CArenaTownBaseTest, SettingTheArenaAgainReplacesTheSet)
{
	// A pointer that does not own, so it neither adds to the owner count read below nor keeps the
	// set alive once the scene has dropped it.
	CPtr<CArenaTownObjectSet> first = Set();
	const uint32_t owners = first->GetOwningWord() & CObjectBase::OWN_MASK;

	CObjectBase *second = scene->CreateObjectSet(TOWN_TYPE, false);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(scene->GetObjectSet(), second);
	EXPECT_EQ(scene->GetArenaDesc()->GetRecordNumber(), TOWN_TYPE);
	EXPECT_FALSE(Set()->AreLightsEnabled());
	EXPECT_EQ(StateOf(scene, "town_hall"), 1);
	EXPECT_EQ(scene->FindModObject("banner"), nullptr);
	// The scene no longer holds the first set; it stays among its objects until removed.
	EXPECT_EQ(first->GetOwningWord() & CObjectBase::OWN_MASK, owners - 1);
	ASSERT_EQ(scene->GetObjects().size(), 2u);
	scene->RemoveObject(first);
	EXPECT_FALSE(IsValid(first));

	// A description that is not in the database changes nothing.
	EXPECT_EQ(scene->CreateObjectSet(99, true), nullptr);
	EXPECT_EQ(scene->GetObjectSet(), second);
	CObj<IArenaTownBase> withoutScenery = CreateUIScene(tracker, 99);
	EXPECT_EQ(withoutScenery->GetObjectSet(), nullptr);

	// An empty description still makes a (memberless) set.
	ASSERT_NE(scene->CreateObjectSet(EMPTY_ARENA, true), nullptr);
	EXPECT_TRUE(Set()->GetObjects().empty());
}

TEST_F(CArenaTownBaseTest, ObjectsAreAddedAndTheFirstEqualOneRemoved)
{
	CObj<CUIScene> a = new CUIScene(tracker, EMPTY_ARENA);
	CObj<CUIScene> b = new CUIScene(tracker, EMPTY_ARENA);
	scene->AddObject(a);
	scene->AddObject(b);
	scene->AddObject(a);
	// The list is set, a, b, a before this call, as the same object may be added twice. Only the
	// first a goes, which leaves set, b, a.
	scene->RemoveObject(a);
	ASSERT_EQ(scene->GetObjects().size(), 3u);
	EXPECT_EQ(scene->GetObjects()[1].GetPtr(), static_cast<CObjectBase *>(b.GetPtr()));
	EXPECT_EQ(scene->GetObjects()[2].GetPtr(), static_cast<CObjectBase *>(a.GetPtr()));

	tracker->CommitVersion();
	CObj<CUIScene> stranger = new CUIScene(tracker, EMPTY_ARENA);
	// Commits again after the stranger is made, so a mark found on the scene could only come from
	// the two removals, neither of which finds anything to remove.
	tracker->CommitVersion();
	scene->RemoveObject(stranger);
	scene->RemoveObject(nullptr);
	EXPECT_EQ(scene->GetObjects().size(), 3u);
	EXPECT_FALSE(IsChanged(scene));
}

TEST_F(CArenaTownBaseTest, EveryChangeIsMarked)
{
	CObj<CUIScene> other = new CUIScene(tracker, EMPTY_ARENA);
	CArenaTownModObject *banner = Set()->FindModObject("banner");
	struct SCase
	{
		const char *what;
		std::function<void()> change;
		bool scene, set, model;
	};
	// The banner starts in state 0 and variant 5 and the scene at time 0, so the "same" cases
	// write the value already there and must mark nothing. A new look marks the set as well as the
	// model, while a change time marks the model alone.
	const SCase cases[] = {
		{"add object", [&] { scene->AddObject(other); }, true, false, false},
		{"remove object", [&] { scene->RemoveObject(Set()); }, true, false, false},
		{"set arena", [&] { scene->CreateObjectSet(EMPTY_ARENA, true); }, true, false, false},
		{"time", [&] { scene->SetTime(400); }, true, false, false},
		{"same time", [&] { scene->SetTime(0); }, false, false, false},
		{"extra word", [&] { scene->SetExtraWord(3); }, true, false, false},
		{"refresh", [&] { scene->RefreshObjectSet(); }, false, true, false},
		{"model state", [&] { banner->SetState(1); }, false, true, true},
		{"same model state", [&] { banner->SetState(0); }, false, false, false},
		{"model variant", [&] { banner->SetVariant(2); }, false, true, true},
		{"same model variant", [&] { banner->SetVariant(5); }, false, false, false},
		{"change time", [&] { banner->SetChangeTime(900); }, false, false, true},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.what);
		const int32_t version = tracker->CommitVersion();
		// Taken before the change, because the case that sets another arena makes Set() return a
		// different object.
		CPtr<CArenaTownObjectSet> set = Set();
		c.change();
		EXPECT_EQ(IsChanged(scene), c.scene);
		EXPECT_EQ(IsChanged(set), c.set);
		EXPECT_EQ(IsChanged(banner), c.model);
		// Undoes the case, so that each one starts from the same values. Without it, "same time"
		// would find 400 in place of 0 and count as a change.
		tracker->RestoreVersion(version);
	}
}

TEST_F(CArenaTownBaseTest, RollingBackATrialRestoresTheSceneAndItsChecksum)
{
	scene->SetTime(250);
	tracker->CommitVersion();
	const int32_t crc = tracker->GetCRC();
	CPtr<CArenaTownObjectSet> set = Set();

	const int32_t version = tracker->CommitVersion();
	scene->FindModObject("banners")->SetState(2);
	scene->FindModObject("banner")->SetChangeTime(77);
	scene->AddObject(new CUIScene(tracker, YARD_ARENA));
	scene->CreateObjectSet(TOWN_TYPE, true);
	scene->SetTime(1000);
	// The trial is committed too, so the roll-back has to go behind a finished version and not
	// merely drop pending changes.
	tracker->CommitVersion();
	EXPECT_NE(tracker->GetCRC(), crc);

	tracker->RestoreVersion(version);
	EXPECT_EQ(tracker->GetCRC(), crc);
	EXPECT_EQ(scene->GetObjectSet(), static_cast<CObjectBase *>(set.GetPtr()));
	EXPECT_EQ(scene->GetObjects().size(), 1u);
	EXPECT_EQ(scene->GetTime(), 250);
	EXPECT_EQ(StateOf(scene, "banners"), 0);
	EXPECT_EQ(Set()->FindModObject("banner")->GetChangeTime(), 0);
	EXPECT_EQ(scene->FindModObject("town_hall"), nullptr);
}

TEST_F(CArenaTownBaseTest, ASavedSceneLoadsBackWhole)
{
	CObj<CUIScene> added = new CUIScene(tracker, EMPTY_ARENA);
	// Has its high bits set, so a save that narrowed the word or lost its upper part would be
	// noticed.
	scene->SetExtraWord(0xFFFFFFFCu);
	scene->SetTime(1234);
	scene->AddObject(added);
	scene->FindModObject("banners")->SetState(1);
	scene->FindModObject("banners")->SetVariant(1);
	scene->FindModObject("banners")->SetChangeTime(600);
	// The test gives up its own pointer before saving, leaving the scene's list to carry the added
	// object into the saved game.
	added = nullptr;
	tracker->CommitVersion();
	const int32_t crc = tracker->GetCRC();

	CObj<CRMVersionTracker> loadedTracker;
	CObj<CUIScene> loaded;
	LoadObjects(SaveObjects(&tracker, &scene), &loadedTracker, &loaded);
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(loaded->GetVersionTracker(), loadedTracker.GetPtr());
	EXPECT_EQ(loaded->GetObjectID(), scene->GetObjectID());
	EXPECT_EQ(loadedTracker->GetCRC(), crc);
	// Checks the state of the loaded objects themselves, besides the checksum that the tracker
	// reports above.
	EXPECT_EQ(ResnapshotCRC(loadedTracker), crc);
	EXPECT_EQ(loaded->GetTime(), 1234);
	EXPECT_EQ(loaded->GetExtraWord(), 0xFFFFFFFCu);
	ASSERT_EQ(loaded->GetObjects().size(), 2u);
	EXPECT_NE(dynamic_cast<CUIScene *>(loaded->GetObjects()[1].GetPtr()), nullptr);
	// The arena's source comes back as the one its scenery is mirrored in.
	ASSERT_NE(loaded->GetSyncSource(), nullptr);
	EXPECT_EQ(loaded->GetArenaObjectSet()->GetSyncSrc(), loaded->GetSyncSource());
	EXPECT_EQ(loaded->GetArenaDesc(), scene->GetArenaDesc());
	EXPECT_TRUE(loaded->GetArenaObjectSet()->AreLightsEnabled());

	nstl::vector<nstl::string> names;
	loaded->GetModObjectNames(&names);
	EXPECT_EQ(names, Names({"banner", "banners"}));
	loaded->GetLocatorNames(&names);
	EXPECT_EQ(names, Names({"ph_1", "ph_10"}));
	EXPECT_EQ(loaded->FindLocator("ph_1")->GetPlacement(), SHMatrix::Translation(CVec3(1, 2, 0)));
	CArenaTownModObject *banners = loaded->GetArenaObjectSet()->FindModObject("banners");
	EXPECT_EQ(banners->GetState(), 1);
	EXPECT_EQ(banners->GetVariant(), 1);
	EXPECT_EQ(banners->GetChangeTime(), 600);
	EXPECT_EQ(banners->GetVariantCount(1), 2);
	EXPECT_EQ(banners->GetOwner(), loaded->GetArenaObjectSet());
	// Fourth member in state 1, variant 1: 1024 + 16 + 1 = 1041.
	EXPECT_EQ(loaded->GetObjectPartId(banners), 1024 + 17);

	// The loaded scene goes on being versioned.
	loadedTracker->CommitVersion();
	// Marks on both the model and its set show that the loaded model still passes a change of look
	// on to its owner.
	banners->SetState(2);
	EXPECT_TRUE(loadedTracker->IsChanged(banners->GetObjectID()));
	EXPECT_TRUE(loadedTracker->IsChanged(loaded->GetArenaObjectSet()->GetObjectID()));
}

TEST_F(CArenaTownBaseTest, ACloneSharesTheSceneryAndCopiesTheValues)
{
	scene->SetTime(5);
	scene->SetExtraWord(6);
	CObj<CObjectBase> copy = scene->Clone();
	CUIScene *clone = dynamic_cast<CUIScene *>(copy.GetPtr());
	ASSERT_NE(clone, nullptr);
	// The clone refers to the same set and the same listed objects, so a change to the scenery
	// would be seen through either scene. Time and extra word are copied as values.
	EXPECT_EQ(clone->GetObjectSet(), scene->GetObjectSet());
	ASSERT_EQ(clone->GetObjects().size(), 1u);
	EXPECT_EQ(clone->GetObjects()[0].GetPtr(), scene->GetObjects()[0].GetPtr());
	EXPECT_EQ(clone->GetTime(), 5);
	EXPECT_EQ(clone->GetExtraWord(), 6u);
	EXPECT_EQ(clone->GetSyncSource(), scene->GetSyncSource());
	EXPECT_EQ(clone->GetObjectID(), scene->GetObjectID());
}

TEST_F(CArenaTownBaseTest, AUISceneNeedsAVersionTracker)
{
	// A valid object of the wrong class: the factory must tell it from a tracker and return null,
	// just as it does for a null pointer.
	CObj<CUIScene> notATracker = new CUIScene(tracker, EMPTY_ARENA);
	EXPECT_EQ(CreateUIScene(notATracker, YARD_ARENA), nullptr);
	EXPECT_EQ(CreateUIScene(nullptr, YARD_ARENA), nullptr);
}
} // namespace
