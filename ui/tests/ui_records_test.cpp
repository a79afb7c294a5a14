// The UI records: the class ids stamped after loading, clones, references
// that must name a record of the right type, and the factory's creation by
// class id.
#include <gtest/gtest.h>

#include <cstring>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "ui/ui_factory.h"
#include "ui/window.h"

LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)

namespace
{
using namespace NDb;

// An object of the screen's class id that is no screen.
class CNoScreen : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CNoScreen);
};

class UIRecordsTest : public ::testing::Test
{
protected:
	void SetUp() override { ClearCache(); }
	void TearDown() override { ClearCache(); }
};

template <class T> void SaveAndLoad(T &from, T *to)
{
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &from);
	}
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	saver.Add(1, to);
}

TEST_F(UIRecordsTest, PostLoadStampsTheClassOfTheObjectMadeFromTheRecord)
{
	struct SCase
	{
		uint32_t recordClass;
		int32_t creates;
	};
	const SCase cases[] = {
		{0x1107C380, 0x110772C1}, // the plain window
		{0x1106CB02, 0x11075B42}, // the tiled background
		{0x1106CB42, 0x11075B43}, // the foreground text
		{0x17159C40, 0x17159C41}, // the text format, which makes nothing
		{0x11075C00, 0x11075C01}, // move-to state
		{0x1106BC43, 0x11075CC3}, // the complex reaction
		{0x15083380, 0x15083383}, // the enabled check
	};
	for (const SCase &test : cases)
	{
		CObj<CObjectBase> made = NClassRegistry::CreateObjectById(test.recordClass);
		SUIDesc *record = dynamic_cast<SUIDesc *>(made.GetPtr());
		ASSERT_NE(record, nullptr) << std::hex << test.recordClass;
		record->nClassTypeID = 12345; // whatever the file held
		record->PostLoad();
		EXPECT_EQ(record->nClassTypeID, test.creates) << std::hex << test.recordClass;
		EXPECT_EQ(record->GetTypeID(), test.recordClass);
	}
}

TEST_F(UIRecordsTest, AWindowRecordDefaultsAndItsCloneSharesReferences)
{
	SWindowSimple *source = GetOrCreate<SWindowSimple>(4);
	SWindowSimpleShared *look = GetOrCreate<SWindowSimpleShared>(3);
	EXPECT_EQ(source->bVisible, 1);
	EXPECT_EQ(source->bEnabled, 1);
	EXPECT_FALSE(source->placement.position.IsSet());
	source->shared = look;
	source->szName = "Button";
	CObj<SWindowSimple> clone = dynamic_cast<SWindowSimple *>(source->Clone());
	EXPECT_EQ(clone->GetRecordNumber(), -1);
	EXPECT_EQ(clone->shared.GetPtr(), look);
	clone->szName = "Other";
	EXPECT_EQ(source->szName, nstl::string("Button"));
}

TEST_F(UIRecordsTest, AReferenceToARecordOfAnotherTypeReadsEmpty)
{
	SText *text = GetOrCreate<SText>(9);
	SWindowSimpleShared *look = GetOrCreate<SWindowSimpleShared>(9);
	SForegroundTextStringShared written;
	written.prefix = text;
	written.placement.size.Set(CVec2(40, 20));
	SForegroundTextStringShared read;
	SaveAndLoad(written, &read);
	EXPECT_EQ(read.prefix.GetPtr(), text);
	EXPECT_TRUE(read.placement.size.IsSet());
	EXPECT_EQ(read.placement.size.value, CVec2(40, 20));
	EXPECT_FALSE(read.placement.position.IsSet());

	// A window whose shared record was stored as a text: the key names the
	// text record, which is no window look.
	SWindowSimple window;
	window.shared = look;
	SWindowSimple wrong;
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &window);
	}
	// Rewrite the class id of the reference (the only 0x11082C40 in the file).
	uint8_t *bytes = reinterpret_cast<uint8_t *>(const_cast<char *>(stream.GetBuffer()));
	const uint32_t lookId = SWindowSimpleShared::typeID, textId = SText::typeID;
	int replaced = 0;
	for (int i = 0; i + 4 <= stream.GetSize(); ++i)
		if (memcmp(bytes + i, &lookId, 4) == 0)
		{
			memcpy(bytes + i, &textId, 4);
			++replaced;
		}
	ASSERT_EQ(replaced, 1);
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	saver.Add(1, &wrong);
	EXPECT_EQ(wrong.shared.GetPtr(), nullptr);
}

TEST_F(UIRecordsTest, TheFactoryMakesWindowsOnlyFromWindowRecords)
{
	EXPECT_EQ(NUI::CreateWindowByDesc(nullptr), nullptr);
	SWindowSimple *unknown = GetOrCreate<SWindowSimple>(1);
	unknown->PostLoad(); // no plain window class is linked into this test
	EXPECT_EQ(NUI::CreateWindowByDesc(unknown), nullptr);
	STextFormat *format = GetOrCreate<STextFormat>(1);
	format->PostLoad();
	EXPECT_EQ(NUI::CreateWindowByDesc(format), nullptr);
	EXPECT_EQ(NUI::CreateWindowPart(format), nullptr);

	CObj<NUI::CUIFactory> factory = new NUI::CUIFactory();
	ASSERT_NE(factory->GetVirtualScreenController(), nullptr);
	SUIGameConsts *consts = GetOrCreate<SUIGameConsts>(1);
	// The screen is whatever class the program registered under the screen's
	// id (a program may link the window screen or not): an id that makes
	// nothing, or something that is no screen, makes no screen (what it made
	// is freed), and the constants are replaced either way.
	const NClassRegistry::TObjectFactory makers[] = {
		[]() -> CObjectBase * { return nullptr; },
		&NClassRegistry::CreateDefaultObject<CNoScreen>,
	};
	for (const NClassRegistry::TObjectFactory maker : makers)
	{
		NClassRegistry::RegisterClassId(NUI::CUIFactory::SCREEN_CLASS_ID, maker, typeid(CNoScreen));
		factory->SetGameConsts(consts);
		EXPECT_EQ(NUI::GetGameConsts(), consts);
		EXPECT_EQ(factory->CreateScreen(nullptr, nullptr, nullptr), nullptr);
		EXPECT_EQ(NUI::GetGameConsts(), nullptr);
	}
}

TEST_F(UIRecordsTest, TheWindowContextKeepsItsOptionalValues)
{
	CObj<NUI::SWindowContext> context = new NUI::SWindowContext();
	context->number.Set(42);
	context->text.Set("hero");
	context->szText3 = "three";
	context->nNumber3 = -7;
	CObj<NUI::SWindowContext> loaded;
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.AddObj(1, &context);
	}
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	saver.AddObj(1, &loaded);
	ASSERT_TRUE(loaded);
	EXPECT_TRUE(loaded->number.IsSet());
	EXPECT_EQ(loaded->number.value, 42);
	EXPECT_EQ(loaded->text.value, nstl::string("hero"));
	EXPECT_FALSE(loaded->pair.IsSet());
	EXPECT_EQ(loaded->szText3, nstl::string("three"));
	EXPECT_EQ(loaded->nNumber3, -7);
}
} // namespace
