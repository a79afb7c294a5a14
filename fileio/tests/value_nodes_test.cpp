// Value nodes: refresh at most once per frame stamp, versions seen by watches,
// pointer nodes that reload destroyed objects, the keep-alive ring and the
// constant nodes' saved form, and the resource share's lookup rule.
#include <gtest/gtest.h>

#include "fileio/data_stream.h"
#include "fileio/resource_share.h"
#include "fileio/structure_saver.h"
#include "fileio/value_nodes.h"
#include "misc/class_registry.h"

namespace
{
// Needs an update whenever `dirty` is set; counts the questions and recalculations.
class CCountingNode : public CFuncBase<int>
{
	OBJECT_NOCOPY_METHODS(CCountingNode);

public:
	bool dirty = false;
	int questions = 0;
	int recalcs = 0;

	bool NeedUpdate() override
	{
		++questions;
		return dirty;
	}
	void Recalc() override
	{
		++recalcs;
		++value;
		dirty = false;
	}
};

class CPayload : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CPayload);
};

class CPayloadNode : public CPtrFuncBase<CPayload>
{
	OBJECT_NOCOPY_METHODS(CPayloadNode);

public:
	int recalcs = 0;
	void Recalc() override
	{
		++recalcs;
		pValue = new CPayload;
	}
};

TEST(ValueNodesTest, NodeIsExaminedOncePerFrameAndRecalculatesOnlyWhenItNeedsTo)
{
	CObj<CCountingNode> node = new CCountingNode;
	node->dirty = true;
	node->Refresh();
	node->Refresh();
	EXPECT_EQ(node->questions, 1);
	EXPECT_EQ(node->recalcs, 1);
	EXPECT_EQ(node->GetVersion(), 2);
	EXPECT_EQ(node->GetUpdateStamp(), GetFrameStamp());

	// Inputs change within the frame: nothing happens until the stamp moves.
	node->dirty = true;
	node->Refresh();
	EXPECT_EQ(node->questions, 1);
	AdvanceFrameRing();
	node->Refresh();
	EXPECT_EQ(node->questions, 2);
	EXPECT_EQ(node->GetVersion(), 3);
	EXPECT_EQ(node->GetValue(), 2);

	// Stamp moved but nothing changed: asked, version kept.
	AdvanceFrameRing();
	node->Refresh();
	EXPECT_EQ(node->questions, 3);
	EXPECT_EQ(node->recalcs, 2);
	EXPECT_EQ(node->GetVersion(), 3);
}

TEST(ValueNodesTest, WatchesEachSeeAChangeOnce)
{
	CObj<CCountingNode> node = new CCountingNode;
	CNodeWatch<CCountingNode> first(node), second(node);
	// A reader's first look is always news to it.
	EXPECT_TRUE(first.Refresh());
	EXPECT_TRUE(second.Refresh());
	AdvanceFrameRing();
	EXPECT_FALSE(first.Refresh());
	EXPECT_FALSE(second.Refresh());

	node->dirty = true;
	AdvanceFrameRing();
	EXPECT_TRUE(first.Refresh());
	EXPECT_TRUE(second.Refresh());
	EXPECT_FALSE(first.Refresh());
	EXPECT_FALSE(second.Refresh());
	EXPECT_EQ(node->recalcs, 1);
	EXPECT_FALSE(CNodeWatch<>().Refresh());
}

TEST(ValueNodesTest, PointerNodeReloadsADestroyedObjectWithinTheFrame)
{
	CObj<CPayloadNode> node = new CPayloadNode;
	CPtr<CPayload> firstValue = node->GetValue();
	ASSERT_TRUE(IsValid(firstValue));
	EXPECT_EQ(node->GetValue(), firstValue.GetPtr());
	EXPECT_EQ(node->recalcs, 1);

	firstValue->ForceDestroyContents();
	CPayload *secondValue = node->GetValue();
	EXPECT_EQ(node->recalcs, 2);
	EXPECT_TRUE(IsValid(secondValue));
	EXPECT_NE(secondValue, firstValue.GetPtr());
	EXPECT_EQ(node->GetVersion(), 1); // reloading is not a new version
}

