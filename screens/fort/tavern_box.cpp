/*
 * Runs the tavern's hiring box as a child window. InitByDesc builds the window, finds the button
 * and the faces and takes the heroes from the player's pool; a click on a face goes to Select,
 * which fills in the price and the description and decides whether buying is enabled. The purchase
 * checks the conditions again and leaves the hiring to the notify object. Both closing paths
 * remove the box from its parent.
 */
#include "screens/fort/tavern_box.h"

#include <string>

#include "fileio/resource_db.h"
#include "main/interface_commands.h"
#include "screens/boxes/box_picture.h"
#include "screens/commands/hero_screen_commands.h"
#include "screens/fort/town_box_placement.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/creature.h"
#include "world/advmap/town_view_commands.h"
#include "world/kingdom/hero.h"
#include "world/rules/hero_rules.h"
#include "world/state/world_interface.h"

namespace NUI
{
namespace
{
constexpr int32_t LEFT_BUTTON = 0;

// Plain digits without markup, since the results are joined into longer sentences; std::to_string
// yields ASCII, so widening each char is enough.
nstl::wstring Number(int64_t value)
{
	const std::string digits = std::to_string(value);
	nstl::wstring text;
	for (char digit : digits)
		text += static_cast<char16_t>(digit);
	return text;
}
} // namespace

CTavernBox::CTavernBox(NWorld::IPlayer *player, IBuildInTownNotify *notify) : pPlayer(player), pNotify(notify) { Subscribe(); }

// Called from both constructors, so a box filled by loading handles its messages as well.
void CTavernBox::Subscribe()
{
	AddMemFunObserver<CTavernBox>("buy_hero", &CTavernBox::OnBuyHero);
	AddMemFunObserver<CTavernBox>("close_window", &CTavernBox::OnCloseWindow);
}

void CTavernBox::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSimple *desc = dynamic_cast<const NDb::SWindowSimple *>(record);
	pRecord = const_cast<NDb::SWindowSimple *>(desc);
	// The box owns a copy of the record as its instance description, apart from the shared record;
	// both stay null if the record is not an SWindowSimple.
	pInstance = desc ? dynamic_cast<NDb::SWindowSimple *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	// The children can be looked up only after the window has been initialised.
	pBuyButton = GetChild("BuyHero", true);
	pFirstFace = GetChild("Face1", true);
	pSecondFace = GetChild("Face2", true);
	// The pool offers its last hero for both faces.
	pFirst = IsValid(pPlayer) ? pPlayer->GetLastPooledHero() : nullptr;
	pSecond = IsValid(pPlayer) ? pPlayer->GetLastPooledHero() : nullptr;
	// Nothing is chosen yet, so buying stays off until Select enables it.
	if (IsValid(pBuyButton))
		pBuyButton->Enable(false);
	nSelected = FACE_NONE;
	pSelectionPicture = NDb::Get<NDb::STexture>(SELECTION_PICTURE);
}

// Checked when a face is selected and again at the purchase, as gold and town can change in
// between. A price of 2500 with exactly 2500 gold passes.
bool CTavernBox::CanBuy(NWorld::CHero *hero) const
{
	if (!IsValid(hero) || !IsValid(pPlayer))
		return false;
	if (pPlayer->GetResources().nGold < NWorld::GetHeroHirePrice(hero))
		return false;
	NWorld::ITown *town = pPlayer->GetTown();
	// Without an open town this condition does not block the purchase; only a visiting hero in a
	// valid town does.
	return !(IsValid(town) && town->GetHero(false) != nullptr);
}

nstl::wstring CTavernBox::DescribeHero(const NWorld::CHero *hero)
{
	if (!IsValid(hero))
		return nstl::wstring();
	int stacks = 0;
	// Army slots may be empty, so the valid stacks are counted rather than the slots.
	for (const CObj<NWorld::CCreature> &stack : hero->GetArmy())
		stacks += IsValid(stack) ? 1 : 0;
	int64_t artifacts = 0;
	for (const auto *list : {&hero->GetEquipment(), &hero->GetUnequipped()})
		for (const CObj<NWorld::CArtifact> &artifact : *list)
			artifacts += IsValid(artifact) ? 1 : 0;
	const NWorld::SHeroInfo &info = hero->GetInfo();
	return info.wszName + nstl::wstring(u" is a level ") + Number(info.nLevel) + nstl::wstring(u" ") +
		NWorld::GetHeroClassName(info.nClass) + nstl::wstring(u"with ") + Number(stacks) + nstl::wstring(u" creatures stacks.") +
		nstl::wstring(u"<br>with ") + Number(artifacts) + nstl::wstring(u" artifacts.");
}

