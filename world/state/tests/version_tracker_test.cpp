// The version tracker: ids, commits, roll-back of trials (destroyed objects
// come back as themselves), the world random generator, pointer ids in
// snapshots, the views' synchronisation, commands, and the tracker saved and
// loaded with the game.
#include <gtest/gtest.h>

#ifdef ENGINE_SANITIZE
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"
#include "world/state/rm_test_object.h"
#include "world/state/version_tracker.h"
#include "world/state/world_cmd.h"

namespace NTrackerTest
{
// A world object with a value, an owned child, a plain friend and the
// source it is mirrored in.
class CThing : public NWorld::CRMBase
{
	OBJECT_BASIC_METHODS(CThing);

public:
	CThing() = default;
	CThing(NWorld::CRMVersionTracker *tracker, int32_t value, NWorld::CWorldSyncSrc *source = nullptr)
		: CRMBase(tracker), nValue(value), pSource(source)
	{
	}

	int32_t GetValue() const { return nValue; }
	CThing *GetChild() const { return pChild; }
	CThing *GetFriend() const { return pFriend; }
	bool SetValue(int32_t value) { return ChangeValue(&nValue, value); }
	void SetChild(CThing *child)
	{
		MarkChanged();
		pChild = child;
	}
	void SetFriend(CThing *other)
	{
		MarkChanged();
		pFriend = other;
	}
	CSyncSrc<NVisit::IVisObj> *GetSyncSrc() override { return pSource; }

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<NWorld::CRMBase>(this);
		saver.Add(2, &nValue);
		saver.AddObj(3, &pChild);
		saver.AddPtr(4, &pFriend);
		saver.AddPtr(5, &pSource);
		return 0;
	}

private:
	int32_t nValue = 0;
	CObj<CThing> pChild;
	CPtr<CThing> pFriend;
	CPtr<NWorld::CWorldSyncSrc> pSource;
};

// A command whose body the test gives; counts how many were freed.
class CTestCmd : public NWorld::CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CTestCmd);

public:
	static inline int freed = 0;
	std::function<bool()> body;
	CTestCmd() = default;
	explicit CTestCmd(std::function<bool()> run) : body(std::move(run)) {}
	~CTestCmd() override { ++freed; }
	bool Execute() override { return body(); }
};
} // namespace NTrackerTest
REGISTER_CLASS(0x7E57B001, NTrackerTest::CThing)

using NTrackerTest::CTestCmd;
using NTrackerTest::CThing;
using NWorld::CRMVersionTracker;
using NWorld::CWorldSyncSrc;

namespace NVersionTrackerTest
{
namespace
{
// A small world: root owns a, a owns b, root's friend is b.
struct SWorld
{
	CObj<CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
	CObj<CThing> root;
	CPtr<CThing> a, b;

	SWorld()
	{
		root = new CThing(tracker, 10);
		CThing *first = new CThing(tracker, 20);
		CThing *second = new CThing(tracker, 30);
		first->SetChild(second);
		root->SetChild(first);
		root->SetFriend(second);
		a = first;
		b = second;
	}
};

struct SState
{
	int32_t crc, nextId, nextVersion;
	uint32_t seed;
	bool operator==(const SState &) const = default;
};
SState StateOf(CRMVersionTracker *tracker)
{
	return {tracker->GetCRC(), tracker->GetNextObjectID(), tracker->GetNextVersion(), tracker->GetRandomSeed()};
}

std::vector<int32_t> Draw(NWorld::IRMVersionTracker *tracker, int n)
{
	std::vector<int32_t> values;
	for (int i = 0; i < n; ++i)
		values.push_back(tracker->Random());
	return values;
}

// What a view of the source reports in one frame: (index, object value or -1 for none).
struct SView
{
	int32_t lastStamp = -1;
	std::vector<std::pair<int, int>> Read(CWorldSyncSrc &source)
	{
		std::vector<std::pair<int, int>> seen;
		source.ReadChanges(&lastStamp, [&](int32_t index, NVisit::IVisObj *object) {
			seen.emplace_back(index, object ? static_cast<CThing *>(object)->GetValue() : -1);
		});
		return seen;
	}
};
using TSeen = std::vector<std::pair<int, int>>;

std::vector<uint8_t> SaveGame(CObj<CRMVersionTracker> *tracker, CObj<CThing> *root)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, tracker);
		saver->AddObj(2, root);
	}
	const char *data = stream.GetBuffer();
	return std::vector<uint8_t>(data, data + stream.GetSize());
}

