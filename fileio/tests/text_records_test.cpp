// The text and script records through the structure serializer, and the time
// ticker's clock steps.
#include <gtest/gtest.h>

#include <string>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "fileio/text_records.h"
#include "misc/class_registry.h"

// Checks two things by value: records written to a memory stream and read back, and a clock driven
// by hand-picked ticks. The record tests pair a writing CStructureSaver with a reading one over
// the same CMemoryStream, and the writer has to be gone before the stream is rewound. The ticker
// tests pass each tick to Advance themselves, so no real time is involved and the expected clock
// and version are exact. Each of them calls Init first, because it creates the pTime node they
// read.
LINK_REGISTRATION_UNIT(TextRecords)

namespace
{
// Writes obj's fields into a fresh chunked stream and reads them into target.
template <class T> void RoundTrip(T *obj, T *target)
{
	CMemoryStream stream;
	{
		// The inner scope matters: the saver writes its file when it is destroyed, so the stream
		// is complete only after the closing brace.
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.AddStruct(1, obj);
	}
	// A reading saver starts at the stream's current position, which writing left at the end.
	stream.Seek(0);
	CStructureSaver reader(&stream, SAVER_READ, TExternalObjects());
	reader.AddStruct(1, target);
}

TEST(TextRecordsTest, ClassesAreRegisteredUnderTheirIds)
{
	CObj<CObjectBase> text = NClassRegistry::CreateObjectById(0x1007CC00);
	CObj<CObjectBase> script = NClassRegistry::CreateObjectById(0x11070C00);
	ASSERT_NE(dynamic_cast<NDb::SText *>(text.GetPtr()), nullptr);
	ASSERT_NE(dynamic_cast<NDb::SScript *>(script.GetPtr()), nullptr);
	EXPECT_EQ(dynamic_cast<NDb::SText *>(text.GetPtr())->GetTypeID(), 0x1007CC00u);
	EXPECT_EQ(dynamic_cast<NDb::SScript *>(script.GetPtr())->GetTypeID(), 0x11070C00u);
}

TEST(TextRecordsTest, TextsSurviveTheSerializerAndStayWhenTheirChunkIsAbsent)
{
	NDb::SText text;
	// Covers markup, a non-ASCII letter and a character that takes two UTF-16 units.
	text.wszText = u"<b>Gold</b> \u00e9\U0001F600";
	NDb::SText readText;
	RoundTrip(&text, &readText);
	EXPECT_EQ(readText.wszText, text.wszText);

	NDb::SScript script;
	script.szText = "return 1\n";
	NDb::SScript readScript;
	RoundTrip(&script, &readScript);
	EXPECT_EQ(readScript.szText, script.szText);

	// An entry without chunk 2: a new record stays empty, a filled one keeps its text.
	NDb::SText empty;
	NDb::SText fresh;
	RoundTrip(&empty, &fresh);
	EXPECT_TRUE(fresh.wszText.empty());
	// Its Serialize adds no field, so the file has a chunk 1 with nothing inside: the record is
	// found, its text is not.
	struct SNoText
	{
		int Serialize(IBinSaver &) { return 0; }
	} nothing;
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.AddStruct(1, &nothing);
	}
	stream.Seek(0);
	CStructureSaver reader(&stream, SAVER_READ, TExternalObjects());
	NDb::SText kept;
	kept.wszText = u"kept";
	reader.AddStruct(1, &kept);
	EXPECT_EQ(kept.wszText, nstl::wstring(u"kept"));
}

TEST(TextRecordsTest, DestroyContentsAndCloneResetTheRecordNumber)
{
	CObj<NDb::SText> text = new NDb::SText;
	text->SetRecordNumber(4);
	text->wszText = u"abc";
	CObj<NDb::SText> clone = dynamic_cast<NDb::SText *>(text->Clone());
	EXPECT_EQ(clone->GetRecordNumber(), -1);
	EXPECT_EQ(clone->wszText, nstl::wstring(u"abc"));
	text->DestroyContents();
	EXPECT_EQ(text->GetRecordNumber(), -1);
	EXPECT_TRUE(text->wszText.empty());
	// The owner count is still the one held by text: destroying the contents resets fields, not
	// references.
	EXPECT_EQ(text->GetOwningWord() & CObjectBase::OWN_MASK, 1u);
}

