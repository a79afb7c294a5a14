/*
 * Creates, draws and closes the window in which the player picks gold or experience. ShowChestBox
 * makes the box, fills it from its record, centres it and adds it to the parent. A click on a
 * picture then goes through Choose, which stores the choice and enables OK, and OnMBButtonOk
 * passes the stored choice to the receiver and takes the box out of its parent. Draw reads the
 * same choice to place the selection frame.
 */
#include "screens/boxes/chest_box.h"

#include <string>

#include "fileio/resource_db.h"
#include "screens/boxes/box_frame.h"
#include "screens/boxes/box_picture.h"

namespace NUI
{
namespace
{
const char16_t *const CHEST_TITLE = u"<center><font face=Impact size=24>Chest";
const char16_t *const CHEST_TEXT =
	u"<center>After scouring the area, you fall upon a hidden treasures cashe. You may take the gold or distribute it "
	u"to the peasants for experience. Which do you chose?";

// The digits are widened one by one, which is enough because the decimal text of an integer is
// plain ASCII.
nstl::wstring CentredNumber(int32_t value)
{
	const std::string digits = std::to_string(value);
	nstl::wstring text(u"<center>");
	for (char digit : digits)
		text += static_cast<char16_t>(digit);
	return text;
}

// A child the box does not have is skipped, so its text is simply not shown.
void SetChildText(IWindow *box, const char *name, const nstl::wstring &text)
{
	if (IWindow *child = box->GetChild(name, false))
		child->SetText(text);
}
} // namespace

CChestBox::CChestBox(IHeroUpgradeNotify *notify, CObjectBase *hero, int32_t gold, int32_t experience)
	: pHero(hero), nGold(gold), nExperience(experience), pNotify(notify)
{
	Subscribe();
	pFrameFirst = NDb::Get<NDb::STexture>(FRAME_TEXTURE_FIRST);
	pFrameSecond = NDb::Get<NDb::STexture>(FRAME_TEXTURE_SECOND);
}

void CChestBox::Subscribe()
{
	AddMemFunObserver<CChestBox>("MB_Button_Ok", &CChestBox::OnMBButtonOk);
	AddMemFunObserver<CChestBox>("EndOfTurn", &CChestBox::OnMBButtonOk);
}

void CChestBox::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSimple *desc = dynamic_cast<const NDb::SWindowSimple *>(record);
	pRecord = const_cast<NDb::SWindowSimple *>(desc);
	// GetInstanceDesc answers with this clone, not with the record. A record of another type, or
	// null, leaves both pointers null.
	pInstance = desc ? dynamic_cast<NDb::SWindowSimple *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	SetChildText(this, "Gold", CentredNumber(nGold));
	SetChildText(this, "Fame", CentredNumber(nExperience));
	SetChildText(this, "Name", nstl::wstring(CHEST_TITLE));
	SetChildText(this, "Desc", nstl::wstring(CHEST_TEXT));
	pOkButton = GetChild("ButtonOk", true);
	pGoldPicture = GetChild("GoldPic", true);
	pExperiencePicture = GetChild("ExpPic", true);
	// Nothing can be confirmed before a picture is chosen.
	if (IsValid(pOkButton))
		pOkButton->Enable(false);
	nChoice = CHOICE_NONE;
	pSelectionPicture = NDb::Get<NDb::STexture>(SELECTION_PICTURE);
}

// A later click on the other picture replaces the choice, and OK stays enabled.
void CChestBox::Choose(int32_t choice)
{
	if (IsValid(pOkButton))
		pOkButton->Enable(true);
	nChoice = choice;
}

// Any mouse button chooses.
bool CChestBox::OnButtonDown(const CVec2 &point, int32_t button)
{
	if (IsValid(pGoldPicture) && pGoldPicture->IsInside(point))
	{
		Choose(CHOICE_GOLD);
		return true;
	}
	if (IsValid(pExperiencePicture) && pExperiencePicture->IsInside(point))
	{
		Choose(CHOICE_EXPERIENCE);
		return true;
	}
	return CWindow::OnButtonDown(point, button);
}