TEST(ValueNodesTest, RingReleasesANodeWhenItComesBackToItsSlot)
{
	CPtr<CCountingNode> watched = new CCountingNode;
	int keepAliveStamp = 0;
	{
		CObj<CCountingNode> user = watched.GetPtr();
		KeepAliveInFrameRing(user, &keepAliveStamp);
	}
	const int entered = GetFrameStamp();
	EXPECT_GE(keepAliveStamp, entered + 64);
	EXPECT_LE(keepAliveStamp, entered + 127);
	while (GetFrameStamp() < entered + FRAME_RING_SLOTS - 1)
		AdvanceFrameRing();
	EXPECT_TRUE(IsValid(watched));
	AdvanceFrameRing();
	EXPECT_EQ(GetFrameStamp(), entered + FRAME_RING_SLOTS);
	EXPECT_FALSE(IsValid(watched));
}

TEST(ValueNodesTest, NodeEnteredAgainStaysAliveAndFullSlotsGrow)
{
	CPtr<CCountingNode> watched = new CCountingNode;
	int stamp = 0;
	KeepAliveInFrameRing(watched.GetPtr(), &stamp);
	// More than one block of references in one slot.
	nstl::vector<CPtr<CCountingNode>> crowd;
	for (int i = 0; i < 200; ++i)
	{
		int other = 0;
		crowd.push_back(new CCountingNode);
		KeepAliveInFrameRing(crowd.back().GetPtr(), &other);
	}
	for (int frame = 0; frame < 3 * FRAME_RING_SLOTS; ++frame)
	{
		if (GetFrameStamp() > stamp)
			KeepAliveInFrameRing(watched.GetPtr(), &stamp);
		AdvanceFrameRing();
	}
	EXPECT_TRUE(IsValid(watched));
	for (auto &node : crowd)
		EXPECT_FALSE(IsValid(node));

	ClearFrameRing();
	EXPECT_FALSE(IsValid(watched));
}

TEST(ValueNodesTest, JitterFollowsItsGeneratorAndStaysInRange)
{
	// The low six bits of the generator's state determine the next ones, so
	// consecutive offsets check the recurrence state * 13 + 2457823.
	CObj<CCountingNode> node = new CCountingNode;
	int previous = -1;
	for (int i = 0; i < 100; ++i)
	{
		int stamp = 0;
		KeepAliveInFrameRing(node, &stamp);
		const int offset = stamp - GetFrameStamp();
		ASSERT_GE(offset, 64);
		ASSERT_LE(offset, 127);
		if (previous >= 0)
		{
			ASSERT_EQ(static_cast<int>((static_cast<uint32_t>(previous - 64) * 13u + 2457823u) & 63u), offset - 64);
		}
		previous = offset;
	}
	ClearFrameRing();
}

TEST(ValueNodesTest, BaseNodeRegistrationResetAndCopies)
{
	CObj<CObjectBase> made = NClassRegistry::CreateObjectById(0x1009DCC3);
	auto *node = dynamic_cast<CVersioningBase *>(made.GetPtr());
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(typeid(*node), typeid(CVersioningBase));
	EXPECT_EQ(node->GetVersion(), 1);
	EXPECT_EQ(node->GetUpdateStamp(), 0);
	EXPECT_FALSE(node->NeedUpdate());

	CObj<CCountingNode> counting = new CCountingNode;
	counting->dirty = true;
	counting->Refresh();
	CCountingNode copy(*counting);
	EXPECT_EQ(copy.GetVersion(), 2);
	EXPECT_EQ(copy.GetUpdateStamp(), GetFrameStamp());
	EXPECT_EQ(copy.GetOwningWord(), 0u);

	CPtr<CCountingNode> plain = counting.GetPtr();
	counting->DestroyContents();
	EXPECT_EQ(counting->GetVersion(), 1);
	EXPECT_EQ(counting->GetUpdateStamp(), 0);
	EXPECT_EQ(counting->GetOwningWord(), 1u);
	EXPECT_EQ(counting->GetPlainCount(), 1);
}

