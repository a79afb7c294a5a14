// The movie window on the demo movies and play lists: the demo list played
// through to its end (a movie, a slide show stepped by GotoFrame and
// skipped, a last movie), the skip rules, stretched and aspect-kept
// pictures with their bars, a hidden or paused window standing still, Stop
// and Play starting over, lists and names that would leave the data folder
// refused, and the window saved and loaded.
#include <gtest/gtest.h>

#include "gfx/tests/texture_test_support.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/file_paths.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "platform/clock.h"
#include "platform/path_translate.h"
#include "scene2d/rect_list.h"
#include "ui/virtual_screen.h"
#include "widgets/window_player.h"

// Exercises the movie window against a fake clock and a visitor that records what is drawn. A test
// builds a window on a play list, then repeats one step that draws it and afterwards moves the
// clock on. A draw starts the list and goes on to the next item when a movie has ended, while an
// allowed skip changes the item without waiting for a draw. The window's getters tell the item,
// file and frame it stands at, and the visitor's log tells the rectangles. Lists written by a test
// lie in a temporary override folder that lives as long as the fixture.
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(Widgets)

namespace NWindowPlayerTest
{
namespace
{
using namespace NWidgets;

// One DrawTexture call: the bars arrive as one untextured draw of four rectangles, the picture as
// a textured draw of one.
struct SDraw
{
	bool bTextured = false;
	std::vector<std::vector<float>> rects; // x, y, w, h, texel right, texel bottom, colour
};

// Draws as the screens' visitor does: a texture node is refreshed and read.
class CRecordingVisitor : public NUI::IUIVisitor
{
public:
	void DrawTexture(CPtrFuncBase<NGfx::CTexture> *texture, int32_t, const SRectList &list) override
	{
		SDraw draw;
		if (texture)
		{
			texture->Refresh();
			draw.bTextured = texture->GetValue() != nullptr;
		}
		// Only the top byte of the colour is kept, as the last of the seven values: 0xFF000000 is
		// recorded as 255.
		for (const SRectList::SRect &r : list.rects)
			draw.rects.push_back({r.x, r.y, r.w, r.h, r.srcRight, r.srcBottom, float(r.color >> 24)});
		draws.push_back(draw);
	}
	std::vector<SDraw> draws;
};

class WindowPlayerTest : public NGfxTest::CTextureTest
{
protected:
	// Declared before the scoped clock, which takes its address: members are built in this order
	// and destroyed in reverse, so the fake clock outlives its use.
	NPlatform::CFakeClock clock;
	NPlatform::CScopedClock scoped{&clock};
	std::filesystem::path overrides;