void LoadGame(const std::vector<uint8_t> &bytes, CObj<CRMVersionTracker> *tracker, CObj<CThing> *root)
{
	CMemoryStream stream;
	if (!bytes.empty())
		stream.Write(bytes.data(), int(bytes.size()));
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	saver->AddObj(1, tracker);
	saver->AddObj(2, root);
}
} // namespace

TEST(VersionTracker, RandomFollowsTheSeededSequenceOfEveryNewTracker)
{
	CObj<CRMVersionTracker> first = NWorld::CreateVersionTracker();
	CObj<CRMVersionTracker> second = NWorld::CreateVersionTracker();
	const std::vector<int32_t> expected = {-1460364713, 1540146412, 2110366027};
	EXPECT_EQ(Draw(first, 3), expected);
	EXPECT_EQ(Draw(second, 3), expected);
	EXPECT_EQ(first->ReturnZero(), 0);
}

TEST(VersionTracker, RegistrationNumbersObjectsAndMarkingFollowsTheRules)
{
	CObj<CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
	CObj<CThing> a = new CThing(tracker, 1), b = new CThing(tracker, 2);
	EXPECT_EQ(a->GetObjectID(), 1);
	EXPECT_EQ(b->GetObjectID(), 2);
	EXPECT_EQ(a->GetVersionTracker(), tracker.GetPtr());
	EXPECT_TRUE(tracker->IsChanged(1) && tracker->IsChanged(2));
	tracker->CommitVersion();
	EXPECT_EQ(tracker->GetChangedCount(), 0u);
	EXPECT_EQ(tracker->GetObjectCount(), 2u);
	EXPECT_EQ(tracker->GetObject(2), b.GetPtr());

	// Writing the value an object already holds marks nothing.
	EXPECT_FALSE(a->SetValue(1));
	EXPECT_EQ(tracker->GetChangedCount(), 0u);
	EXPECT_TRUE(a->SetValue(5));
	EXPECT_TRUE(tracker->IsChanged(1));
	// An unregistered object cannot mark itself.
	CObj<CThing> loose = new CThing;
	loose->SetValue(9);
	EXPECT_EQ(loose->GetObjectID(), 0);
	EXPECT_EQ(tracker->GetChangedCount(), 1u);
}

TEST(VersionTracker, EveryCommitMakesAVersionAndDroppingToTheLastRemovesAll)
{
	CObj<CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
	EXPECT_EQ(tracker->CommitVersion(), 2);
	EXPECT_EQ(tracker->CommitVersion(), 3);
	const int32_t last = tracker->CommitVersion();
	EXPECT_EQ(last, 4);
	EXPECT_EQ(tracker->GetStoredVersions(), (nstl::vector<int32_t>{1, 2, 3}));
	tracker->DropVersionsBefore(3);
	EXPECT_EQ(tracker->GetStoredVersions(), (nstl::vector<int32_t>{3}));
	tracker->DropVersionsBefore(last);
	EXPECT_TRUE(tracker->GetStoredVersions().empty());
}

TEST(VersionTracker, RestoredTrialLeavesChecksumCounterAndSeedAndRevivesTheSameObjects)
{
	SWorld world;
	CRMVersionTracker *tracker = world.tracker;
	const int32_t v = tracker->CommitVersion();
	const SState before = StateOf(tracker);
	const int32_t aId = world.a->GetObjectID(), bId = world.b->GetObjectID();

	// The trial: values change, the generator advances, a new object replaces
	// a, which takes b down with it.
	world.root->SetValue(11);
	world.a->SetValue(21);
	Draw(tracker, 2);
	CPtr<CThing> created = new CThing(tracker, 40);
	world.root->SetChild(created);
	EXPECT_TRUE(world.a->IsContentsDestroyed());
	EXPECT_TRUE(world.b->IsContentsDestroyed());
	tracker->CommitVersion();
	EXPECT_NE(tracker->GetCRC(), before.crc);
	EXPECT_EQ(tracker->GetObject(aId), nullptr);

	tracker->RestoreVersion(v);
	EXPECT_EQ(StateOf(tracker), before);
	EXPECT_EQ(world.root->GetValue(), 10);
	// The same objects in the same memory, alive, with their ids and state.
	ASSERT_EQ(world.root->GetChild(), world.a.GetPtr());
	EXPECT_FALSE(world.a->IsContentsDestroyed());
	EXPECT_EQ(world.a->GetObjectID(), aId);
	EXPECT_EQ(world.a->GetValue(), 20);
	EXPECT_EQ(world.a->GetChild(), world.b.GetPtr());
	EXPECT_EQ(world.root->GetFriend(), world.b.GetPtr());
	EXPECT_FALSE(world.b->IsContentsDestroyed());
	EXPECT_EQ(world.b->GetObjectID(), bId);
	EXPECT_EQ(tracker->GetObject(aId), world.a.GetPtr());
	// The created object is detached and was let go with the trial.
	EXPECT_TRUE(created->IsContentsDestroyed());
	EXPECT_EQ(created->GetVersionTracker(), nullptr);
	EXPECT_EQ(tracker->GetChangedCount(), 0u);
	// The generator continues as if the trial never happened.
	CObj<CRMVersionTracker> fresh = NWorld::CreateVersionTracker();
	EXPECT_EQ(Draw(tracker, 3), Draw(fresh, 3));
	// The revived objects are tracked again: changes mark them.
	world.b->SetValue(31);
	EXPECT_TRUE(tracker->IsChanged(bId));
}

