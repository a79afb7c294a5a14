// The world log: human players' entries wait in order, computer players'
// entries go to the computer's answer at once, the log is versioned with the
// world and saved with the game; the victory entry.
#include <gtest/gtest.h>

#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/dialog_log_entry.h"
#include "world/kingdom/player.h"
#include "world/kingdom/world_log.h"
#include "world/state/version_tracker.h"

namespace NLogTest
{
// The world that owns the log, as far as the log sees it.
class CTestWorld : public NWorld::CRMBase
{
	OBJECT_BASIC_METHODS(CTestWorld);

public:
	CObj<NWorld::CWorldLogList> pLog;
	CTestWorld() = default;
	// The base takes the tracker first, because the log's constructor asks its world for that
	// tracker and registers with it.
	explicit CTestWorld(NWorld::CRMVersionTracker *tracker) : CRMBase(tracker) { pLog = new NWorld::CWorldLogList(this); }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<NWorld::CRMBase>(this);
		saver.AddObj(2, &pLog);
		return 0;
	}
};

// An entry of any kind.
class CTestEntry : public NWorld::CBaseDialogLogEntry
{
	OBJECT_BASIC_METHODS(CTestEntry);

public:
	int32_t nKind = 0;
	CTestEntry() = default;
	CTestEntry(NWorld::CRMVersionTracker *tracker, NWorld::IPlayer *player, int32_t kind)
		: CBaseDialogLogEntry(tracker, player, nullptr), nKind(kind)
	{
	}
	int32_t GetType() override { return nKind; }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<NWorld::CBaseDialogLogEntry>(this);
		saver.Add(2, &nKind);
		return 0;
	}
};

// The save test looks for this number's bytes in the written stream, low byte first, so changing
// it means changing the byte array there too.
constexpr uint32_t TEST_ENTRY_CLASS_ID = 0x7E57B102;

// What the computer's answer was asked: (world, entry kind, entry alive).
struct SAnswer
{
	NWorld::CRMBase *world;
	int32_t kind;
	bool alive;
};
// Global because the answer is installed as a plain function pointer, which carries no state of
// its own.
std::vector<SAnswer> answers;
} // namespace NLogTest
REGISTER_CLASS(0x7E57B101, NLogTest::CTestWorld)
REGISTER_CLASS(NLogTest::TEST_ENTRY_CLASS_ID, NLogTest::CTestEntry)

namespace NLogTest
{
// Takes the place of the computer's answer: the log's computer path is seen here.
void RecordAnswer(NWorld::CRMBase *world, NWorld::IWorldDialogLogEntry *entry)
{
	answers.push_back({world, entry->GetType(), IsValid(entry)});
}
} // namespace NLogTest

using NLogTest::CTestEntry;
using NLogTest::CTestWorld;
using NWorld::CPlayer;
using NWorld::CRMVersionTracker;
using NWorld::CWorldLogList;

namespace NWorldLogTest
{
namespace
{
// A tracker, a world with its log, and one player of each sort. The members are initialised in the
// order written, so the tracker must stand before the objects built from it, and the world before
// the log pointer.
struct SLogGame
{
	CObj<CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
	CObj<CTestWorld> world = new CTestWorld(tracker);
	CObj<CPlayer> human = new CPlayer(tracker, 1, NWorld::PLAYER_HUMAN);
	CObj<CPlayer> computer = new CPlayer(tracker, 2, NWorld::PLAYER_COMPUTER);
	CWorldLogList *log = world->pLog;

	// The recording answer is in place for the life of this object; the one it replaces is kept
	// for the destructor to put back.
	NWorld::TComputerDialogAnswer previous = NWorld::SetComputerDialogAnswer(&NLogTest::RecordAnswer);