TEST(ValueNodesTest, ConstantNodesSaveTheirValueAsChunkOne)
{
	SHMatrix matrix = SHMatrix::Translation(CVec3(1, 2, 3));
	matrix.m[2][1] = -0.5f;
	CMemoryStream file;
	{
		// Declared before the saver: it writes when it goes, and must find them alive.
		CObj<CCTime> time = new CCTime(0xDEADBEEFu);
		CCSHMatrix constant(matrix);
		CObj<IBinSaver> saver = CreateStructureSaver(&file, SAVER_WRITE);
		saver->AddObj(1, &time);
		saver->AddStruct(2, &constant);
		EXPECT_FALSE(constant.NeedUpdate());
	}
	file.Seek(0);
	CObj<IBinSaver> reader = CreateStructureSaver(&file, SAVER_READ);
	CObj<CCTime> time;
	CCSHMatrix constant;
	reader->AddObj(1, &time);
	reader->AddStruct(2, &constant);
	ASSERT_TRUE(time);
	EXPECT_EQ(time->GetValue(), 0xDEADBEEFu);
	EXPECT_EQ(NClassRegistry::GetClassId(time), 0x0251100Cu);
	EXPECT_EQ(constant.GetValue(), matrix);

	// The value is the whole chunk: a 4-byte little-endian time.
	reader = nullptr;
	CMemoryStream raw;
	{
		CCTime value(0x01020304u);
		CObj<IBinSaver> saver = CreateStructureSaver(&raw, SAVER_WRITE);
		saver->AddStruct(1, &value);
	}
	const char *bytes = raw.GetBuffer();
	const int size = raw.GetSize();
	bool found = false;
	for (int i = 0; i + 4 <= size && !found; ++i)
		found = bytes[i] == 4 && bytes[i + 1] == 3 && bytes[i + 2] == 2 && bytes[i + 3] == 1;
	EXPECT_TRUE(found);
}
// Makes a payload node per key and counts how many it made.
class CPayloadShare : public CBasicShare<int, CPayloadNode>
{
public:
	int made = 0;
	CPayloadShare() : CBasicShare(104) {}
	void Serialize(IBinSaver &) override {}

protected:
	CPayloadNode *Create(const int &) override
	{
		++made;
		return new CPayloadNode;
	}
};

TEST(ResourceShareTest, ShareHandsOutOneLoaderPerKeyWhileItLives)
{
	CPayloadShare share;
	EXPECT_EQ(CBasicShareBase::GetFirstShare(), &share);
	EXPECT_EQ(share.GetChunkId(), 104);

	CObj<CPayloadNode> user = share.Get(7);
	EXPECT_EQ(share.Get(7), user.GetPtr());
	EXPECT_NE(share.Get(8), user.GetPtr());
	EXPECT_EQ(share.made, 2);
	// The share's own reference is a plain one.
	EXPECT_EQ(user->GetOwningWord(), 1u);

	// Nobody holds it any more: the next request makes a fresh loader.
	CPtr<CPayloadNode> old = user.GetPtr();
	user = nullptr;
	EXPECT_FALSE(IsValid(old));
	CObj<CPayloadNode> again = share.Get(7);
	EXPECT_NE(again.GetPtr(), old.GetPtr());
	EXPECT_TRUE(IsValid(again));
	EXPECT_EQ(share.made, 3);

	// Kept alive by the frame ring alone, it is found again.
	int stamp = 0;
	KeepAliveInFrameRing(again, &stamp);
	CPayloadNode *kept = again.GetPtr();
	again = nullptr;
	EXPECT_EQ(share.Get(7), kept);
	ClearFrameRing();
	EXPECT_NE(share.Get(7), kept);
}
} // namespace
