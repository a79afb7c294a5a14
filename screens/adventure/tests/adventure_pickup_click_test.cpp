// The adventure screen over demo map 149 on the recording device: the
// artifact the map places beside the demo hero at his town's gate, clicked
// on the map; the first click sets the path of two cells (his own, the
// artifact's), the second sends him, and he takes the artifact without
// leaving his cell, with the world commands the screen posts.
#include "screens/adventure/tests/adventure_test_game.h"

#include <cstdlib>

#include "world/advmap/adv_map_simple_objects.h"
#include "world/kingdom/hero.h"
#include "world/rules/cell_geometry.h"

LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(TransportClasses)

namespace
{
using namespace NAdvTest;

// The artifact map 149 places beside the demo hero.
constexpr int32_t MAP_ARTIFACT = 78001;

class AdventurePickupClickTest : public CAdventureGameTest
{
protected:
	static bool ClickCentre(NUI::CAdventureScreen *screen)
	{
		const CVec2 size = screen->GetView2D()->GetScreenSize();
		const SGameMessage click = NInput::MakeMessage("win_left_button_up",
			NInput::PackMousePosition(int32_t(size.x / 2), int32_t(size.y / 2)), 0, GMK_MOUSE_WINDOW_EVENT);
		return screen->OnLeftButtonUp(click);
	}
	// The camera looks at the point; a frame draws it there.
	void LookAt(NUI::CAdventureScreen *screen, const CVec3 &point, uint32_t now)
	{
		ICamera *camera = screen->GetCamera();
		camera->SetFollowSource(nullptr, false);
		SCameraPlacement placement = *camera->GetPlacement();
		placement.target = point;
		camera->SetPlacement(placement, true);
		Frame(screen, now);
	}
	NWorld::CAdvMapArtifact *FindMapArtifact()
	{
		for (const CPtr<NWorld::IAdvMapObject> &object : World()->GetFloor(0)->GetInteractiveObjects())
			if (auto *artifact = dynamic_cast<NWorld::CAdvMapArtifact *>(object.GetPtr());
				artifact != nullptr && artifact->GetRecordNumber() == MAP_ARTIFACT)
				return artifact;
		return nullptr;
	}
};

TEST_F(AdventurePickupClickTest, TwoClicksOnTheArtifactBesideTheHeroHaveHimTakeItWithoutAStep)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	uint32_t now = Settle(screen, 1000);
	auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(screen->GetSelected());
	ASSERT_NE(hero, nullptr);
	auto *heroObject = dynamic_cast<NWorld::IAdvMapObject *>(hero);
	const CVec3 start = heroObject->GetPosition();
	const NWorld::TCell gate = NWorld::WorldToTile(start.x, start.y);
	NWorld::CAdvMapArtifact *artifact = FindMapArtifact();
	ASSERT_NE(artifact, nullptr) << "map 149 places an artifact beside the demo hero";
	const CObj<NWorld::CArtifact> item = artifact->GetArtifact();
	const CVec3 at = artifact->GetPosition();
	const NWorld::TCell cell = NWorld::WorldToTile(at.x, at.y);
	ASSERT_EQ(std::max(std::abs(cell.x - gate.x), std::abs(cell.y - gate.y)), 1) << "the artifact lies beside the hero";
	NWorld::CHero *carrier = hero->GetHero();
	const int32_t points = carrier->GetMovementPoints();
	ASSERT_GT(points, 0);
	const size_t carried = carrier->GetUnequipped().size();

	// The first click, on the artifact's model: the path of the hero's cell and the artifact's.
	LookAt(screen, at, now += 50);
	NUI::SMapPick pick;
	const CVec2 size = screen->GetView2D()->GetScreenSize();
	ASSERT_TRUE(screen->PickAt(CVec2(size.x / 2, size.y / 2), &pick));
	EXPECT_EQ(pick.object, static_cast<CObjectBase *>(artifact)) << "the click is on the artifact";
	const int paths = spy->Count("CSetWalkPathCmd");
	const int moves = spy->Count("CStartMoveHeroCmd");
	ASSERT_TRUE(ClickCentre(screen));
	EXPECT_EQ(spy->Count("CSetWalkPathCmd"), paths + 1);
	now = Frames(screen, now + 50, 6);
	const NWorld::TCellPath &path = hero->GetWalkPath();
	ASSERT_EQ(path.size(), 2u);
	EXPECT_EQ(path[0], gate);
	EXPECT_EQ(path[1], cell);
	EXPECT_TRUE(hero->EndsWithAction());
	EXPECT_FALSE(hero->IsMoving());

	// The second click sends him; he turns to the artifact and takes it.
	LookAt(screen, at, now += 50);
	ASSERT_TRUE(ClickCentre(screen));
	EXPECT_EQ(spy->Count("CStartMoveHeroCmd"), moves + 1);
	EXPECT_EQ(spy->Count("CSetWalkPathCmd"), paths + 1) << "the second click does not set the path again";
	for (int i = 0; i < 200 && carrier->GetUnequipped().size() == carried; ++i)
		now = Frames(screen, now, 1);
	ASSERT_EQ(carrier->GetUnequipped().size(), carried + 1) << "the hero took the artifact";
	EXPECT_EQ(carrier->GetUnequipped().back().GetPtr(), item.GetPtr());
	EXPECT_FALSE(hero->IsMoving());
	const CVec3 end = heroObject->GetPosition();
	EXPECT_EQ(NWorld::WorldToTile(end.x, end.y), gate) << "no step onto the artifact's cell";
	EXPECT_LT(carrier->GetMovementPoints(), points) << "the step onto it is paid";
	EXPECT_EQ(FindMapArtifact(), nullptr) << "the artifact is off the map";
}
} // namespace
