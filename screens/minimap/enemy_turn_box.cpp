/*
 * Builds and draws the banner for another player's turn. CreateEnemyTurnBox makes it hidden with a
 * placeholder caption, SetTurn later stores the progress and the real caption, and Draw turns the
 * stored progress into a bar, a marker and a caption on top. ResetState loads both pictures and
 * puts the placeholder back, so SetTurn has to come after it.
 */
#include "screens/minimap/enemy_turn_box.h"

#include <string>

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "scene2d/rect_list.h"
#include "ui/virtual_screen.h"
#include "ui/window_interfaces.h"
#include "widgets/background.h"

REGISTER_CLASS(NUI::CEnemyTurnBox::CLASS_ID, NUI::CEnemyTurnBox)

namespace NUI
{
namespace
{
constexpr int32_t PICTURE_BLEND = 3;
constexpr const char *TEXT_CHILD = "Text";

// Texels (left, top, right, bottom) of the picture drawn over a rectangle of the virtual screen.
void DrawPicturePart(NDb::STexture *picture, const CTRect<float> &where, const CTRect<float> &texels, IUIVisitor *visitor)
{
	// Only the picture is tested here; the visitor must not be null, which Draw checks before it
	// calls.
	if (picture == nullptr)
		return;
	const CTRect<float> screen = VirtualToScreenRect(where);
	SRectList list;
	list.Add(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top, texels.left, texels.top,
		texels.right, texels.bottom, 0xFFFFFFFFu);
	visitor->DrawElement(picture, PICTURE_BLEND, list);
}
} // namespace

nstl::wstring MakeEnemyTurnText(int32_t playerId)
{
	nstl::wstring text(u"<font face=TahomaBold size=24><color=FFFFFE19><center> Player ");
	// The characters of std::to_string are plain ASCII, so each widens to char16_t unchanged;
	// player 12 gives "Player 12 turn".
	for (char digit : std::to_string(playerId))
		text += static_cast<char16_t>(digit);
	text += u" turn";
	return text;
}

void CEnemyTurnBox::SetTurn(NWorld::IPlayer *current, NWorld::IPlayerAI *progressSource)
{
	// The two updates are independent: without a valid source the caption still changes, and
	// without a valid player the progress still does.
	if (IsValidObject(progressSource))
		progress = progressSource->GetProgress();
	if (IWindow *text = GetChild(TEXT_CHILD, false); text != nullptr && IsValidObject(current))
		text->SetText(MakeEnemyTurnText(current->GetID()));
}

void CEnemyTurnBox::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSimple *desc = dynamic_cast<const NDb::SWindowSimple *>(record);
	boxRecord = const_cast<NDb::SWindowSimple *>(desc);
	// The window gets its own clone for GetInstanceDesc. A null record, or one of another type,
	// leaves both references null.
	instance = desc ? dynamic_cast<NDb::SWindowSimple *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
}

void CEnemyTurnBox::ResetState()
{
	barPicture = NDb::Get<NDb::STexture>(BAR_PICTURE);
	markerPicture = NDb::Get<NDb::STexture>(MARKER_PICTURE);
	if (IWindow *text = GetChild(TEXT_CHILD, false))
		text->SetText(u"<center>Some Player");
	CWindow::ResetState();
}

void CEnemyTurnBox::Draw(IUIVisitor *visitor)
{
	if (!IsVisible() || visitor == nullptr)
		return;
	CWindow::Draw(visitor);
	// Only a progress inside (0, 1] draws a bar (nothing for a NaN either).
	if (!(progress > 0 && progress <= 1))
		return;
	const CTRect<float> box = GetScreenRect();
	const float width = box.right - box.left;
	// The same fraction cuts the box and the picture, which keeps the scale constant. At progress
	// 0.25 a box 300 wide is filled for 75 units, with the first 50 texels of a picture 200 wide.
	const float end = box.left + width * progress;
	if (barPicture)
	{
		const CVec2 size = NWidgets::GetTextureSize(barPicture);
		DrawPicturePart(barPicture, CTRect<float>(box.left, box.top, end, box.bottom), CTRect<float>(0, 0, size.x * progress, size.y), visitor);
	}
	// A full bar has no marker. Otherwise the marker is centred on the bar's end at one virtual
	// unit per texel: 16 wide, it starts 8 units before the end.
	if (progress < 1 && markerPicture)
	{
		const CVec2 size = NWidgets::GetTextureSize(markerPicture);
		const float left = end - size.x / 2;
		DrawPicturePart(markerPicture, CTRect<float>(left, box.top, left + size.x, box.top + size.y), CTRect<float>(0, 0, size.x, size.y), visitor);
	}
	// The caption stays readable over the bar.
	if (IWindow *text = GetChild(TEXT_CHILD, false); text != nullptr && text->IsVisible())
		text->Draw(visitor);
}

int CEnemyTurnBox::Serialize(IBinSaver &saver)
{
	saver.AddBase<CWindow>(this);
	saver.AddRecordRef(2, &boxRecord);
	saver.AddRecordRef(3, &barPicture);
	saver.AddRecordRef(4, &markerPicture);
	saver.Add(5, &progress);
	saver.AddObj(6, &instance);
	return 0;
}

CObj<CEnemyTurnBox> CreateEnemyTurnBox(IWindow *parent)
{
	CObj<CEnemyTurnBox> box = new CEnemyTurnBox;
	box->InitByDesc(NDb::Get<NDb::SWindowSimple>(CEnemyTurnBox::BOX_RECORD));
	// InitByDesc must have run by now: the width and height come from the record's placement, and
	// only the position is replaced. ResetState also needs the "Text" child to exist before it can
	// set the caption.
	const CTRect<int32_t> place = box->GetPlacementRect();
	box->SetPlacement(CEnemyTurnBox::POSITION_X, CEnemyTurnBox::POSITION_Y, static_cast<float>(place.right - place.left),
		static_cast<float>(place.bottom - place.top), 0xFFFF);
	box->SetName(CEnemyTurnBox::NAME);
	box->Show(false);
	box->ResetState();
	if (parent != nullptr)
		parent->AddChild(box, true);
	return box;
}
} // namespace NUI
