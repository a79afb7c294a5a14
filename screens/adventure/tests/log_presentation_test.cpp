// The floating text of a world-log message: the text in the message face,
// the outline frame, and the icon beside the text or after it; and the order
// in which level-up entries may be shown.
#include <gtest/gtest.h>

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "screens/adventure/log_presentation.h"
#include "screens/boxes/message_box.h"
#include "widgets/background.h"
#include "world/game/world.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/level_up_entry.h"
#include "world/kingdom/message.h"
#include "world/kingdom/player.h"
#include "world/state/version_tracker.h"

// Checks two functions of the log presentation by their results alone, without drawing anything.
// MakeMessageItems turns a message into a list whose order is fixed: the text, the frame filter,
// then the picture if there is an icon. MayShowDialogEntryNow decides from an entry's level and
// its hero whether it may be shown. The fixture supplies a small world with one human player, and
// skips the tests when the demo database or its resource pictures are not there.
LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
using NGScene::SIconOutlinerItem;

// Gives every picture the same size, so the expected positions do not depend on the real textures:
// the text's x of 42 is this width of 32 and 10 more.
CVec2 IconSize(NDb::CResource *) { return CVec2(32, 24); }

class LogPresentationTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Drops records cached earlier, so that the ones used here come from the database mounted
		// next.
		NDb::ClearCache();
		if (!NDataStorage::Mount(ENGINE_BINARY_DIR "/data"))
			GTEST_SKIP() << "the demo database is not built";
		NDb::PostLoadAll();
		icon = NDb::Get<NDb::STexture>(NUI::GetResourcePictureRecord(6));
		if (icon == nullptr)
			GTEST_SKIP() << "the demo database has no resource pictures";
		// The size source is global, so the previous one is kept and put back in TearDown.
		previousSize = NWidgets::SetTextureSizeSource(&IconSize);
		player = NWorld::CreatePlayer(world, 1, NWorld::PLAYER_HUMAN);
	}
	void TearDown() override
	{
		NWidgets::SetTextureSizeSource(previousSize);
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}

	// Must stay declared before the world, whose initialiser uses it: members are initialised in
	// the order of declaration.
	CObj<NWorld::CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
	CObj<NWorld::CWorld> world = NWorld::CreateWorld(tracker, 3, 0);
	NWorld::IPlayer *player = nullptr;
	NDb::STexture *icon = nullptr;
	NWidgets::TTextureSizeSource previousSize = nullptr;
};

TEST_F(LogPresentationTest, AMessageIsItsTextInTheMessageFaceWithItsIconBeforeOrAfterIt)
{
	const nstl::wstring text(u"+500");
	const nstl::wstring marked(u"<left><font face=TahomaBold size=24>+500");
	struct SCase
	{
		const char *name;
		bool withIcon;
		uint8_t flag;
		CVec2 textPosition;
		int32_t textFlags;
		int32_t pictureAnchor; // -2: no picture
	};
	const SCase cases[] = {
		{"text alone", false, 0, CVec2(0, 0), 0, -2},
		{"icon before the text", true, 0, CVec2(42, 0), SIconOutlinerItem::CENTRE_Y, -1},
		{"icon after the text", true, 1, CVec2(42, 0), SIconOutlinerItem::CENTRE_Y, 0},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		CObj<NWorld::CMessage> message =
			new NWorld::CMessage(tracker, nullptr, player, CVec3(1, 2, 3), text, c.withIcon ? icon : nullptr, c.flag);
		const nstl::vector<SIconOutlinerItem> items = NUI::MakeMessageItems(*message);
		ASSERT_EQ(items.size(), c.withIcon ? 3u : 2u);
		EXPECT_TRUE(items[0].IsText());
		EXPECT_EQ(items[0].text, marked);
		EXPECT_EQ(items[0].position, c.textPosition);
		EXPECT_EQ(items[0].flags, c.textFlags);
		EXPECT_TRUE(items[1].IsFilter());
		EXPECT_EQ(items[1].filter, NUI::MESSAGE_FRAME_RECORD);
		if (!c.withIcon)
			continue;
		EXPECT_TRUE(items[2].IsPicture());
		EXPECT_EQ(items[2].picture.GetPtr(), icon);
		EXPECT_EQ(items[2].position, CVec2(0, 0));
		EXPECT_EQ(items[2].size, CVec2(0, 0));
		// Only the anchor tells the two icon cases apart, -1 for before the text and 0 for after
		// it; the text and picture positions are the same in both.
		EXPECT_EQ(items[2].anchor, c.pictureAnchor);
	}
}

TEST_F(LogPresentationTest, LevelUpsMayBeShownOnlyForTheNextLevelOfALiveHero)
{
	NWorld::SHeroInfo info;
	info.nLevel = 4;
	CObj<NWorld::CHero> hero = NWorld::CreateHeroForPlayer(player, tracker, info);
	const nstl::vector<NWorld::CLevelUpDialogLogEntry::TChoice> none;
	struct SCase
	{
		int32_t level;
		bool heroAlive;
		bool shown;
	};
	// The hero is at level 4, so only an entry for level 5 may be shown: 6 would skip a level and
	// 4 is already reached.
	const SCase cases[] = {
		{5, true, true},
		{6, true, false},
		{4, true, false},
		// A level-up whose hero is gone can be taken off at once.
		{6, false, true},
	};
	for (const SCase &c : cases)
	{
		// The last case gets a hero of its own, because destroying the shared one would spoil it
		// for the others.
		CObj<NWorld::CHero> subject = c.heroAlive ? hero.GetPtr() : NWorld::CreateHeroForPlayer(player, tracker, info);
		CObj<NWorld::CLevelUpDialogLogEntry> entry =
			new NWorld::CLevelUpDialogLogEntry(tracker, player, nullptr, subject, c.level, 0, none);
		// Destroyed only after the entry was made, so the entry refers to a hero that has since
		// gone.
		if (!c.heroAlive)
			subject->ForceDestroyContents();
		EXPECT_EQ(NUI::MayShowDialogEntryNow(entry), c.shown) << c.level << " " << c.heroAlive;
	}
}
} // namespace
