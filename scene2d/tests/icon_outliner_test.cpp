// The icon outliner's layout: texts laid out 448 pixels wide, room for the
// outline filters, fixed sizes with centred items, anchors (an index out of
// the list is ignored), an equal list changing nothing, and a saved outliner
// that lays its texts out again once loaded. Pictures and
// filters are texture files of a data folder mounted for the test, named
// by their texture records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "fileio/value_nodes.h"
#include "misc/class_registry.h"
#include "scene2d/dds_image.h"
#include "scene/records/surface_records.h"
#include "scene2d/icon_outliner.h"

namespace
{
using namespace NGScene;

struct STestPicture : public NDb::CResource
{
	DB_RECORD_METHODS(STestPicture, 0x7E5A0010);
};
REGISTER_CLASS(0x7E5A0010, STestPicture)

// A text of a fixed laid-out size that remembers the width it was given.
class CFixedText : public IOutlinerText
{
	OBJECT_NOCOPY_METHODS(CFixedText);

public:
	static inline int32_t lastWidth = 0;
	void Layout(int32_t width) override { lastWidth = width; }
	CVec2 GetSize() const override { return CVec2(100, 20); }
	void Draw(ILayoutFakeView *, const CVec2 &, const SClipRect &) override {}
};
IOutlinerText *MakeFixedText(const nstl::wstring &) { return new CFixedText; }

class IconOutlinerTest : public ::testing::Test
{
protected:
	std::filesystem::path folder;
	TOutlinerTextMaker previous = nullptr;