// The button and the selection are updated even for a missing hero, which CanBuy turns down; the
// texts then keep their old content.
void CTavernBox::Select(int32_t face)
{
	NWorld::CHero *hero = GetHero(face);
	if (IsValid(pBuyButton))
		pBuyButton->Enable(CanBuy(hero));
	nSelected = face;
	// An empty pool has nothing to show.
	if (!IsValid(hero))
		return;
	if (IWindow *cost = GetChild("Cost", true))
		cost->SetText(nstl::wstring(u"<center>") + Number(NWorld::GetHeroHirePrice(hero)));
	if (IWindow *desc = GetChild("Desc", true))
		desc->SetText(DescribeHero(hero));
}

bool CTavernBox::OnButtonDown(const CVec2 &point, int32_t button)
{
	int32_t face = FACE_NONE;
	if (IsValid(pFirstFace) && pFirstFace->IsInside(point))
		face = FACE_FIRST;
	else if (IsValid(pSecondFace) && pSecondFace->IsInside(point))
		face = FACE_SECOND;
	// Clicks beside the faces change nothing here. In every case the click is then passed on to
	// the base window.
	if (face != FACE_NONE)
	{
		if (button == LEFT_BUTTON)
			Select(face);
		else if (NWorld::CHero *hero = GetHero(face); IsValid(hero))
			// Only shown: no transceiver, so the hero screen sends nothing to the world.
			PushInterfaceCommand(CreateHeroScreenCommand(hero, nullptr, nstl::vector<CPtr<CObjectBase>>()));
	}
	return CWindow::OnButtonDown(point, button);
}

bool CTavernBox::OnBuyHero(const SGameMessage &)
{
	NWorld::CHero *hero = nSelected == FACE_FIRST ? pFirst.GetPtr() : pSecond.GetPtr();
	// A purchase the player could not make (the button was enabled before the
	// gold or the town changed) closes the box and posts nothing.
	if (IsValid(pNotify) && CanBuy(hero))
		pNotify->HireHero(hero);
	Close();
	return true;
}

bool CTavernBox::OnCloseWindow(const SGameMessage &)
{
	Close();
	return true;
}

void CTavernBox::Close()
{
	// Removing the child may drop the last reference to the box, so this one keeps it alive until
	// the method returns. Callers must not touch members after Close.
	CObj<CTavernBox> hold = this;
	if (IWindow *parent = GetParent())
		parent->RemoveChild(this);
}

void CTavernBox::Draw(IUIVisitor *visitor)
{
	if (!IsVisible() || visitor == nullptr)
		return;
	CWindow::Draw(visitor);
	// Drawn after the window itself, so that the selection picture lies over the face.
	IWindow *face = nSelected != FACE_NONE ? GetFace(nSelected) : nullptr;
	if (IsValid(face))
		DrawBoxPicture(pSelectionPicture, face->GetAbsoluteRect(), visitor);
}

// The chunk numbers tie saved data to the fields and must not be reused for others.
int CTavernBox::Serialize(IBinSaver &saver)
{
	saver.AddBase<CWindow>(this);
	saver.AddRecordRef(2, &pRecord);
	saver.AddObj(3, &pBuyButton);
	saver.AddObj(4, &pFirstFace);
	saver.AddObj(5, &pSecondFace);
	saver.AddPtr(6, &pFirst);
	saver.AddPtr(7, &pSecond);
	saver.AddPtr(8, &pPlayer);
	saver.AddRecordRef(9, &pSelectionPicture);
	saver.AddPtr(10, &pNotify);
	saver.Add(11, &nSelected);
	saver.AddObj(12, &pInstance);
	return 0;
}

// The returned pointer owns nothing: the local reference ends here, and the box then lives by its
// parent's hold on it.
IWindow *ShowTavernBox(IWindow *parent, NWorld::IPlayer *player, IBuildInTownNotify *notify)
{
	if (parent == nullptr)
		return nullptr;
	CObj<CTavernBox> box = new CTavernBox(player, notify);
	box->InitByDesc(NDb::Get<NDb::SWindowSimple>(CTavernBox::BOX_RECORD));
	CenterBoxIn(parent, box);
	box->SetName(CTavernBox::NAME);
	// Added last, when the box is already built, placed and named.
	parent->AddChild(box, true);
	return box;
}
} // namespace NUI