	SLogGame()
	{
		// The list outlives each test, so it is emptied here. The commit then makes a baseline,
		// and LogChanged reports only what a test does after it.
		NLogTest::answers.clear();
		tracker->CommitVersion();
	}
	~SLogGame() { NWorld::SetComputerDialogAnswer(previous); }
	bool LogChanged() const { return tracker->IsChanged(log->GetObjectID()); }
	// Only for a log that holds dialog entries: the cast result is used without a check, and
	// AddIfHuman can queue other objects.
	std::vector<int32_t> Kinds() const
	{
		std::vector<int32_t> kinds;
		for (const CObj<CObjectBase> &entry : log->GetEntries())
			kinds.push_back(dynamic_cast<NWorld::IWorldDialogLogEntry *>(entry.GetPtr())->GetType());
		return kinds;
	}
};
} // namespace

TEST(WorldLog, HumanEntriesWaitInOrderAndComeOffOldestFirst)
{
	SLogGame game;
	EXPECT_EQ(game.log->GetWorld(), game.world.GetPtr());
	EXPECT_EQ(game.log->GetVersionTracker(), game.tracker.GetPtr());
	EXPECT_EQ(game.log->GetFirst(), nullptr);
	CObj<CTestEntry> chest = new CTestEntry(game.tracker, game.human, NWorld::DIALOG_CHEST);
	CObj<CTestEntry> visit = new CTestEntry(game.tracker, game.human, NWorld::DIALOG_HERO_VISIT);
	game.log->Add(chest);
	game.log->Add(visit);
	EXPECT_TRUE(game.LogChanged());
	EXPECT_EQ(game.Kinds(), (std::vector<int32_t>{1, 4}));
	EXPECT_EQ(game.log->GetFirst(), static_cast<CObjectBase *>(chest.GetPtr()));
	EXPECT_TRUE(NLogTest::answers.empty());
	// The commit starts a new baseline, so the next LogChanged answers for RemoveFirst alone and
	// not for the two additions.
	game.tracker->CommitVersion();

	game.log->RemoveFirst();
	EXPECT_TRUE(game.LogChanged());
	EXPECT_EQ(game.log->GetFirst(), static_cast<CObjectBase *>(visit.GetPtr()));
	game.log->RemoveFirst();
	EXPECT_EQ(game.log->GetFirst(), nullptr);
	game.tracker->CommitVersion();
	// Nothing left: removing does nothing and marks nothing.
	game.log->RemoveFirst();
	EXPECT_FALSE(game.LogChanged());
}

TEST(WorldLog, ComputerEntriesGoToTheAnswerAtOnceAndAreNotKept)
{
	SLogGame game;
	CObj<CTestEntry> fight = new CTestEntry(game.tracker, game.computer, NWorld::DIALOG_FIGHT_GUARDS);
	// An entry without a player goes the same way as a computer's, because Add keeps an entry only
	// when it has a player and that player is human.
	CObj<CTestEntry> nobody = new CTestEntry(game.tracker, nullptr, NWorld::DIALOG_BUILD_SHIP);
	game.log->Add(fight);
	game.log->Add(nobody);
	EXPECT_TRUE(game.log->GetEntries().empty());
	EXPECT_TRUE(game.LogChanged());
	ASSERT_EQ(NLogTest::answers.size(), 2u);
	EXPECT_EQ(NLogTest::answers[0].world, game.world.GetPtr());
	EXPECT_EQ(NLogTest::answers[0].kind, NWorld::DIALOG_FIGHT_GUARDS);
	EXPECT_TRUE(NLogTest::answers[0].alive);
	EXPECT_EQ(NLogTest::answers[1].kind, NWorld::DIALOG_BUILD_SHIP);
	game.log->Add(nullptr);
	EXPECT_EQ(NLogTest::answers.size(), 2u);
}

TEST(WorldLog, TagsAreKeptForHumanPlayersOnly)
{
	SLogGame game;
	// The tag has no player of its own: AddIfHuman goes by the player passed to it, so the same
	// object is refused first and queued second.
	CObj<CTestEntry> tag = new CTestEntry(game.tracker, nullptr, 0);
	game.log->AddIfHuman(game.computer, tag);
	EXPECT_TRUE(game.log->GetEntries().empty());
	EXPECT_TRUE(game.LogChanged());
	game.log->AddIfHuman(game.human, tag);
	EXPECT_EQ(game.log->GetFirst(), static_cast<CObjectBase *>(tag.GetPtr()));
}

TEST(WorldLog, PendingDialogsAreVersionedWithTheWorld)
{
	SLogGame game;
	const int32_t empty = game.tracker->CommitVersion();
	const int32_t emptyCrc = game.tracker->GetCRC();
	// Held by a CPtr, so the log's CObj is what keeps the contents alive, while the pointer can
	// still be asked about them after the entry is taken off.
	CPtr<CTestEntry> first = new CTestEntry(game.tracker, game.human, NWorld::DIALOG_CHEST);
	// Two entries added by one command are shown in the order of addition.
	game.log->Add(first.GetPtr());
	game.log->Add(new CTestEntry(game.tracker, game.human, NWorld::DIALOG_LEVEL_UP));
	const int32_t queued = game.tracker->CommitVersion();
	const int32_t queuedCrc = game.tracker->GetCRC();
	EXPECT_NE(queuedCrc, emptyCrc);

	game.log->RemoveFirst();
	EXPECT_TRUE(first->IsContentsDestroyed());
	game.tracker->CommitVersion();
	// Restoring refills the same object rather than making another, which is why the first entry
	// compares equal to the old pointer below. Kinds 1 and 3 are the chest and the level-up.
	game.tracker->RestoreVersion(queued);
	EXPECT_EQ(game.tracker->GetCRC(), queuedCrc);
	EXPECT_EQ(game.Kinds(), (std::vector<int32_t>{1, 3}));
	EXPECT_EQ(game.log->GetFirst(), static_cast<CObjectBase *>(first.GetPtr()));
	EXPECT_FALSE(first->IsContentsDestroyed());

	// This version is older than the entry itself, so the entry ends up without a tracker as well
	// as out of the log.
	game.tracker->RestoreVersion(empty);
	EXPECT_EQ(game.tracker->GetCRC(), emptyCrc);
	EXPECT_TRUE(game.log->GetEntries().empty());
	EXPECT_EQ(first->GetVersionTracker(), nullptr);
}

TEST(WorldLog, SavedLogKeepsItsEntriesInOrderAndLeavesOutWhatDoesNotLoad)
{
	SLogGame game;
	for (int32_t kind : {1, 3, 4})
		game.log->Add(new CTestEntry(game.tracker, game.human, kind));
	game.tracker->CommitVersion();
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &game.tracker);
		saver->AddObj(2, &game.world);
	}
	// The game's owner holds the tracker as well as the world.
	CObj<CRMVersionTracker> loadedTracker;
	// The tracker is filled by reference so that it outlives the call along with the returned
	// world. The seek is needed because writing leaves the stream at its end.
	auto load = [&loadedTracker](CMemoryStream &from) {
		from.Seek(0);
		CObj<CTestWorld> world;
		CObj<IBinSaver> saver = CreateStructureSaver(&from, SAVER_READ);
		saver->AddObj(1, &loadedTracker);
		saver->AddObj(2, &world);
		return world;
	};
	CObj<CTestWorld> loaded = load(stream);
	EXPECT_EQ(loadedTracker->GetCRC(), game.tracker->GetCRC());
	ASSERT_TRUE(IsValid(loaded) && IsValid(loaded->pLog));
	CWorldLogList *log = loaded->pLog;
	EXPECT_EQ(log->GetWorld(), loaded.GetPtr());
	ASSERT_EQ(log->GetEntries().size(), 3u);
	std::vector<int32_t> kinds;
	for (const CObj<CObjectBase> &entry : log->GetEntries())
	{
		auto *dialog = dynamic_cast<NWorld::IWorldDialogLogEntry *>(entry.GetPtr());
		ASSERT_NE(dialog, nullptr);
		kinds.push_back(dialog->GetType());
		ASSERT_NE(dialog->GetPlayer(), nullptr);
		EXPECT_TRUE(dialog->GetPlayer()->IsHuman());
	}
	EXPECT_EQ(kinds, (std::vector<int32_t>{1, 3, 4}));

	// The first entry's class id made unknown: the other two still load, in order.
	nstl::vector<uint8_t> bytes(size_t(stream.GetSize()));
	stream.Seek(0);
	stream.Read(bytes.data(), int(bytes.size()));
	const uint8_t id[4] = {0x02, 0xB1, 0x57, 0x7E};
	size_t at = 0;
	while (at + 4 <= bytes.size() && !(bytes[at] == id[0] && bytes[at + 1] == id[1] && bytes[at + 2] == id[2] && bytes[at + 3] == id[3]))
		++at;
	// With no match the loop ends at size - 3, which makes at + 4 larger than the size, so this
	// check stops the test before a wrong byte is changed.
	ASSERT_LT(at + 4, bytes.size());
	// The top byte goes from 0x7E to 0x11, giving id 0x1157B102, for which these tests register no
	// class. The entry then loads as null and the log's Serialize drops it, leaving 2 of 3.
	bytes[at + 3] = 0x11;
	CMemoryStream damaged;
	damaged.Write(bytes.data(), int(bytes.size()));
	loaded = load(damaged);
	ASSERT_TRUE(IsValid(loaded) && IsValid(loaded->pLog));
	EXPECT_EQ(loaded->pLog->GetEntries().size(), 2u);
	EXPECT_NE(loaded->pLog->GetFirst(), nullptr);
}

