// The level-up box over the demo boxes screen, filled from the level-up that
// the world gives the human hero of demo map 149 when it gains enough
// experience: its texts, pictures and offered skills, a skill chosen by a
// simulated left click (a right click chooses nothing), confirmed by a
// click on OK or by a posted "EndOfTurn", reported to its notify target
// (whose level-up command raises the hero in the world) and closed; saved
// open and answered after loading.
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "screens/boxes/level_up_box.h"
#include "screens/boxes/tests/hero_boxes_fixture.h"
#include "world/kingdom/level_up_entry.h"
#include "world/kingdom/world_log.h"
#include "world/records/db_skill.h"
#include "world/rules/hero_rules.h"

// Takes a real level-up from the world and plays it through the box. SetUp gives the hero enough
// experience for the world to log a level-up entry, whose level, stat and choices Open passes to
// the box and the tests later use as expected values. Confirming the box calls the notify target,
// which logs the values and runs the level-up command, so both the report and the hero can be
// checked. The box counts its selection from 1, with 0 for nothing chosen, while the lists of
// choices and choice windows count from 0.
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
using NUI::CLevelUpBox;

// Adds to the hero fixture a logged level-up with at least one offered skill, which the tests rely
// on when they index the first or last choice.
class LevelUpBoxTest : public HeroBoxesTest
{
protected:
	void SetUp() override
	{
		HeroBoxesTest::SetUp();
		if (HasFatalFailure())
			return;
		// Experience for the next level: the world logs the level-up.
		const NWorld::SHeroInfo &info = Hero()->GetInfo();
		// Adds just the difference to the next level's threshold: if that were 1000 and the hero
		// had 400, it would gain 600.
		Hero()->AddExperience(static_cast<int32_t>(NWorld::ExperienceForLevel(info.nLevel + 1)) - info.nExperience, world);
		// With no break, the last level-up entry in the log wins. The loop variable hides the
		// member of the same name, hence the this-> in the assignment.
		for (const CObj<CObjectBase> &entry : world->GetWorldLog()->GetEntries())
			if (auto *levelUp = dynamic_cast<NWorld::CLevelUpDialogLogEntry *>(entry.GetPtr()))
				this->entry = levelUp;
		ASSERT_TRUE(entry);
		ASSERT_EQ(entry->GetHero(), Hero());
		ASSERT_FALSE(entry->GetChoices().empty());
	}
	void TearDown() override
	{
		// The entry belongs to the world's log, so it is let go before the base class releases the
		// world.
		entry = nullptr;
		HeroBoxesTest::TearDown();
	}
	// ShowLevelUpBox only tells whether it succeeded, so the box is looked up by its name; the
	// result is null if no such box is found. No tooltip is passed.
	CLevelUpBox *Open(const nstl::vector<nstl::pair<int32_t, int32_t>> &choices)
	{
		EXPECT_TRUE(NUI::ShowLevelUpBox(screen, nullptr, Hero(), entry->GetLevel(), entry->GetStat(), choices, notify));
		return dynamic_cast<CLevelUpBox *>(screen->FindWindow("LevelUpBox", false));
	}
	CLevelUpBox *Open() { return Open(entry->GetChoices()); }
	static NUI::IWindow *Child(CLevelUpBox *box, const char *name) { return box->GetChild(name, false); }
	// Compares record pointers, so it relies on the hero holding the same record object that Get
	// returns for the number. The level of the skill is not looked at.
	bool Knows(int32_t skill) const
	{
		for (const NWorld::SHeroSkill &known : Hero()->GetInfo().skills)
			if (known.pSkill.GetPtr() == NDb::Get<NDb::SSkill>(skill))
				return true;
		return false;
	}

	// Shared by the two tests below, which differ only in how they confirm.
	void ChooseTheLastOfferAndConfirm(bool byClick);

	CPtr<NWorld::CLevelUpDialogLogEntry> entry;
};