// The CRCs a commit keeps for unchanged bytes and a roll-back brings back
// equal those of a world that reached the same state without any history.
TEST(VersionTracker, KeptCrcsEqualThoseOfAWorldWithoutHistory)
{
	SWorld world;
	CRMVersionTracker *tracker = world.tracker;
	tracker->CommitVersion();
	world.root->SetFriend(world.b); // marked changed, the same bytes
	EXPECT_TRUE(tracker->IsChanged(world.root->GetObjectID()));
	const int32_t v = tracker->CommitVersion();
	world.root->SetValue(11);
	world.a->SetValue(21);
	tracker->CommitVersion();
	tracker->RestoreVersion(v);
	world.b->SetValue(33);
	tracker->CommitVersion();

	SWorld direct;
	direct.b->SetValue(33);
	direct.tracker->CommitVersion();
	nstl::vector<int32_t> kept, fresh;
	tracker->GetObjectCRCs(&kept);
	direct.tracker->GetObjectCRCs(&fresh);
	ASSERT_EQ(kept.size(), fresh.size());
	for (size_t id = 0; id < kept.size(); ++id)
		EXPECT_EQ(kept[id], fresh[id]) << id;
	EXPECT_EQ(tracker->GetCRC(), direct.tracker->GetCRC());
}

TEST(VersionTracker, RestoreRewindsAcrossSeveralVersionsAndPendingChanges)
{
	SWorld world;
	CRMVersionTracker *tracker = world.tracker;
	const int32_t v1 = tracker->CommitVersion();
	const SState at1 = StateOf(tracker);
	world.root->SetValue(12);
	const int32_t v2 = tracker->CommitVersion();
	const SState at2 = StateOf(tracker);
	world.a->SetValue(22);
	tracker->CommitVersion();
	world.b->SetValue(32); // not committed: the restore commits it first
	tracker->RestoreVersion(v2);
	EXPECT_EQ(StateOf(tracker), at2);
	EXPECT_EQ(world.root->GetValue(), 12);
	EXPECT_EQ(world.a->GetValue(), 20);
	EXPECT_EQ(world.b->GetValue(), 30);
	tracker->RestoreVersion(v1);
	EXPECT_EQ(StateOf(tracker), at1);
	EXPECT_EQ(world.root->GetValue(), 10);
}

TEST(VersionTracker, ObjectCreatedAndDestroyedBetweenCommitsLeavesNoTrace)
{
	SWorld world;
	CRMVersionTracker *tracker = world.tracker;
	const int32_t v = tracker->CommitVersion();
	const size_t objects = tracker->GetObjectCount();
	int32_t id = 0;
	{
		CObj<CThing> passing = new CThing(tracker, 99);
		id = passing->GetObjectID();
	}
	tracker->CommitVersion();
	EXPECT_EQ(tracker->GetObjectCount(), objects);
	EXPECT_EQ(tracker->GetObject(id), nullptr);
	tracker->RestoreVersion(v);
	EXPECT_EQ(tracker->GetObject(id), nullptr);
	EXPECT_EQ(tracker->GetObjectCount(), objects);
}