	void SetUp() override
	{
		CTextureTest::SetUp();
		UseProfile(NGfxDevice::SRecordingProfile::Default());
		ASSERT_TRUE(StartWith());
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		// The process id in the name keeps test processes that run at the same time out of each
		// other's lists.
		overrides = std::filesystem::temp_directory_path() / ("player_test_" + std::to_string(getpid()));
		std::filesystem::create_directories(overrides / "Lists");
		NFile::SetOverrideFolder(overrides.string().c_str());
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
	}
	void TearDown() override
	{
		// The override is reset before its folder is deleted, so the file layer is not left
		// pointing at a removed path.
		NFile::SetOverrideFolder("");
		std::filesystem::remove_all(overrides);
		NDataStorage::Shutdown();
		NDb::ClearCache();
		ClearFrameRing();
		CTextureTest::TearDown();
	}
	// A play list of the override folder: each item "name|flags" with flags
	// of m (skip movie), s (skip sequence) and w (slide show).
	void WriteList(const char *file, const std::vector<std::string> &entries)
	{
		std::ofstream out(overrides / "Lists" / file);
		out << "<Base><Movies>";
		for (const std::string &entry : entries)
		{
			// An entry without a bar has no flags: find gives npos, and substr(0, npos) is the
			// whole name. "Movies\Banner|m" writes the name Movies\Banner with CanSkipMovie 1 and
			// the other two 0.
			const size_t bar = entry.find('|');
			const std::string flags = bar == std::string::npos ? "" : entry.substr(bar + 1);
			out << "<Item><FileName>" << entry.substr(0, bar) << "</FileName>";
			out << "<CanSkipMovie>" << (flags.find('m') != std::string::npos) << "</CanSkipMovie>";
			out << "<CanSkipSequence>" << (flags.find('s') != std::string::npos) << "</CanSkipSequence>";
			out << "<SlideShowMode>" << (flags.find('w') != std::string::npos) << "</SlideShowMode></Item>";
		}
		out << "</Movies></Base>";
	}
	// The record ids are fixed, so everything a test varies is set anew on each call. The player
	// reads its list in InitByDesc, before any draw; Reposition then places it in the 1024 x 768
	// screen.
	static CObj<CWindowPlayer> MakeWindow(const char *playList, bool keepAspect, CVec2 size = CVec2(800, 600))
	{
		NDb::SWindowPlayer *record = NDb::GetOrCreate<NDb::SWindowPlayer>(7001);
		record->szPlayList = playList;
		record->bKeepAspect = keepAspect ? 1 : 0;
		record->placement.size.Set(size);
		record->shared = NDb::GetOrCreate<NDb::SWindowPlayerShared>(7002);
		CObj<CWindowPlayer> window = new CWindowPlayer;
		window->InitByDesc(record);
		window->Reposition(CTRect<float>(0, 0, 1024, 768));
		return window;
	}
	// One frame: the window is drawn, then time passes.
	CRecordingVisitor Frame(CWindowPlayer *window, uint32_t ms = 40)
	{
		// Time passes after the draw, so a window's first draw shows frame 1 and the step of ms
		// counts only for the next draw.
		AdvanceFrameRing();
		CRecordingVisitor visitor;
		window->Draw(&visitor);
		clock.AdvanceMs(ms);
		return visitor;
	}
	static std::string CurrentName(CWindowPlayer *window)
	{
		// The name is empty when no movie is open. Otherwise the folders, with either slash, and
		// the four characters of the extension are cut: "Movies\Intro.bik" gives "Intro".
		const std::string path = window->GetMovie() ? dynamic_cast<NGScene::CBinkVideoPlayer *>(window->GetMovie())->GetFileName().c_str() : "";
		const size_t slash = path.find_last_of("\\/");
		const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
		return file.size() > 4 ? file.substr(0, file.size() - 4) : file;
	}
};

TEST_F(WindowPlayerTest, TheDemoListPlaysThroughItsMoviesAndSlideShow)
{
	CObj<CWindowPlayer> window = MakeWindow("Movies\\Demo.xml", true);
	ASSERT_EQ(window->GetItems().size(), 3u);
	for (const CWindowPlayer::SItem &item : window->GetItems())
	{
		EXPECT_TRUE(std::filesystem::exists(NPlatform::ToSystemPath(NFile::ResolvePath(item.szFileName.c_str())))) << item.szFileName.c_str();
		EXPECT_EQ(std::string(item.szFileName.c_str()).substr(item.szFileName.size() - 4), ".bik");
	}
	EXPECT_FALSE(window->HasMovie()) << "nothing plays before the first draw";

	// Intro: 75 frames at 25 a second, opened as an ordinary movie.
	Frame(window);
	ASSERT_EQ(CurrentName(window), "Intro");
	EXPECT_EQ(window->OpenFlags(), 9u);
	EXPECT_EQ(window->GetFrameCount(), 75);
	// Starts at 1 for the draw already made above. At 40 ms a step each draw is one movie frame,
	// so draw 75 shows the last frame and draw 76 finds the movie over and opens the slide show.
	int frames = 1;
	while (CurrentName(window) == "Intro" && frames < 200)
	{
		Frame(window);
		++frames;
	}
	EXPECT_EQ(frames, 76) << "each of the 75 frames drawn once, then the next item";

	// The slide show keeps its picture until told.
	ASSERT_EQ(CurrentName(window), "Slides");
	EXPECT_EQ(window->OpenFlags(), 17u);
	window->GotoFrame(1);
	// Five seconds pass here, far more than a running movie would need to leave frame 1.
	for (int i = 0; i < 5; ++i)
		Frame(window, 1000);
	EXPECT_EQ(window->GetFrame(), 1);
	window->GotoFrame(3);
	Frame(window);
	EXPECT_EQ(window->GetFrame(), 3);
	window->SkipMovie();
	EXPECT_EQ(CurrentName(window), "Banner") << "a skip starts the next item at once";

	// Banner: 20 frames at 10 a second, then the list is done.
	frames = 0;
	while (window->HasMovie() && frames < 100)
	{
		Frame(window, 100);
		++frames;
	}
	// No draw has been made since the skip opened Banner, so the count starts at 0: 20 draws for
	// its frames and one more that finds the end.
	EXPECT_EQ(frames, 21);
	// A finished list leaves the current item one past the last, here 3 for items 0 to 2.
	EXPECT_EQ(window->GetCurrentItem(), 3);
	EXPECT_EQ(window->GetFrame(), 0);
	EXPECT_EQ(window->GetFrameCount(), 0);
}

TEST_F(WindowPlayerTest, SkipsFollowTheFlagsOfTheCurrentItem)
{
	WriteList("three.xml", {"Movies\\Intro", "Movies\\Banner|m", "Movies\\Slides|w"});
	WriteList("sequence.xml", {"Movies\\Intro|s", "Movies\\Banner"});
	CObj<CWindowPlayer> window = MakeWindow("Lists\\three.xml", false);
	Frame(window);
	// Intro has no "m" flag, so the call changes nothing. The sequence skip below falls back to
	// the same rule and is refused too.
	window->SkipMovie();
	EXPECT_EQ(CurrentName(window), "Intro") << "the first item cannot be skipped";
	window->SkipSequence();
	EXPECT_EQ(CurrentName(window), "Intro") << "without its flag a sequence skip is a movie skip";
	while (CurrentName(window) == "Intro")
		Frame(window);
	EXPECT_EQ(CurrentName(window), "Banner");
	// Banner has "m" but not "s": the sequence skip acts as a movie skip and moves on by one item
	// only.
	window->SkipSequence();
	EXPECT_EQ(CurrentName(window), "Slides");
	EXPECT_EQ(window->OpenFlags(), 17u);

	window->Play("Lists\\sequence.xml");
	Frame(window);
	EXPECT_EQ(CurrentName(window), "Intro");
	// Intro has the "s" flag here, so the whole list ends although Banner is still to come.
	window->SkipSequence();
	EXPECT_FALSE(window->HasMovie());
	Frame(window);
	EXPECT_FALSE(window->HasMovie()) << "the list is done";
	// Two items, so 2 means done. Unlike after Stop, a further draw does not start the list again.
	EXPECT_EQ(window->GetCurrentItem(), 2);
}

TEST_F(WindowPlayerTest, PicturesAreStretchedOrFittedBetweenBlackBars)
{
	WriteList("banner.xml", {"Movies\\Banner"});
	struct SCase
	{
		const char *list;
		bool keepAspect;
		std::vector<std::vector<float>> bars, picture;
	};
	// The width is the limit: filling the height of 600 would need a width of 900. At 800 wide the
	// picture is 533.33 high, which leaves 33.33 above and below, the lower bar starting at
	// 566.67.
	const float third = 800.0f * 400 / 600; // Banner is 600 x 400: 1.333 times in 800 x 600
	// Bars are listed left, top, right, bottom. With the aspect kept all four are drawn even at
	// zero size, as for the 320 x 240 movie that fits 800 x 600 exactly; an empty list means that
	// no bar draw is expected.
	const SCase cases[] = {
		{"Movies\\Demo.xml", false, {}, {{0, 0, 800, 600, 320, 240, 255}}},
		{"Movies\\Demo.xml", true, {{0, 0, 0, 600, 0, 0, 255}, {0, 0, 800, 0, 0, 0, 255}, {800, 0, 0, 600, 0, 0, 255}, {0, 600, 800, 0, 0, 0, 255}},
			{{0, 0, 800, 600, 320, 240, 255}}},
		{"Lists\\banner.xml", true,
			{{0, 0, 0, 600, 0, 0, 255}, {0, 0, 800, (600 - third) / 2, 0, 0, 255}, {800, 0, 0, 600, 0, 0, 255},
				{0, 600 - (600 - third) / 2, 800, (600 - third) / 2, 0, 0, 255}},
			{{0, (600 - third) / 2, 800, third, 600, 400, 255}}},
	};
	for (const SCase &c : cases)
	{
		CObj<CWindowPlayer> window = MakeWindow(c.list, c.keepAspect);
		const CRecordingVisitor visitor = Frame(window);
		// The bars come first and the picture last, so back() below is the picture with or without
		// bars.
		ASSERT_EQ(visitor.draws.size(), c.bars.empty() ? 1u : 2u) << c.list;
		if (!c.bars.empty())
		{
			EXPECT_FALSE(visitor.draws[0].bTextured);
			ASSERT_EQ(visitor.draws[0].rects.size(), 4u);
			for (size_t i = 0; i < 4; ++i)
				for (size_t k = 0; k < 7; ++k)
					EXPECT_NEAR(visitor.draws[0].rects[i][k], c.bars[i][k], 0.01) << c.list << " bar " << i << " value " << k;
		}
		const SDraw &picture = visitor.draws.back();
		EXPECT_TRUE(picture.bTextured);
		ASSERT_EQ(picture.rects.size(), 1u);
		for (size_t k = 0; k < 7; ++k)
			EXPECT_NEAR(picture.rects[0][k], c.picture[0][k], 0.01) << c.list << " value " << k;
	}
}

TEST_F(WindowPlayerTest, AHiddenOrPausedWindowStandsStill)
{
	CObj<CWindowPlayer> window = MakeWindow("Movies\\Demo.xml", false);
	Frame(window);
	Frame(window);
	EXPECT_EQ(window->GetFrame(), 2);
	window->Show(false);
	for (int i = 0; i < 10; ++i)
		EXPECT_TRUE(Frame(window).draws.empty());
	// The 400 ms spent hidden are not caught up: the frame is still 2, and the first draw after
	// showing gives 3 rather than a jump ahead.
	EXPECT_EQ(window->GetFrame(), 2);
	window->Show(true);
	Frame(window);
	EXPECT_EQ(window->GetFrame(), 3) << "the movie goes on where it stood";

	EXPECT_TRUE(window->Pause(true));
	EXPECT_TRUE(window->IsPaused());
	for (int i = 0; i < 10; ++i)
		Frame(window);
	EXPECT_EQ(window->GetFrame(), 3);
	window->Start();
	EXPECT_FALSE(window->IsPaused());
	Frame(window);
	Frame(window);
	// Only a lower bound is checked: two draws after the resume must move the movie by at least
	// one frame.
	EXPECT_GE(window->GetFrame(), 4);

	// Stop: the next draw starts the list again.
	window->SkipMovie();
	EXPECT_EQ(CurrentName(window), "Slides");
	EXPECT_TRUE(window->Stop());
	EXPECT_FALSE(window->HasMovie());
	// The list restarts from its first item, not from Slides, where it was stopped.
	Frame(window);
	EXPECT_EQ(CurrentName(window), "Intro");
	EXPECT_EQ(window->GetFrame(), 1);

	// Without a play list nothing shows until Play and a draw.
	CObj<CWindowPlayer> empty = MakeWindow("", false);
	EXPECT_TRUE(Frame(empty).draws.empty());
	// With no movie open Pause reports false and is not remembered, so it does not carry over to
	// the list that Play sets next.
	EXPECT_FALSE(empty->Pause(true));
	EXPECT_FALSE(empty->IsPaused());
	empty->Play("Movies\\Demo.xml");
	EXPECT_EQ(Frame(empty).draws.size(), 1u);
}

TEST_F(WindowPlayerTest, PlayStartsTheNewListAndAppendsTheExtensionOnce)
{
	WriteList("banner.xml", {"Movies\\Banner"});
	{
		// The unnamed stream is closed at the end of the statement, so the list is fully on disk
		// before Play reads it.
		std::ofstream(overrides / "Lists" / "nomovies.xml") << "<Base><Sounds/></Base>";
	}
	CObj<CWindowPlayer> window = MakeWindow("Movies\\Demo.xml", false);
	Frame(window);
	Frame(window);
	ASSERT_EQ(CurrentName(window), "Intro");
	NGScene::IVideoPlayer *old = window->GetMovie();
	window->Play("Lists\\banner.xml");
	EXPECT_FALSE(window->HasMovie()) << "the playing movie is dropped";
	Frame(window);
	EXPECT_NE(window->GetMovie(), old);
	EXPECT_EQ(CurrentName(window), "Banner");
	EXPECT_EQ(window->GetFrame(), 1);

	// A list without movies keeps the old items as they were resolved.
	const nstl::string resolved = window->GetItems()[0].szFileName;
	// One list is readable but has no Movies, the other does not exist; both leave the items
	// alone. The comparison below also shows that the extension is not added to the kept names a
	// second time.
	window->Play("Lists\\nomovies.xml");
	window->Play("Lists\\missing.xml");
	ASSERT_EQ(window->GetItems().size(), 1u);
	EXPECT_EQ(window->GetItems()[0].szFileName, resolved);
	Frame(window);
	EXPECT_EQ(CurrentName(window), "Banner");
}

TEST_F(WindowPlayerTest, ListsAndMoviesOutsideTheDataFolderAreRefused)
{
	// The first four names are refused: a climb out, a rooted path, a drive, and one that starts
	// inside but climbs further than it went down. Missing stays, because the check looks at the
	// name and not at whether the file exists.
	WriteList("escape.xml", {"..\\..\\..\\etc\\passwd", "/etc/passwd", "C:\\Windows\\movie", "Movies\\..\\..\\x",
		"Movies\\Missing", "Movies\\Banner"});
	for (const char *bad : {"..\\secret.xml", "/etc/passwd", "Lists\\..\\..\\x.xml", "C:\\x.xml"})
		EXPECT_FALSE(NFile::IsDataRelativeName(bad)) << bad;
	// Both kinds of slash are accepted, and "..x" is an ordinary name that only begins with two
	// dots, not a step to the parent folder.
	for (const char *good : {"Movies\\Demo.xml", "a/b.c", "Movies\\..x"})
		EXPECT_TRUE(NFile::IsDataRelativeName(good)) << good;

	// The list's own name is held to the same rule, so nothing is read and the window has no
	// items.
	CObj<CWindowPlayer> window = MakeWindow("..\\..\\Lists\\escape.xml", false);
	EXPECT_TRUE(window->GetItems().empty());
	window->Play("Lists\\escape.xml");
	ASSERT_EQ(window->GetItems().size(), 2u) << "only the names inside the data folder stay";
	// The missing movie does not open: the next draw goes on to the next item.
	Frame(window);
	// A movie that fails to open still leaves a player object that is not playing; the next draw
	// takes that for an ended movie.
	EXPECT_FALSE(window->GetMovie()->IsPlaying());
	Frame(window);
	EXPECT_EQ(CurrentName(window), "Banner");
}

TEST_F(WindowPlayerTest, TheWindowIsSavedWithItsListAndLoadedWithAClosedMovie)
{
	CObj<CWindowPlayer> window = MakeWindow("Movies\\Demo.xml", true);
	Frame(window);
	window->SkipMovie();
	ASSERT_EQ(window->GetCurrentItem(), 1);
	CMemoryStream stream;
	{
		// Each saver lives in its own block and is gone before the stream is rewound or read.
		// Writing and reading must use the same number, here 1.
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &window);
	}
	stream.Seek(0);
	CObj<CWindowPlayer> loaded;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.Add(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	ASSERT_EQ(loaded->GetItems().size(), 3u);
	EXPECT_EQ(loaded->GetItems()[1].szFileName, window->GetItems()[1].szFileName);
	EXPECT_EQ(loaded->GetItems()[1].bSlideShowMode, 1);
	EXPECT_EQ(loaded->GetCurrentItem(), 1);
	EXPECT_EQ(loaded->GetInstanceDesc()->placement.size.value.x, 800);
	ASSERT_TRUE(loaded->HasMovie());
	EXPECT_FALSE(loaded->GetMovie()->IsPlaying()) << "the movie comes back closed";
	// Not playing: the next draw moves on to the last item.
	Frame(loaded);
	// The saved item was 1, the slide show. Its closed movie counts as ended, so it is passed over
	// and not opened again.
	EXPECT_EQ(CurrentName(loaded), "Banner");
}
// A saved game is outside input: a movie name in it that leaves the data
// folder is dropped on load, as a play list's would be, and the movie comes
// back on the current item's file, whatever file the saved movie named.
TEST_F(WindowPlayerTest, ALoadedWindowKeepsOnlyMoviesInsideTheDataFolder)
{
	CObj<CWindowPlayer> window = MakeWindow("Movies\\Demo.xml", true);
	Frame(window);
	ASSERT_EQ(window->GetItems().size(), 3u);
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &window);
	}
	// A copy of the bytes is changed, so the original stream can be loaded again at the end of the
	// test.
	std::string bytes(static_cast<const char *>(stream.GetBuffer()), size_t(stream.GetSize()));
	const std::string name = window->GetItems()[2].szFileName.c_str();
	ASSERT_TRUE(NFile::IsDataRelativeName(name.c_str()));
	// The first three characters are exchanged rather than added to, which keeps the length and so
	// any sizes stored in the stream: a name like "Movies\X.bik" becomes "..\ies\X.bik".
	const std::string escape = "..\\" + name.substr(3);
	// Makes sure the name stands in the stream as plain bytes; without a match the replace below
	// would throw.
	ASSERT_NE(bytes.find(name), std::string::npos);
	bytes.replace(bytes.find(name), name.size(), escape);
	CMemoryStream crafted;
	crafted.Write(bytes.data(), int(bytes.size()));
	crafted.Seek(0);
	CObj<CWindowPlayer> loaded;
	{
		CStructureSaver saver(&crafted, SAVER_READ, TExternalObjects());
		saver.Add(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	// Only the changed item is dropped, which leaves two of three; the load itself still succeeds.
	ASSERT_EQ(loaded->GetItems().size(), 2u);
	for (const CWindowPlayer::SItem &item : loaded->GetItems())
		EXPECT_TRUE(NFile::IsDataRelativeName(item.szFileName)) << item.szFileName.c_str();

	// The unchanged stream is loaded into the same pointer. One draw was made before saving, so
	// the current item is 0 and the movie must carry that item's resolved path.
	stream.Seek(0);
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.Add(1, &loaded);
	}
	ASSERT_TRUE(loaded && loaded->HasMovie());
	EXPECT_EQ(dynamic_cast<NGScene::CBinkVideoPlayer *>(loaded->GetMovie())->GetFileName(),
		nstl::string(NFile::ResolvePath(loaded->GetItems()[0].szFileName.c_str())));
}
} // namespace
} // namespace NWindowPlayerTest
