// The chest box over the demo boxes screen, offering what a chest gives the
// human hero of demo map 149: built from its record, centred and modal,
// chosen by simulated presses of either mouse button, confirmed by a click
// on OK or by a posted "EndOfTurn", reporting the choice to its notify target
// (whose chest command changes the world) and closing; saved open and
// answered after loading.
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "screens/boxes/chest_box.h"
#include "screens/boxes/tests/hero_boxes_fixture.h"
#include "world/advmap/adv_map_simple_objects.h"

// Drives the chest box through screen messages and checks each answer twice: in the values the
// notify target logs, and in the gold and experience that its command changes in the world. The
// fixture computes an offer for the map's hero, Open shows it, and the inherited Press, ClickOk
// and Post play the user. Post and the mouse helpers act on the fixture's current screen, so the
// saved-game test has to put the loaded screen there before it can answer the loaded box.
LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)

namespace
{
using NBoxesTest::HeroBoxesTest;
using NBoxesTest::TextOf;
using NBoxesTest::Wide;
using NUI::CChestBox;

// Treasure type 9 is the chest: gold and experience for the seeded number.
constexpr int32_t CHEST_TREASURE = 9;

class ChestBoxTest : public HeroBoxesTest
{
protected:
	void SetUp() override
	{
		HeroBoxesTest::SetUp();
		// A failed ASSERT in the base SetUp leaves only that function, so without this check
		// Hero() below could go through a null map hero.
		if (HasFatalFailure())
			return;
		offer = NWorld::ComputeTreasureReward(CHEST_TREASURE, 3, Hero()->GetSkillLevel(20), Hero()->GetSkillLevel(12));
		ASSERT_TRUE(offer.bChest);
		// Both amounts must be above zero, or a chosen amount could not be told from the 0
		// reported for the other one.
		ASSERT_GT(offer.nGold, 0);
		ASSERT_GT(offer.nExperience, 0);
	}
	// A null result is only recorded as a failure here, since ASSERT cannot be used in a function
	// that returns a value; callers check the pointer before using it.
	CChestBox *Open()
	{
		auto *box = dynamic_cast<CChestBox *>(
			NUI::ShowChestBox(screen, notify, mapHero.GetPtr(), offer.nGold, offer.nExperience));
		EXPECT_NE(box, nullptr);
		return box;
	}
	int32_t PlayerGold() const { return world->GetPlayer(1)->GetResources().nGold; }