TEST(VersionTracker, MinimalTestObjectRollsBackWhatItHolds)
{
	CObj<CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
	CObj<NWorld::CRMTestObject> holder = new NWorld::CRMTestObject(tracker);
	CPtr<NWorld::CRMTestObject> first = new NWorld::CRMTestObject(tracker);
	holder->SetFirst(first);
	holder->SetSecond(holder->GetFirst());
	const int32_t v = tracker->CommitVersion();
	const int32_t crc = tracker->GetCRC();
	holder->SetFirst(nullptr);
	holder->SetSecond(nullptr);
	EXPECT_TRUE(first->IsContentsDestroyed());
	tracker->CommitVersion();
	tracker->RestoreVersion(v);
	EXPECT_EQ(tracker->GetCRC(), crc);
	EXPECT_EQ(holder->GetFirst(), static_cast<CObjectBase *>(first.GetPtr()));
	EXPECT_EQ(holder->GetSecond(), holder->GetFirst());
	EXPECT_FALSE(first->IsContentsDestroyed());
}

TEST(VersionTracker, TryExecuteCommandKeepsOnlyTheAnswer)
{
	for (const bool answer : {true, false})
	{
		SWorld world;
		CRMVersionTracker *tracker = world.tracker;
		tracker->CommitVersion();
		world.root->SetValue(13); // pending when the trial starts; kept
		CObj<CTestCmd> command = new CTestCmd([&] {
			world.root->SetValue(77);
			world.root->SetChild(new CThing(tracker, 50));
			tracker->Random();
			return answer;
		});
		const int32_t nextId = tracker->GetNextObjectID();
		const uint32_t seed = tracker->GetRandomSeed();
		EXPECT_EQ(NWorld::TryExecuteCommand(tracker, command), answer);
		EXPECT_EQ(world.root->GetValue(), 13);
		EXPECT_EQ(world.root->GetChild(), world.a.GetPtr());
		EXPECT_EQ(tracker->GetNextObjectID(), nextId);
		EXPECT_EQ(tracker->GetRandomSeed(), seed);
		// The same checksum as a plain commit of the state before the trial.
		const int32_t crc = tracker->GetCRC();
		tracker->CommitVersion();
		EXPECT_EQ(tracker->GetCRC(), crc);
		EXPECT_FALSE(command->IsContentsDestroyed());
	}
	EXPECT_FALSE(NWorld::TryExecuteCommand(nullptr, nullptr));
}

TEST(VersionTracker, ExecuteCommandCommitsAndFreesAFreshCommand)
{
	SWorld world;
	CRMVersionTracker *tracker = world.tracker;
	tracker->CommitVersion();
	const int32_t crc = tracker->GetCRC();
	const size_t stored = tracker->GetStoredVersions().size();
	CTestCmd::freed = 0;
	EXPECT_FALSE(NWorld::ExecuteCommand(tracker, new CTestCmd([&] {
		world.root->SetValue(14);
		return false;
	})));
	EXPECT_EQ(CTestCmd::freed, 1);
	EXPECT_EQ(tracker->GetChangedCount(), 0u);
	EXPECT_EQ(tracker->GetStoredVersions().size(), stored + 1);
	EXPECT_NE(tracker->GetCRC(), crc);
	EXPECT_FALSE(NWorld::ExecuteCommand(tracker, nullptr));
}

TEST(VersionTracker, ObjectCrcsAreIndexedByIdAndSumToTheChecksum)
{
	SWorld world;
	CRMVersionTracker *tracker = world.tracker;
	tracker->CommitVersion();
	world.root->SetChild(nullptr); // a (id 2) and b (id 3) go
	world.root->SetFriend(nullptr);
	tracker->CommitVersion();
	nstl::vector<int32_t> crcs;
	crcs.push_back(123); // cleared first
	tracker->GetObjectCRCs(&crcs);
	ASSERT_EQ(crcs.size(), 2u);
	EXPECT_EQ(crcs[0], 0);
	EXPECT_NE(crcs[1], 0);
	EXPECT_EQ(crcs[1], tracker->GetCRC());
}

