/*
 * Puts a purchase box into a parent window and turns its two button messages into a purchase or a
 * plain close. ShowBalistaBox drives the set-up: the box is filled from its record, centred, added
 * to the parent and only then given its model. Both message handlers end in Close, which drops the
 * model and takes the box out of its parent.
 */
#include "screens/fort/balista_box.h"

#include <string>

#include "fileio/resource_db.h"
#include "scene/records/model_records.h"
#include "scene/view/game_view.h"
#include "screens/fort/town_box_placement.h"
#include "widgets/window_3d_object.h"
#include "world/kingdom/hero.h"

namespace NUI
{
namespace
{
const char16_t *const BOX_TEXT = u"Build ship";

nstl::wstring Number(int32_t value)
{
	const std::string digits = std::to_string(value);
	nstl::wstring text;
	for (char digit : digits)
		text += static_cast<char16_t>(digit);
	return text;
}
} // namespace

CBalistaBox::CBalistaBox(NWorld::CHero *hero, int32_t gold, IBuildInTownNotify *notify) : pHero(hero), nGold(gold), pNotify(notify)
{
	Subscribe();
}

void CBalistaBox::Subscribe()
{
	AddMemFunObserver<CBalistaBox>("MB_Build", &CBalistaBox::OnMBBuild);
	AddMemFunObserver<CBalistaBox>("MB_Cancel", &CBalistaBox::OnMBCancel);
}

void CBalistaBox::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSimple *desc = dynamic_cast<const NDb::SWindowSimple *>(record);
	pRecord = const_cast<NDb::SWindowSimple *>(desc);
	pInstance = desc ? dynamic_cast<NDb::SWindowSimple *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	// Decided once, from the gold given at opening: 999 leaves the button disabled, 1000 enables
	// it. The lookups come after InitWindowByDesc, which sets the window up from the record.
	if (IWindow *buy = GetChild("Buy", true))
		buy->Enable(CanAfford(nGold));
	if (IWindow *cost = GetChild("Cost", true))
		cost->SetText(Number(nPrice));
	if (IWindow *text = GetChild("TheText", true))
		text->SetText(nstl::wstring(BOX_TEXT));
}

void CBalistaBox::ShowModel()
{
	IWindow *view = GetChild("View", true);
	IScreen *screen = GetScreen();
	if (view == nullptr)
		return;
	const CTRect<float> rect = view->GetAbsoluteRect();
	const int32_t x = static_cast<int32_t>((rect.left + rect.right) * 0.5f);
	const int32_t y = static_cast<int32_t>((rect.top + rect.bottom) * 0.5f);
	NGScene::CGameView *gameView = screen != nullptr ? dynamic_cast<NGScene::CGameView *>(screen->GetGameView()) : nullptr;
	pModelObject = NWidgets::CreateWin3DObjTransform(gameView, &pModel, NDb::Get<NDb::SModel>(MODEL_RECORD), x, y, 0);
	if (pModel)
	{
		pModel->SetValue(NWidgets::MakeWin3DObjTranslation(x, y, MODEL_DEPTH));
		pModel->IncrementVersion();
	}
	// "View" only marks the place: it is hidden here, but Draw still takes its rectangle for the
	// plate.
	view->Show(false);
}

void CBalistaBox::Close()
{
	pModelObject = nullptr;
	pModel = nullptr;
	// Keeps the box alive while the parent lets go of it; otherwise RemoveChild could destroy the
	// object whose method is still running. Callers must not touch a member after Close.
	CObj<CBalistaBox> hold = this;
	if (IWindow *parent = GetParent())
		parent->RemoveChild(this);
}

bool CBalistaBox::OnMBBuild(const SGameMessage &)
{
	// The button is disabled below the price; the command checks the gold again when it runs.
	if (IsValid(pNotify))
		pNotify->BuyBalista(pHero, nPrice);
	Close();
	return true;
}

bool CBalistaBox::OnMBCancel(const SGameMessage &)
{
	Close();
	return true;
}

void CBalistaBox::Draw(IUIVisitor *visitor)
{
	if (!IsVisible() || visitor == nullptr)
		return;
	CWindow::Draw(visitor);
	// The model stands on a white plate over the place of "View".
	if (IWindow *view = GetChild("View", true))
		DrawWhitePlate(view->GetAbsoluteRect(), visitor);
}

int CBalistaBox::Serialize(IBinSaver &saver)
{
	// The chunk numbers are the saved layout: a field keeps its number, and a new field needs an
	// unused one.
	saver.AddBase<CWindow>(this);
	saver.AddRecordRef(2, &pRecord);
	saver.AddObj(3, &pHero);
	saver.AddObj(4, &pModel);
	saver.Add(5, &nPrice);
	saver.Add(6, &nGold);
	saver.AddPtr(7, &pNotify);
	saver.AddObj(8, &pInstance);
	return 0;
}

IWindow *ShowBalistaBox(IWindow *parent, NWorld::CHero *hero, int32_t gold, IBuildInTownNotify *notify)
{
	if (parent == nullptr)
		return nullptr;
	CObj<CBalistaBox> box = new CBalistaBox(hero, gold, notify);
	box->InitByDesc(NDb::Get<NDb::SWindowSimple>(CBalistaBox::BOX_RECORD));
	CenterBoxIn(parent, box);
	box->SetName(CBalistaBox::NAME);
	parent->AddChild(box, true);
	// ShowModel finds the game view through the screen that owns the tree, so the box must already
	// be in its parent.
	box->ShowModel();
	return box;
}
} // namespace NUI
