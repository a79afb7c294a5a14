// A combined part in a save: its per-material combiner, key, part mask,
// occlusion frame, hidden set, entries, material groups, lighting node, dirty
// and settled bytes each in its own chunk, read back into a part that draws
// as before; chunks of the wrong kind or size are refused, never trusted.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fileio/structure_saver.h"
#include "gfx/tests/draw_test_support.h"
#include "scene/scene_registration.h"
#include "scene/view/game_view.h"
#include "scene/view/geometry_combiners.h"

using namespace NGScene;

namespace combined_part_save_test
{
namespace
{
// The combined part's chunks as they stand in the file.
struct SChunks
{
	CObj<CObjectBase> perMaterial;
	int32_t key = 0;
	std::vector<uint8_t> partMask;
	int32_t occlusionFrame = 0;
	std::vector<uint8_t> hiddenSet;
	nstl::vector<SCombinedEntry> entries;
	nstl::vector<SMaterialGroup> groups;
	CObj<CObjectBase> lighting;
	uint8_t dirty = 0;
	uint8_t settled = 0;
	// Bytes of the chunks 4 and 6 as stored.
	int partMaskBytes = 0;
	int hiddenSetBytes = 0;

	int Serialize(IBinSaver &saver)
	{
		saver.AddObj(2, &perMaterial);
		saver.DataChunk(3, &key, 4, 1);
		partMaskBytes = RawChunk(saver, 4, &partMask);
		saver.DataChunk(5, &occlusionFrame, 4, 1);
		hiddenSetBytes = RawChunk(saver, 6, &hiddenSet);
		saver.AddRawVector(7, &entries);
		saver.AddVector(8, &groups);
		saver.AddObj(9, &lighting);
		saver.Add(10, &dirty);
		saver.Add(11, &settled);
		return 0;
	}

	// Reading: the chunk's bytes whatever their number; writing: the bytes held.
	static int RawChunk(IBinSaver &saver, uint8_t id, std::vector<uint8_t> *bytes)
	{
		if (saver.IsReading())
		{
			if (!saver.StartChunk(id, 1))
				return 0;
			nstl::string text;
			saver.String(text);
			saver.FinishChunk();
			bytes->assign(text.begin(), text.end());
		}
		else
			saver.DataChunk(id, bytes->data(), static_cast<int>(bytes->size()), 1);
		return static_cast<int>(bytes->size());
	}
};

// Every object the reads made. A read that is not the whole game's (a bare
// combiner, a cut or flipped save) leaves parts no owner holds, whose plain
// references to their combined part close a cycle; the fixture lets go of
// them at its end, as a refused load does.
nstl::vector<CPtr<CObjectBase>> loadedObjects;

CObj<CStructureSaver> ReadingSaver(CDataStream *stream) { return new CStructureSaver(stream, SAVER_READ, TExternalObjects()); }

void KeepLoaded(const CStructureSaver &saver)
{
	nstl::vector<CPtr<CObjectBase>> loaded;
	saver.GetLoadedObjects(&loaded);
	for (const CPtr<CObjectBase> &obj : loaded)
		loadedObjects.push_back(obj);
}

void ReleaseLoaded()
{
	for (const CPtr<CObjectBase> &obj : loadedObjects)
		if (obj)
			obj->ForceDestroyContents();
	loadedObjects.clear();
}

template <class TFrom, class TTo> void Copy(TFrom *from, TTo *to)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddStruct(1, from);
	}
	stream.Seek(0);
	CObj<CStructureSaver> saver = ReadingSaver(&stream);
	saver->AddStruct(1, to);
	KeepLoaded(*saver);
}

// A combined part with the parts it lists, held as their owners hold them.
struct SHeld
{
	CObj<CMeshCombiner> combined;
	nstl::vector<CObj<CStaticPart>> parts;
	int Serialize(IBinSaver &saver)
	{
		saver.AddObj(1, &combined);
		saver.AddObjVector(2, &parts);
		return 0;
	}
};

SHeld Load(CMemoryStream *stream)
{
	SHeld loaded;
	stream->Seek(0);
	CObj<CStructureSaver> saver = ReadingSaver(stream);
	saver->AddStruct(1, &loaded);
	KeepLoaded(*saver);
	return loaded;
}