// The expected rectangle is (1024 - 460) / 2 = 282 and (768 - 420) / 2 = 174 for the left top
// corner, then 282 + 460 = 742 and 174 + 420 = 594.
TEST_F(LevelUpBoxTest, TheBoxAnnouncesTheLevelAndOffersTheWorldsSkills)
{
	CLevelUpBox *box = Open();
	ASSERT_NE(box, nullptr);
	EXPECT_FALSE(box->IsModal());
	// Record 133 is 460 x 420: centred on the 1024 x 768 screen.
	EXPECT_EQ(box->GetAbsoluteRect(), CTRect<float>(282, 174, 742, 594));
	EXPECT_EQ(TextOf(box, "Who"), nstl::wstring(u"<center>Lady Bryony Ashcombe has gained a level."));
	EXPECT_EQ(TextOf(box, "Level"),
		u"<center>Lady Bryony Ashcombe is now a level " + Wide(std::to_string(entry->GetLevel())) + u" Knight.");
	EXPECT_EQ(TextOf(box, "Skill"), u"<center>" + NWorld::GetPrimaryStatName(entry->GetStat()) + u" Skill +1");
	const auto &choices = entry->GetChoices();
	ASSERT_EQ(box->GetChoiceWindows().size(), choices.size());
	for (size_t i = 0; i < choices.size(); ++i)
	{
		// Captions and pictures are numbered differently: the offer at index 0 has the caption
		// "Choose1Text" but the picture "Face_2".
		const std::string number = std::to_string(i + 1);
		NUI::IWindow *face = box->GetChoiceWindows()[i];
		ASSERT_TRUE(face);
		EXPECT_EQ(face->GetName(), nstl::string(("Face_" + std::to_string(i + 2)).c_str()));
		const NDb::SSkill *skill = NDb::Get<NDb::SSkill>(choices[i].first);
		const nstl::wstring name = NWorld::GetSkillName(skill, choices[i].second);
		// Without this check a skill that has no name would pass, as the caption and the expected
		// text could both hold the same fallback.
		EXPECT_NE(name, nstl::wstring(NWorld::MISSING_SKILL_NAME));
		EXPECT_EQ(TextOf(box, ("Choose" + number + "Text").c_str()), u"<center>" + name);
		ASSERT_NE(face->GetTooltipText(), nullptr);
		EXPECT_EQ(*face->GetTooltipText(), u"<font face=Impact size=24>" + name + u"<br><br><font face=System size=16>" +
				NWorld::GetSkillDescription(skill, choices[i].second));
		// The caption wraps at 100 units.
		EXPECT_LE(Child(box, ("Choose" + number + "Text").c_str())->GetAbsoluteRect().GetSizeX(), 100);
	}
	EXPECT_FALSE(box->GetOkButton()->IsEnabled());
	EXPECT_EQ(box->GetSelected(), 0);
}

// A right click chooses nothing; left clicks choose, the last one counts;
// the confirmation raises the hero to the level with the chosen skill.
void LevelUpBoxTest::ChooseTheLastOfferAndConfirm(bool byClick)
{
	const auto &choices = entry->GetChoices();
	// Counted from 1 as the box does: with three offers this is 3, and the matching choice and
	// window are at index 2.
	const int32_t last = static_cast<int32_t>(choices.size());
	const int32_t chosenSkill = choices[last - 1].first;
	CLevelUpBox *box = Open();
	ASSERT_NE(box, nullptr);
	CObj<CLevelUpBox> hold = box;
	Press(box->GetChoiceWindows()[last - 1], false);
	EXPECT_EQ(box->GetSelected(), 0);
	EXPECT_FALSE(box->GetOkButton()->IsEnabled());
	// With a single offer both presses hit the same picture, and the second must leave it chosen
	// rather than clear it.
	Press(box->GetChoiceWindows()[0], true);
	Press(box->GetChoiceWindows()[last - 1], true);
	EXPECT_EQ(box->GetSelected(), last);
	ASSERT_TRUE(box->GetOkButton()->IsEnabled());
	if (byClick)
	{
		ClickOk(box->GetOkButton());
	}
	else
		Post("EndOfTurn");
	ASSERT_EQ(notify->upgrades.size(), 1u);
	EXPECT_EQ(notify->upgrades[0].hero, Hero());
	EXPECT_EQ(notify->upgrades[0].level, entry->GetLevel());
	EXPECT_EQ(notify->upgrades[0].skill, chosenSkill);
	EXPECT_EQ(notify->upgrades[0].stat, entry->GetStat());
	EXPECT_TRUE(notify->bCommandsRan);
	// The level rises because the notify target runs the level-up command as soon as the box
	// reports.
	EXPECT_EQ(Hero()->GetInfo().nLevel, entry->GetLevel());
	EXPECT_TRUE(Knows(chosenSkill));
	EXPECT_EQ(screen->FindWindow("LevelUpBox", false), nullptr);
}