TEST(VersionTracker, PointerIdsNameObjectsTheTrackerAndForeignObjects)
{
	SWorld world;
	CRMVersionTracker *tracker = world.tracker;
	CObj<CWorldSyncSrc> foreign0 = new CWorldSyncSrc, foreign1 = new CWorldSyncSrc, stranger = new CWorldSyncSrc;
	tracker->AddForeignObject(foreign0);
	tracker->AddForeignObject(foreign1);
	tracker->CommitVersion();
	const int32_t foreignBase = static_cast<int32_t>(0x80000000u);
	const std::vector<std::pair<CObjectBase *, int32_t>> cases = {
		{nullptr, -2},
		{static_cast<NWorld::IRMVersionTracker *>(tracker), -1},
		{world.root.GetPtr(), 1},
		{world.b.GetPtr(), 3},
		{foreign0.GetPtr(), foreignBase},
		{foreign1.GetPtr(), foreignBase + 1},
		{stranger.GetPtr(), -2},
	};
	for (const auto &[object, id] : cases)
	{
		EXPECT_EQ(tracker->GetPointerID(object), id);
		if (object != stranger.GetPtr())
		{
			EXPECT_EQ(tracker->GetPointer(id), object);
		}
	}
	for (const int32_t unknown : {foreignBase + 2, -3, 0, 4, 1000})
		EXPECT_EQ(tracker->GetPointer(unknown), nullptr) << unknown;
}

TEST(VersionTracker, ViewsFollowCommitsErasuresAndRestores)
{
	CObj<CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
	CObj<CWorldSyncSrc> source = new CWorldSyncSrc;
	tracker->AddForeignObject(source);
	CObj<CThing> holder = new CThing(tracker, 1);
	holder->SetChild(new CThing(tracker, 2, source));
	CObj<CThing> visible2 = new CThing(tracker, 3, source);
	SView view;
	// Marking alone shows nothing: the commit enters the objects.
	EXPECT_TRUE(view.Read(*source).empty());
	const int32_t v = tracker->CommitVersion();
	TSeen seen = view.Read(*source);
	std::sort(seen.begin(), seen.end());
	EXPECT_EQ(seen, (TSeen{{1, 2}, {2, 3}}));
	visible2->SetValue(4);
	tracker->CommitVersion();
	const TSeen afterChange = view.Read(*source);
	ASSERT_EQ(afterChange.size(), 1u);
	EXPECT_EQ(afterChange[0].second, 4);
	// Destroyed and committed: the view drops the index.
	const int droppedIndex = afterChange[0].first == 1 ? 2 : 1;
	holder->SetChild(nullptr);
	tracker->CommitVersion();
	EXPECT_EQ(view.Read(*source), (TSeen{{droppedIndex, -1}}));
	// Rolled back: both objects are shown again with their old values.
	tracker->RestoreVersion(v);
	seen = view.Read(*source);
	std::sort(seen.begin(), seen.end());
	ASSERT_EQ(seen.size(), 2u);
	EXPECT_EQ(seen[0].second + seen[1].second, 5);
	EXPECT_EQ(holder->GetChild()->GetSyncSrc(), source.GetPtr());
}

TEST(VersionTracker, SavedAndLoadedTrackerGivesTheSameChecksumRandomsAndHistory)
{
	SWorld world;
	CRMVersionTracker *tracker = world.tracker;
	const int32_t v = tracker->CommitVersion();
	Draw(tracker, 2);
	world.root->SetChild(nullptr); // a and b destroyed in the stored history
	world.root->SetValue(15);
	tracker->CommitVersion();
	world.root->SetValue(16); // pending change, saved in the changed table

	CObj<CRMVersionTracker> loadedTracker;
	CObj<CThing> loadedRoot;
	LoadGame(SaveGame(&world.tracker, &world.root), &loadedTracker, &loadedRoot);
	ASSERT_TRUE(IsValid(loadedTracker));
	ASSERT_TRUE(IsValid(loadedRoot));
	EXPECT_EQ(StateOf(loadedTracker), StateOf(tracker));
	EXPECT_EQ(loadedTracker->GetStoredVersions(), tracker->GetStoredVersions());
	EXPECT_EQ(loadedRoot->GetVersionTracker(), loadedTracker.GetPtr());
	EXPECT_EQ(loadedRoot->GetObjectID(), world.root->GetObjectID());
	EXPECT_EQ(Draw(loadedTracker, 3), Draw(tracker, 3));

	// Both continue identically: the pending change and one more.
	for (CThing *root : {world.root.GetPtr(), loadedRoot.GetPtr()})
		root->SetValue(17);
	EXPECT_EQ(loadedTracker->CommitVersion(), tracker->CommitVersion());
	EXPECT_EQ(loadedTracker->GetCRC(), tracker->GetCRC());
	// And both roll back through the saved history, reviving a and b.
	tracker->RestoreVersion(v);
	loadedTracker->RestoreVersion(v);
	EXPECT_EQ(StateOf(loadedTracker), StateOf(tracker));
	ASSERT_NE(loadedRoot->GetChild(), nullptr);
	EXPECT_EQ(loadedRoot->GetChild()->GetValue(), 20);
	EXPECT_EQ(loadedRoot->GetChild()->GetChild()->GetValue(), 30);
	EXPECT_EQ(loadedRoot->GetFriend(), loadedRoot->GetChild()->GetChild());
	EXPECT_EQ(loadedRoot->GetValue(), 10);
}