bool CChestBox::OnMBButtonOk(const SGameMessage &)
{
	// "EndOfTurn" can arrive while OK is still disabled, so the choice is checked here too.
	if (nChoice != CHOICE_GOLD && nChoice != CHOICE_EXPERIENCE)
		return true;
	// Removal from the parent may drop the last other reference to the box; this one keeps it
	// alive until the method returns.
	CObj<CChestBox> hold = this;
	// If the receiver is gone, nothing is reported but the box still closes.
	if (IsValid(pNotify))
	{
		if (nChoice == CHOICE_GOLD)
			pNotify->TakeChest(pHero.GetPtr(), nGold, 0);
		else
			pNotify->TakeChest(pHero.GetPtr(), 0, nExperience);
	}
	if (IWindow *parent = GetParent())
		parent->RemoveChild(this);
	return true;
}

void CChestBox::Draw(IUIVisitor *visitor)
{
	if (!IsVisible() || visitor == nullptr)
		return;
	const CTRect<float> rect = GetAbsoluteRect();
	// Drawn before the children, so that they lie over the frame's interior.
	DrawBoxFrame(rect.left, rect.top, rect.right, rect.bottom, pFrameFirst, pFrameSecond, visitor);
	CWindow::Draw(visitor);
	IWindow *chosen = nChoice == CHOICE_GOLD ? pGoldPicture.GetPtr()
		: nChoice == CHOICE_EXPERIENCE ? pExperiencePicture.GetPtr()
									   : nullptr;
	if (!IsValid(chosen))
		return;
	// The frame is twice the picture's size, centred on it.
	const CTRect<float> where = chosen->GetScreenRect();
	const float width = where.right - where.left;
	const float height = where.bottom - where.top;
	// Half is taken in whole units: a picture at left 100 and 65 wide has half 32, so the frame
	// runs from 68 to 68 + 130 = 198.
	const float halfWidth = static_cast<float>(static_cast<int32_t>(width) / 2);
	const float halfHeight = static_cast<float>(static_cast<int32_t>(height) / 2);
	DrawBoxPicture(pSelectionPicture,
		CTRect<float>(where.left - halfWidth, where.top - halfHeight, where.left - halfWidth + 2 * width,
			where.top - halfHeight + 2 * height),
		visitor);
}

// The numbers tie each field to its place in a saved game, so a field has to keep its number. The
// hero and the receiver, held by CPtr, go through AddPtr, the held windows through AddObj.
int CChestBox::Serialize(IBinSaver &saver)
{
	saver.AddBase<CWindow>(this);
	saver.AddRecordRef(2, &pRecord);
	saver.AddRecordRef(3, &pSelectionPicture);
	saver.AddObj(4, &pOkButton);
	saver.AddObj(5, &pGoldPicture);
	saver.AddObj(6, &pExperiencePicture);
	saver.AddPtr(7, &pHero);
	saver.Add(8, &nChoice);
	saver.Add(9, &nGold);
	saver.Add(10, &nExperience);
	saver.AddRecordRef(11, &pFrameFirst);
	saver.AddRecordRef(12, &pFrameSecond);
	saver.AddPtr(13, &pNotify);
	saver.AddObj(14, &pInstance);
	return 0;
}

IWindow *ShowChestBox(IWindow *parent, IHeroUpgradeNotify *notify, CObjectBase *hero, int32_t gold, int32_t experience)
{
	if (parent == nullptr)
		return nullptr;
	CObj<CChestBox> box = new CChestBox(notify, hero, gold, experience);
	box->InitByDesc(NDb::Get<NDb::SWindowSimple>(CChestBox::BOX_RECORD));
	const CTRect<int32_t> outer = parent->GetPlacementRect();
	const CTRect<int32_t> inner = box->GetPlacementRect();
	const int32_t width = inner.right - inner.left;
	const int32_t height = inner.bottom - inner.top;
	// Only the two sizes count, not the parent's own corner. A parent 1024 wide and a box 301 wide
	// give 361.5, cut to 361.
	const int32_t x = static_cast<int32_t>((outer.right - outer.left - width) * 0.5f);
	const int32_t y = static_cast<int32_t>((outer.bottom - outer.top - height) * 0.5f);
	box->SetPlacement(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
		static_cast<float>(height), 0xFFFF);
	box->SetName(CChestBox::NAME);
	box->SetModal(true);
	parent->AddChild(box, true);
	// The local reference ends here, so from now on the box lives by what the parent holds.
	return box;
}
} // namespace NUI