TEST_F(LevelUpBoxTest, ALeftClickChoosesASkillAndTheOkButtonRaisesTheHero) { ChooseTheLastOfferAndConfirm(true); }

TEST_F(LevelUpBoxTest, ALeftClickChoosesASkillAndTheEndOfTurnRaisesTheHero) { ChooseTheLastOfferAndConfirm(false); }

// Unlike the chest box, this one may be confirmed without a choice. "EndOfTurn" closes it even
// while offers are pending and OK is disabled, and the report then carries skill 0.
TEST_F(LevelUpBoxTest, ConfirmingWithNothingChosenReportsSkillZero)
{
	struct SCase
	{
		bool offers;
		const char *message;
	};
	for (const SCase c : {SCase{true, "EndOfTurn"}, SCase{false, "MB_Button_Ok"}})
	{
		// The log is shared by both passes, so it is emptied for the count of one report to hold
		// in each.
		notify->upgrades.clear();
		CObj<CLevelUpBox> box = Open(c.offers ? entry->GetChoices() : nstl::vector<nstl::pair<int32_t, int32_t>>());
		ASSERT_TRUE(box);
		// With nothing offered, OK can be pressed at once.
		EXPECT_EQ(box->GetOkButton()->IsEnabled(), !c.offers);
		Post(c.message);
		ASSERT_EQ(notify->upgrades.size(), 1u) << c.message;
		EXPECT_EQ(notify->upgrades[0].skill, 0);
		EXPECT_EQ(notify->upgrades[0].level, entry->GetLevel());
		EXPECT_EQ(screen->FindWindow("LevelUpBox", false), nullptr);
	}
	EXPECT_FALSE(NUI::ShowLevelUpBox(nullptr, nullptr, Hero(), 2, 0, entry->GetChoices(), notify));
}

TEST_F(LevelUpBoxTest, SlotsPastTheOffersAreDisabled)
{
	// Pairs of skill and level, made up here so that the number of offers is fixed at three
	// whatever the world would offer.
	const nstl::vector<nstl::pair<int32_t, int32_t>> three = {{1, 1}, {5, 2}, {15, 1}};
	CLevelUpBox *box = Open(three);
	ASSERT_NE(box, nullptr);
	ASSERT_EQ(box->GetChoiceWindows().size(), 3u);
	for (const char *name : {"Face_2", "Face_3", "Face_4", "Choose1Text", "Choose3Text"})
		EXPECT_TRUE(Child(box, name)->IsEnabled()) << name;
	// Three offers fill the captions 1 to 3 and the pictures "Face_2" to "Face_4", so the fourth
	// caption and "Face_5" are the first unused ones.
	EXPECT_FALSE(Child(box, "Choose4Text")->IsEnabled());
	EXPECT_FALSE(Child(box, "Face_5")->IsEnabled());
	// The offer of skill 5 at level 2 is named for that level.
	EXPECT_EQ(TextOf(box, "Choose2Text"), nstl::wstring(u"<center>Adept Battlecraft"));
}