TEST(VersionTracker, DamagedSavesLoadWithoutHarm)
{
	SWorld world;
	CRMVersionTracker *tracker = world.tracker;
	const int32_t v = tracker->CommitVersion();
	world.root->SetChild(nullptr);
	tracker->CommitVersion();
	const std::vector<uint8_t> saved = SaveGame(&world.tracker, &world.root);
	std::vector<std::string> messages;
	NPlatform::TDebugSink previous = NPlatform::SetDebugSink([&](const char *text) { messages.push_back(text); });
	// Every byte in turn set to 0xFF, and the file cut at every eighth byte.
	std::vector<std::vector<uint8_t>> damaged;
	for (size_t i = 0; i < saved.size(); ++i)
	{
		damaged.push_back(saved);
		damaged.back()[i] = 0xFF;
	}
	for (size_t n = 0; n < saved.size(); n += 8)
		damaged.emplace_back(saved.begin(), saved.begin() + ptrdiff_t(n));
	int loaded = 0;
	for (const std::vector<uint8_t> &bytes : damaged)
	{
#ifdef ENGINE_SANITIZE
		// Damage can cut the tracker off from its owner; the tracker and its
		// objects then hold each other by plain references, which counted
		// pointers never free. Those objects are not what this test looks for.
		__lsan::ScopedDisabler unownedObjectsMayLeak;
#endif
		CObj<CRMVersionTracker> loadedTracker;
		CObj<CThing> loadedRoot;
		LoadGame(bytes, &loadedTracker, &loadedRoot);
		if (!IsValid(loadedTracker))
			continue;
		++loaded;
		nstl::vector<int32_t> crcs;
		loadedTracker->GetObjectCRCs(&crcs);
		EXPECT_LE(crcs.size(), 64u);
		loadedTracker->CommitVersion();
		loadedTracker->RestoreVersion(v);
		loadedTracker->GetCRC();
	}
	NPlatform::SetDebugSink(previous);
	// Most damage still loads a tracker, and what is dropped is reported.
	EXPECT_GT(loaded, int(damaged.size() / 2));
	EXPECT_FALSE(messages.empty());
}

TEST(VersionTracker, TheSameHistorySavesToTheSameBytesWhereverTheObjectsLive)
{
	// A history whose versions hold the earlier states of many objects, built
	// twice; the second copy lives at other addresses (the first one and some
	// padding stay alive), so only an order that follows the objects' ids can
	// make the two saves equal.
	auto build = [](SWorld *world) {
		CRMVersionTracker *tracker = world->tracker;
		CThing *last = world->b;
		for (int i = 0; i < 40; ++i)
		{
			CThing *thing = new CThing(tracker, 100 + i);
			last->SetChild(thing);
			last = thing;
		}
		tracker->CommitVersion();
		for (CThing *thing = world->root; thing != nullptr; thing = thing->GetChild())
			thing->SetValue(thing->GetValue() + 1);
		tracker->CommitVersion();
		world->a->SetChild(nullptr); // b and the chain destroyed in the newest version
		tracker->CommitVersion();
	};
	SWorld first;
	build(&first);
	std::vector<CObj<CThing>> padding;
	for (int i = 0; i < 13; ++i)
		padding.push_back(new CThing(nullptr, i));
	SWorld second;
	build(&second);
	EXPECT_EQ(SaveGame(&first.tracker, &first.root), SaveGame(&second.tracker, &second.root));
	// The history read back rolls back like the original.
	CObj<CRMVersionTracker> loadedTracker;
	CObj<CThing> loadedRoot;
	LoadGame(SaveGame(&first.tracker, &first.root), &loadedTracker, &loadedRoot);
	ASSERT_TRUE(IsValid(loadedTracker));
	first.tracker->RestoreVersion(2);
	loadedTracker->RestoreVersion(2);
	EXPECT_EQ(StateOf(loadedTracker), StateOf(first.tracker));
	EXPECT_EQ(loadedRoot->GetChild()->GetChild()->GetValue(), 30);
}
} // namespace NVersionTrackerTest