SHeld SaveAndLoad(CMeshCombiner *combined, CMemoryStream *whole)
{
	{
		SHeld held;
		held.combined = combined;
		for (int i = 0; i < combined->GetPartCount(); ++i)
			held.parts.push_back(combined->GetPart(i));
		CObj<IBinSaver> saver = CreateStructureSaver(whole, SAVER_WRITE);
		saver->AddStruct(1, &held);
	}
	return Load(whole);
}

class CombinedPartSaveTest : public NGfxTest::CDrawTest
{
protected:
	void SetUp() override
	{
		CDrawTest::SetUp();
		InitSceneEngine();
		ASSERT_TRUE(StartDrawing());
		scene = new CGScene;
		SFBTransform placement;
		for (int i = 0; i < 5; ++i)
		{
			MakeFBTransformPos(&placement, CVec3(10.0f + i, 10, 2));
			parts.push_back(new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(0.5f, 0.5f, 0.5f)), new CCFBTransform(placement), 0xFFFF8040u));
			scene->AddStaticPart(parts.back());
		}
		parts[3]->SetOpacity(0.5f);
		combined = dynamic_cast<CMeshCombiner *>(parts[0]->GetCombinedPart());
		ASSERT_TRUE(combined);
		AdvanceFrameRing();
		combined->Update(nullptr);
		combined->UpdateGroups();
	}

	void TearDown() override
	{
		ReleaseLoaded();
		CDrawTest::TearDown();
	}

	CObj<CGScene> scene;
	std::vector<CObj<CStaticPart>> parts;
	CPtr<CMeshCombiner> combined;
};

TEST_F(CombinedPartSaveTest, EveryFieldHasItsChunk)
{
	SChunks chunks;
	Copy(combined.GetPtr(), &chunks);
	CPerMaterialCombiner *perMaterial = dynamic_cast<CPerMaterialCombiner *>(chunks.perMaterial.GetPtr());
	ASSERT_TRUE(perMaterial);
	EXPECT_EQ(perMaterial->GetValue().size(), 5u);
	EXPECT_EQ(chunks.key, 0);
	EXPECT_EQ(chunks.partMaskBytes, 32);
	EXPECT_EQ(chunks.hiddenSetBytes, 32);
	EXPECT_EQ(chunks.occlusionFrame, 0);
	EXPECT_EQ(chunks.entries.size(), 5u);
	EXPECT_EQ(chunks.groups.size(), 2u);
	// The scene's light state lights the parts of a cell's static holder.
	EXPECT_TRUE(dynamic_cast<CLightStateNode *>(chunks.lighting.GetPtr()));
	EXPECT_EQ(chunks.settled, 1);
	EXPECT_EQ(chunks.dirty, 0);
}

TEST_F(CombinedPartSaveTest, ASavedCombinedPartLoadsAndDrawsAsBefore)
{
	ASSERT_EQ(combined->GetLightingNode(), scene->GetLightState());
	// The parts in the order they came.
	EXPECT_EQ(combined->GetPart(3), parts[3].GetPtr());
	CMemoryStream whole;
	const SHeld held = SaveAndLoad(combined, &whole);
	CMeshCombiner *loaded = held.combined.GetPtr();
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetKey(), combined->GetKey());
	EXPECT_EQ(loaded->IsSettled(), 1);
	EXPECT_EQ(loaded->IsAlphaTested(), combined->IsAlphaTested());
	ASSERT_TRUE(dynamic_cast<CLightStateNode *>(loaded->GetLightingNode()));
	EXPECT_NE(loaded->GetLightingNode(), combined->GetLightingNode());
	EXPECT_EQ(loaded->GetPartMask(), CMeshCombiner::TPartBits{});
	EXPECT_EQ(loaded->GetHiddenSet(), CMeshCombiner::TPartBits{});
	ASSERT_EQ(loaded->GetPartCount(), combined->GetPartCount());
	// The parts come back in the per-material combiner's order, with their
	// entries and groups.
	ASSERT_EQ(loaded->GetEntries().size(), combined->GetEntries().size());
	for (int i = 0; i < combined->GetPartCount(); ++i)
	{
		EXPECT_EQ(loaded->GetPart(i)->GetOpacity(), combined->GetPart(i)->GetOpacity()) << i;
		EXPECT_EQ(loaded->GetEntries()[i].group, combined->GetEntries()[i].group) << i;
		EXPECT_EQ(loaded->GetEntries()[i].flags, combined->GetEntries()[i].flags) << i;
	}
	ASSERT_EQ(loaded->GetMaterialGroups().size(), 2u);
	EXPECT_EQ(loaded->GetMaterialGroups()[0].opacity, 1.0f);
	EXPECT_EQ(loaded->GetMaterialGroups()[1].opacity, 0.5f);
	AdvanceFrameRing();
	loaded->Update(nullptr);
	EXPECT_EQ(loaded->GetVertexCount(), combined->GetVertexCount());
	EXPECT_EQ(loaded->GetBlockCount(), 1);
}