TEST_F(LevelUpBoxTest, AButtonReleasedOverTheBoxHidesTheScreensTooltip)
{
	CObj<NUI::CWindowTooltip> tooltip = new NUI::CWindowTooltip(NUI::CWindowTooltip::SCREEN_RECORD);
	screen->AddChild(tooltip, true);
	// Called directly because Open passes no tooltip, and the box can only hide one it was given.
	ASSERT_TRUE(NUI::ShowLevelUpBox(screen, tooltip, Hero(), entry->GetLevel(), entry->GetStat(), entry->GetChoices(), notify));
	auto *box = dynamic_cast<CLevelUpBox *>(screen->FindWindow("LevelUpBox", false));
	ASSERT_NE(box, nullptr);
	tooltip->ShowText(nstl::wstring(u"A skill"), CVec2(400, 300));
	// The tooltip must be seen to be visible first, or the final check would prove nothing.
	ASSERT_TRUE(tooltip->IsVisible());
	// The right button chooses no skill, so the hiding does not depend on a choice being made.
	Press(box->GetChoiceWindows()[0], false);
	EXPECT_FALSE(tooltip->IsVisible());
}

TEST_F(LevelUpBoxTest, ABoxOpenInASavedGameIsAnsweredAfterLoading)
{
	CLevelUpBox *opened = Open();
	ASSERT_NE(opened, nullptr);
	Press(opened->GetChoiceWindows()[0], true);
	const int32_t chosenSkill = entry->GetChoices()[0].first;
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		// Tracker, world, notify target and screen go through one saver, and the reading block
		// repeats their numbers. The checks below show that the loaded box's hero and target are
		// the loaded copies.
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
	auto *box = dynamic_cast<CLevelUpBox *>(loadedScreen->FindWindow("LevelUpBox", false));
	ASSERT_NE(box, nullptr);
	// The first offer was pressed before saving, and the box counts from 1.
	EXPECT_EQ(box->GetSelected(), 1);
	EXPECT_EQ(box->GetLevel(), entry->GetLevel());
	EXPECT_EQ(box->GetPrimaryStat(), entry->GetStat());
	ASSERT_EQ(box->GetChoices().size(), entry->GetChoices().size());
	for (size_t i = 0; i < box->GetChoices().size(); ++i)
	{
		EXPECT_EQ(box->GetChoices()[i].nSkill, entry->GetChoices()[i].first);
		EXPECT_EQ(box->GetChoices()[i].nLevel, entry->GetChoices()[i].second);
	}
	ASSERT_EQ(box->GetChoiceWindows().size(), opened->GetChoiceWindows().size());
	// The window list has to lead to the same pictures after loading, index 0 again being
	// "Face_2".
	EXPECT_EQ(box->GetChoiceWindows()[0]->GetName(), nstl::string("Face_2"));
	EXPECT_EQ(box->GetAbsoluteRect(), opened->GetAbsoluteRect());
	NWorld::CHero *loadedHero = box->GetHero();
	ASSERT_NE(loadedHero, nullptr);
	EXPECT_NE(loadedHero, Hero());
	// Post works on the fixture's screen, so the loaded one takes its place. The comparisons with
	// the opened box come before this, as the fixture drops its old screen here.
	screen = loadedScreen;
	Post("EndOfTurn");
	ASSERT_EQ(loadedNotify->upgrades.size(), 1u);
	EXPECT_EQ(loadedNotify->upgrades[0].hero, loadedHero);
	EXPECT_EQ(loadedNotify->upgrades[0].skill, chosenSkill);
	// The entry still belongs to the original world, which the fixture keeps, so it can serve as
	// the expected value for the loaded hero.
	EXPECT_EQ(loadedHero->GetInfo().nLevel, entry->GetLevel());
	EXPECT_EQ(loadedScreen->FindWindow("LevelUpBox", false), nullptr);
	EXPECT_TRUE(notify->upgrades.empty());
}
} // namespace