	static void WriteTexture(const std::filesystem::path &path, int w, int h)
	{
		nstl::vector<nstl::vector<uint32_t>> levels(1);
		levels[0].resize(size_t(w * h), 0xFF808080u);
		nstl::vector<uint8_t> file;
		WriteDDSARGB(w, h, levels, &file);
		std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
	}
	void SetUp() override
	{
		folder = std::filesystem::temp_directory_path() / ("outliner_test_" + std::to_string(getpid()));
		std::filesystem::create_directories(folder / "bin" / "Textures");
		WriteTexture(folder / "bin" / "Textures" / "1200", 32, 32); // the default filter
		WriteTexture(folder / "bin" / "Textures" / "1201", 8, 8);   // a small filter
		WriteTexture(folder / "bin" / "Textures" / "7", 32, 32);    // a picture
		ASSERT_TRUE(NDataStorage::Mount((folder.string() + "/").c_str()));
		// The texture records that name those files.
		NDb::ClearCache();
		for (int32_t record : {1200, 1201, 7})
			NDb::GetOrCreate<NDb::STexture>(record)->FileName = ("bin/Textures/" + std::to_string(record)).c_str();
		previous = SetOutlinerTextMaker(&MakeFixedText);
	}
	void TearDown() override
	{
		SetOutlinerTextMaker(previous);
		ClearFrameRing();
		NDataStorage::Shutdown();
		NDb::ClearCache();
		std::filesystem::remove_all(folder);
	}
	static NDb::CResource *Picture()
	{
		static CObj<STestPicture> picture = [] {
			CObj<STestPicture> made = new STestPicture;
			made->SetRecordNumber(7);
			return made;
		}();
		return picture;
	}
};

TEST_F(IconOutlinerTest, TextWithTheDefaultFilter)
{
	CObj<CIconOutliner> outliner = new CIconOutliner;
	nstl::vector<SIconOutlinerItem> items;
	SIconOutlinerItems::AddText(&items, u"Gold");
	outliner->SetItems(items);
	EXPECT_EQ(CFixedText::lastWidth, 448);
	EXPECT_EQ(outliner->GetTextureWidth(), 132);
	EXPECT_EQ(outliner->GetTextureHeight(), 52);
	ASSERT_EQ(outliner->GetLaidOutItems().size(), 2u);
	EXPECT_EQ(outliner->GetLaidOutItems()[0].position, CVec2(16, 16));
	EXPECT_EQ(outliner->GetLaidOutItems()[1].filter, 1200);
	// The list changed: the node asks for a composition once.
	EXPECT_TRUE(outliner->NeedUpdate());
	EXPECT_FALSE(outliner->NeedUpdate());
	// An equal list changes nothing.
	outliner->SetItems(items);
	EXPECT_FALSE(outliner->NeedUpdate());
}

TEST_F(IconOutlinerTest, SmallFilterStillLeavesEightPixels)
{
	CObj<CIconOutliner> outliner = new CIconOutliner(1201, 2, 0, 0);
	nstl::vector<SIconOutlinerItem> items;
	SIconOutlinerItems::AddPicture(&items, Picture(), 0xFFFFFFFFu);
	outliner->SetItems(items);
	EXPECT_EQ(outliner->GetLaidOutItems()[0].size, CVec2(32, 32));
	EXPECT_EQ(outliner->GetLaidOutItems()[0].position, CVec2(8, 8));
	EXPECT_EQ(outliner->GetTextureWidth(), 48);
	EXPECT_EQ(outliner->GetTextureHeight(), 48);
}

TEST_F(IconOutlinerTest, FixedSizeCentresAndAnchors)
{
	CObj<CIconOutliner> outliner = new CIconOutliner(0, 2, 64, 64);
	nstl::vector<SIconOutlinerItem> items;
	SIconOutlinerItems::AddPicture(&items, Picture(), 0xFFFFFFFFu);
	items.back().position = CVec2(4, 0);
	items.back().flags = SIconOutlinerItem::CENTRE_X | SIconOutlinerItem::CENTRE_Y;
	// Anchored to item 0: starts at its right edge before item 0 is centred.
	SIconOutlinerItems::AddText(&items, u"x");
	items.back().anchor = 0;
	// Anchors outside the list, or on the item itself, are ignored.
	SIconOutlinerItems::AddText(&items, u"y");
	items.back().anchor = 9;
	items.back().position = CVec2(3, 0);
	SIconOutlinerItems::AddText(&items, u"z");
	items.back().anchor = 3;
	items.back().position = CVec2(5, 0);
	outliner->SetItems(items);
	const auto &laid = outliner->GetLaidOutItems();
	ASSERT_EQ(laid.size(), 4u);
	EXPECT_EQ(laid[0].position, CVec2(16, 16));
	EXPECT_EQ(outliner->GetTextureWidth(), 64);
	EXPECT_EQ(outliner->GetTextureHeight(), 64);
	EXPECT_EQ(laid[1].position.x, 36.0f);
	// Fixed: texts are laid out for what is left of the width.
	EXPECT_EQ(laid[2].position.x, 3.0f);
	EXPECT_EQ(CFixedText::lastWidth, 64 - 5);
	EXPECT_EQ(laid[3].position.x, 5.0f);
}

// A text layout that could not be saved (the maker's object here is no
// saved class): the save keeps the items and their layout, and the loaded
// outliner, asked for its picture, lays the same texts out again (a loaded
// amount of the resource bar would draw nothing otherwise).
TEST_F(IconOutlinerTest, ALoadedOutlinerLaysItsTextsOutAgain)
{
	CObj<CIconOutliner> outliner = new CIconOutliner;
	nstl::vector<SIconOutlinerItem> items;
	SIconOutlinerItems::AddText(&items, u"17440");
	outliner->SetItems(items);
	// Composed once before the save.
	EXPECT_TRUE(outliner->NeedUpdate());
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &outliner);
	}
	stream.Seek(0);
	CObj<CIconOutliner> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetTextureWidth(), outliner->GetTextureWidth());
	EXPECT_EQ(loaded->GetTextureHeight(), outliner->GetTextureHeight());
	ASSERT_EQ(loaded->GetLaidOutItems().size(), outliner->GetLaidOutItems().size());
	// An equal list changes nothing, the loaded one too.
	loaded->SetItems(items);
	EXPECT_FALSE(loaded->NeedUpdate());
	CFixedText::lastWidth = 0;
	loaded->Recalc();
	EXPECT_EQ(CFixedText::lastWidth, 448) << "the text was laid out again";
	EXPECT_EQ(loaded->GetLaidOutItems()[0].position, outliner->GetLaidOutItems()[0].position);
	EXPECT_EQ(loaded->GetTextureWidth(), outliner->GetTextureWidth());
	// Laid out once: the next composition does not change it again.
	CFixedText::lastWidth = 0;
	loaded->Recalc();
	EXPECT_EQ(CFixedText::lastWidth, 0);
}
} // namespace