TEST(WorldLog, VictoryEntryCarriesItsTextThroughCloneAndRollBack)
{
	SLogGame game;
	CPtr<NWorld::CVictoryDialogLogEntry> victory =
		new NWorld::CVictoryDialogLogEntry(game.tracker, game.human, game.world, u"Mission Complete!");
	EXPECT_EQ(victory->GetType(), NWorld::DIALOG_VICTORY);
	EXPECT_EQ(victory->GetPlayer(), static_cast<NWorld::IPlayer *>(game.human.GetPtr()));
	EXPECT_EQ(victory->GetObject(), static_cast<CObjectBase *>(game.world.GetPtr()));
	// The clone keeps the id and tracker of its source: it is another copy of the same world
	// object, not a new one.
	CObj<CObjectBase> copy = victory->Clone();
	auto *clone = dynamic_cast<NWorld::CVictoryDialogLogEntry *>(copy.GetPtr());
	ASSERT_NE(clone, nullptr);
	EXPECT_EQ(clone->GetObjectID(), victory->GetObjectID());
	EXPECT_EQ(clone->GetVersionTracker(), game.tracker.GetPtr());
	EXPECT_TRUE(clone->GetText() == nstl::wstring(u"Mission Complete!"));
	copy = nullptr;

	game.log->Add(victory.GetPtr());
	const int32_t v = game.tracker->CommitVersion();
	game.log->RemoveFirst();
	EXPECT_TRUE(victory->IsContentsDestroyed());
	game.tracker->CommitVersion();
	game.tracker->RestoreVersion(v);
	// An assert, because the text and player below can be read only when the contents are back.
	ASSERT_FALSE(victory->IsContentsDestroyed());
	EXPECT_TRUE(victory->GetText() == nstl::wstring(u"Mission Complete!"));
	EXPECT_EQ(victory->GetPlayer(), static_cast<NWorld::IPlayer *>(game.human.GetPtr()));
}
} // namespace NWorldLogTest