// ---- Time ticker ------------------------------------------------------------

TEST(TimeTickerTest, InitMakesFreshNodeAtVersionTwo)
{
	STimeTicker ticker;
	ticker.Init();
	// Holding the first node keeps its address in use, so the inequality after the second Init
	// proves a new node.
	CObj<CCTime> first = ticker.pTime;
	ASSERT_TRUE(first);
	EXPECT_EQ(first->GetValue(), 0u);
	EXPECT_EQ(first->GetVersion(), 2);
	EXPECT_EQ(first->GetUpdateStamp(), 0);
	ticker.Init();
	EXPECT_NE(ticker.pTime.GetPtr(), first.GetPtr());
}

TEST(TimeTickerTest, AdvanceSteps)
{
	// Worked steps: 0x10 - 0xFFFFFFF0 wraps to 32; 5 ms at half speed is 2.5, rounded to the even
	// 2, while 7 ms gives 3.5 and rounds to 4; 100 ms at -2 gives -200, stored wrapped in the
	// unsigned clock.
	const struct
	{
		const char *what;
		uint32_t start;   // the tick of a first advance at speed 1 (0: none)
		float speed;
		uint32_t now;     // the tick of the second advance
		uint32_t clock;   // the clock after both
	} cases[] = {
		{"first advance moves nothing", 0, 1.0f, 1234, 0},
		{"33 ms", 1000, 1.0f, 1033, 33},
		{"10 s pause is capped", 1000, 1.0f, 11000, 150},
		{"wrapped tick count", 0xFFFFFFF0u, 1.0f, 0x10u, 32},
		{"a tick before the previous one moves nothing", 1000, 1.0f, 900, 0},
		{"half speed rounds to nearest even", 1000, 0.5f, 1005, 2},
		{"half speed rounds to nearest", 1000, 0.5f, 1007, 4},
		{"negative speed has no lower limit", 1000, -2.0f, 1100, static_cast<uint32_t>(-200)},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.what);
		STimeTicker ticker;
		ticker.Init();
		int advances = 0;
		if (c.start != 0)
		{
			ticker.Advance(1.0f, c.start);
			++advances;
		}
		ticker.Advance(c.speed, c.now);
		++advances;
		EXPECT_EQ(ticker.pTime->GetValue(), c.clock);
		// Every advance at a speed other than 0 is a new version, even a step of 0.
		EXPECT_EQ(ticker.pTime->GetVersion(), 2 + advances);
	}
}

TEST(TimeTickerTest, SpeedZeroHoldsTheClockButMovesTheLastTick)
{
	STimeTicker ticker;
	ticker.Init();
	ticker.Advance(1.0f, 500);
	ticker.Advance(1.0f, 600);
	EXPECT_EQ(ticker.pTime->GetValue(), 100u);
	const int version = ticker.pTime->GetVersion();
	ticker.Advance(0.0f, 5000);
	EXPECT_EQ(ticker.pTime->GetValue(), 100u);
	EXPECT_EQ(ticker.pTime->GetVersion(), version);
	EXPECT_EQ(ticker.nLastTick, 5000u);
	// The step is 5040 - 5000 = 40. Had the held advance left the last tick at 600, the capped
	// step of 150 would show 250.
	ticker.Advance(1.0f, 5040);
	EXPECT_EQ(ticker.pTime->GetValue(), 140u);
}

TEST(TimeTickerTest, RestartAndSet)
{
	STimeTicker ticker;
	ticker.Init();
	ticker.Advance(1.0f, 100);
	ticker.Advance(1.0f, 120);
	ticker.Restart();
	const int version = ticker.pTime->GetVersion();
	// After Restart this counts as a first advance: it only records the tick, so the clock stays
	// at 20 instead of gaining a capped 150, yet the version still rises.
	ticker.Advance(1.0f, 90000);
	EXPECT_EQ(ticker.pTime->GetValue(), 20u);
	EXPECT_EQ(ticker.pTime->GetVersion(), version + 1);
	ticker.Set(7);
	EXPECT_EQ(ticker.pTime->GetValue(), 7u);
	EXPECT_EQ(ticker.pTime->GetVersion(), version + 2);
}
} // namespace