	NWorld::STreasureReward offer;
};

// The expected rectangle follows from the sizes: (1024 - 420) / 2 = 302 and (768 - 300) / 2 = 234
// for the left top corner, then 302 + 420 = 722 and 234 + 300 = 534.
TEST_F(ChestBoxTest, TheBoxShowsBothAmountsCentredModalAndNamedWithOkDisabled)
{
	CChestBox *box = Open();
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(screen->FindWindow("ChestBox", false), box);
	EXPECT_TRUE(box->IsModal());
	// Record 68 is 420 x 300: centred on the 1024 x 768 screen.
	EXPECT_EQ(box->GetAbsoluteRect(), CTRect<float>(302, 234, 722, 534));
	EXPECT_EQ(TextOf(box, "Gold"), u"<center>" + Wide(std::to_string(offer.nGold)));
	EXPECT_EQ(TextOf(box, "Fame"), u"<center>" + Wide(std::to_string(offer.nExperience)));
	EXPECT_EQ(TextOf(box, "Name"), nstl::wstring(u"<center><font face=Impact size=24>Chest"));
	ASSERT_TRUE(box->GetOkButton());
	EXPECT_FALSE(box->GetOkButton()->IsEnabled());
	EXPECT_EQ(box->GetChoice(), CChestBox::CHOICE_NONE);
}

TEST_F(ChestBoxTest, EitherButtonChoosesAPictureAndOkTakesItIntoTheWorld)
{
	struct SCase
	{
		bool left;
		bool gold;
		bool confirmByClick;
	};
	// The four cases pair each mouse button with each picture once, and try both ways of
	// confirming with both pictures.
	const SCase cases[] = {
		{false, false, true},
		{true, true, true},
		{true, false, false},
		{false, true, false},
	};
	for (const SCase &c : cases)
	{
		notify->chests.clear();
		// The world is kept from case to case, so gains add up and only the difference from these
		// values shows what one case did.
		const int32_t goldBefore = PlayerGold();
		const int32_t experienceBefore = Hero()->GetInfo().nExperience;
		CObj<CChestBox> box = Open();
		ASSERT_TRUE(box);
		// The other picture first: a later press moves the choice.
		Press(c.gold ? box->GetExperiencePicture() : box->GetGoldPicture(), c.left);
		Press(c.gold ? box->GetGoldPicture() : box->GetExperiencePicture(), c.left);
		EXPECT_EQ(box->GetChoice(), c.gold ? CChestBox::CHOICE_GOLD : CChestBox::CHOICE_EXPERIENCE) << c.left;
		EXPECT_TRUE(box->GetOkButton()->IsEnabled());
		if (c.confirmByClick)
		{
			ClickOk(box->GetOkButton());
		}
		else
			Post("EndOfTurn");
		// Two pictures were pressed, yet one report is expected: presses only move the choice, and
		// the confirmation sends it.
		ASSERT_EQ(notify->chests.size(), 1u) << "left " << c.left << ", gold " << c.gold << ", by click " << c.confirmByClick;
		EXPECT_EQ(notify->chests[0].hero, static_cast<CObjectBase *>(mapHero.GetPtr()));
		EXPECT_EQ(notify->chests[0].gold, c.gold ? offer.nGold : 0);
		EXPECT_EQ(notify->chests[0].experience, c.gold ? 0 : offer.nExperience);
		EXPECT_TRUE(notify->bCommandsRan);
		// With the gold chosen the player gains exactly the offered gold and the hero no
		// experience; with the experience chosen it is the reverse.
		EXPECT_EQ(PlayerGold() - goldBefore, c.gold ? offer.nGold : 0);
		EXPECT_EQ(Hero()->GetInfo().nExperience - experienceBefore, c.gold ? 0 : offer.nExperience);
		EXPECT_EQ(screen->FindWindow("ChestBox", false), nullptr);
	}
}

TEST_F(ChestBoxTest, NothingChosenKeepsTheBoxOpenAndSwallowsTheConfirmations)
{
	CChestBox *box = Open();
	ASSERT_NE(box, nullptr);
	received.clear();
	Post("EndOfTurn");
	Post("MB_Button_Ok");
	// A click beside the pictures chooses nothing.
	Click(box->GetAbsoluteRect().left + 4, box->GetAbsoluteRect().top + 4);
	EXPECT_EQ(box->GetChoice(), CChestBox::CHOICE_NONE);
	EXPECT_TRUE(notify->chests.empty());
	EXPECT_EQ(screen->FindWindow("ChestBox", false), box);
}

// Gold is chosen from an offer of 0 gold and 750 experience: the report still comes, with 0 for
// both, and the 750 is not given in place of the missing gold.
TEST_F(ChestBoxTest, AnOfferOfNothingIsSentAsNothingAndANullParentGetsNoBox)
{
	EXPECT_EQ(NUI::ShowChestBox(nullptr, notify, mapHero.GetPtr(), 10, 20), nullptr);
	CObj<CChestBox> box = dynamic_cast<CChestBox *>(NUI::ShowChestBox(screen, notify, mapHero.GetPtr(), 0, 750));
	ASSERT_TRUE(box);
	Press(box->GetGoldPicture(), true);
	Post("MB_Button_Ok");
	ASSERT_EQ(notify->chests.size(), 1u);
	EXPECT_EQ(notify->chests[0].gold, 0);
	EXPECT_EQ(notify->chests[0].experience, 0);
}

TEST_F(ChestBoxTest, ABoxOpenInASavedGameIsAnsweredAfterLoading)
{
	CChestBox *opened = Open();
	ASSERT_NE(opened, nullptr);
	Press(opened->GetExperiencePicture(), true);
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		// The numbers tie each object to its loaded counterpart, so the reading block below must
		// use the same number for the same kind of object.
		saver.AddObj(1, &tracker);
		saver.AddObj(2, &world);
		saver.AddObj(3, &notify);
		saver.AddObj(4, &screen);
	}
	stream.Seek(0);
	CObj<NWorld::CRMVersionTracker> loadedTracker;
	CObj<NWorld::CWorld> loadedWorld;
	CObj<NBoxesTest::CHeroUpgradeLog> loadedNotify;
	CObj<NUI::CWindowScreen> loadedScreen;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.AddObj(1, &loadedTracker);
		saver.AddObj(2, &loadedWorld);
		saver.AddObj(3, &loadedNotify);
		saver.AddObj(4, &loadedScreen);
	}
	ASSERT_TRUE(loadedScreen && loadedNotify && loadedWorld);
	auto *box = dynamic_cast<CChestBox *>(loadedScreen->FindWindow("ChestBox", false));
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(box->GetChoice(), CChestBox::CHOICE_EXPERIENCE);
	EXPECT_EQ(box->GetGold(), offer.nGold);
	EXPECT_EQ(box->GetExperience(), offer.nExperience);
	EXPECT_TRUE(box->IsModal());
	EXPECT_EQ(box->GetAbsoluteRect(), opened->GetAbsoluteRect());
	auto *loadedHero = dynamic_cast<NWorld::CAdvMapHero *>(box->GetHero());
	ASSERT_NE(loadedHero, nullptr);
	// The loaded box must point at the hero of the loaded world, not at the one still alive in the
	// fixture.
	EXPECT_NE(loadedHero, mapHero.GetPtr());
	const int32_t experienceBefore = loadedHero->GetHero()->GetInfo().nExperience;
	// Post pumps messages into this member, so the loaded box gets its answer only after the swap.
	// The fixture gives up its old screen here, which is why the opened box is compared before
	// this line and not used after it.
	screen = loadedScreen;
	Post("EndOfTurn");
	ASSERT_EQ(loadedNotify->chests.size(), 1u);
	EXPECT_EQ(loadedNotify->chests[0].hero, static_cast<CObjectBase *>(loadedHero));
	EXPECT_EQ(loadedNotify->chests[0].experience, offer.nExperience);
	EXPECT_EQ(loadedHero->GetHero()->GetInfo().nExperience - experienceBefore, offer.nExperience);
	EXPECT_EQ(loadedScreen->FindWindow("ChestBox", false), nullptr);
	// The original target stays silent: the answer went to the loaded one alone.
	EXPECT_TRUE(notify->chests.empty());
}
} // namespace