TEST_F(CombinedPartSaveTest, ChunksOfTheWrongKindOrSizeAreRefused)
{
	SChunks chunks;
	Copy(combined.GetPtr(), &chunks);
	// The per-material combiner and the lighting node swapped, a part mask cut
	// to 3 bytes, a hidden set of 40 and an entry naming a group that is not there.
	chunks.lighting = chunks.perMaterial;
	chunks.perMaterial = new CLightStateNode;
	chunks.partMask.assign(3, 0xFF);
	chunks.hiddenSet.assign(40, 0xFF);
	chunks.entries[4].group = 9;
	chunks.settled = 7;
	CObj<CMeshCombiner> damaged = new CMeshCombiner;
	Copy(&chunks, damaged.GetPtr());
	ASSERT_TRUE(damaged->GetPerMaterialCombiner());
	EXPECT_TRUE(dynamic_cast<CPerMaterialCombiner *>(damaged->GetPerMaterialCombiner()));
	EXPECT_EQ(damaged->GetPartCount(), 0);
	EXPECT_EQ(damaged->GetLightingNode(), nullptr);
	EXPECT_EQ(damaged->GetPartMask()[0], 0x00FFFFFFu);
	EXPECT_EQ(damaged->GetPartMask()[1], 0u);
	EXPECT_EQ(damaged->GetHiddenSet()[7], 0xFFFFFFFFu);
	EXPECT_EQ(damaged->IsSettled(), 1);
	// The entries name groups of no part: they are made again before they are read.
	damaged->UpdateGroups();
	EXPECT_TRUE(damaged->GetEntries().empty());
	AdvanceFrameRing();
	damaged->Update(scene->GetLightState());
	EXPECT_EQ(damaged->GetBlockCount(), 0);
}

TEST_F(CombinedPartSaveTest, CutAndFlippedSavesLoadWithoutHarm)
{
	CMemoryStream whole;
	ASSERT_TRUE(SaveAndLoad(combined, &whole).combined);
	const int size = whole.GetSize();
	ASSERT_GT(size, 64);
	for (int variant = 0; variant < 2 * size; ++variant)
	{
		CMemoryStream stream;
		const int length = variant < size ? variant : size;
		stream.SetSize(length);
		std::memcpy(stream.GetBuffer(), whole.GetBuffer(), static_cast<size_t>(length));
		if (variant >= size)
			stream.GetBuffer()[variant - size] ^= 0x5A;
		const SHeld held = Load(&stream);
		CMeshCombiner *loaded = held.combined.GetPtr();
		if (!IsValid(loaded))
			continue;
		AdvanceFrameRing();
		loaded->Update(scene->GetLightState());
		loaded->UpdateGroups();
		ASSERT_EQ(loaded->GetEntries().size(), static_cast<size_t>(loaded->GetPartCount())) << variant;
		for (const SCombinedEntry &entry : loaded->GetEntries())
			ASSERT_LT(static_cast<size_t>(entry.group), loaded->GetMaterialGroups().size() + 1) << variant;
	}
}
} // namespace
} // namespace combined_part_save_test
