// The arena screen's drawing: the 3D arena at the display time, then the
// active-time bar with the unit counts over the arena, the fade after a
// camera shot, and the windows.
#include "screens/combat/combat_arena_screen.h"

#include "gfx/frame.h"
#include "misc/transform_stack.h"
#include "scene2d/rect_list.h"
#include "screens/base/cursor_interface.h"
#include "screens/base/ui_visitor.h"
#include "ui/virtual_screen.h"
#include "widgets/background.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/war_machine.h"
#include "world/records/db_creature.h"

namespace NUI
{
namespace
{
constexpr int32_t BLEND = 3;
constexpr float BAR_TOP = 33.0f;
// Position 0 puts an icon's right edge here, position 1 its left edge at 39.5.
constexpr float BAR_RIGHT = 984.5f;
constexpr float BAR_TRAVEL = 945.0f;
constexpr int32_t ROW_TOP_TRUE = 40;
constexpr int32_t ROW_TOP_FALSE = 0;
constexpr uint32_t COLOUR_TRUE = 0xFFFFFFFFu;
// The top byte is the alpha, as in DrawFade. Here it is 0xAA, or 170 of 255, so icons of the false
// side carry two thirds of the full alpha and a lowered green.
constexpr uint32_t COLOUR_FALSE = 0xAAFFAAFFu;
constexpr int32_t HOT_INSET_X = 16;
constexpr int32_t HOT_INSET_Y = 10;
// War machines the bar leaves out, and the one that shoots at town buildings.
constexpr int32_t MACHINE_KIND_HIDDEN = 3;
// The war machine types with icons of their own, and their icons by side.
constexpr int32_t MACHINE_TYPE_A = 30;
constexpr int32_t MACHINE_TYPE_B = 31;
// In the three icon pairs the first entry belongs to side false and the second to side true,
// matching the index UnitIconTexture builds.
constexpr int32_t ICON_TYPE_A[2] = {2020, 2019};
constexpr int32_t ICON_TYPE_B[2] = {1516, 1515};
constexpr int32_t ICON_OTHER[2] = {1514, 1513};
// The count and loss labels.
constexpr int32_t COUNT_FILTER = 1200;
constexpr int32_t LOSS_FILTER = 1518;
constexpr int32_t LABEL_TEXTURE_KIND = 2;
const char16_t *const COUNT_FORMAT = u"<font face=Courier size=16><color=FF07004B><left>";
const char16_t *const LOSS_FORMAT = u"<font face=Courier size=16><color=FFD20011><left>";

// Sixteen characters hold the longest 32-bit value, "-2147483648", with its terminator. A minus
// sign is kept, and the loss label relies on that.
nstl::wstring NumberText(int32_t value)
{
	char buffer[16];
	snprintf(buffer, sizeof(buffer), "%d", value);
	nstl::wstring text;
	for (const char *c = buffer; *c != 0; ++c)
		text.push_back(static_cast<char16_t>(*c));
	return text;
}

// A rectangle of virtual units drawn from the whole texture.
void DrawRecord(IUIVisitor *visitor, NDb::CResource *texture, const CTRect<float> &rect, uint32_t colour)
{
	if (texture == nullptr)
		return;
	// The source area is given in texture pixels and the target in virtual units. The list
	// therefore has to pass through VirtualToScreenRects before it is drawn.
	const CVec2 size = NWidgets::GetTextureSize(texture);
	SRectList list;
	list.Add(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, size.x, size.y, colour);
	NWidgets::VirtualToScreenRects(&list);
	visitor->DrawElement(texture, BLEND, list);
}

// Gives null for creatures and heroes as well as for a machine without a record, so callers can
// use a null result as the test for "not a war machine".
NWorld::CWarMachine *GetMachine(NWorld::ICombatBase *unit)
{
	auto *machine = dynamic_cast<NWorld::ICombatWarMachine *>(unit);
	return machine != nullptr ? machine->GetWarMachine() : nullptr;
}
} // namespace

CTRect<int32_t> BarIconRect(float position, int32_t width, int32_t height, bool side)
{
	const int32_t left = static_cast<int32_t>(BAR_RIGHT - position * (BAR_TRAVEL - static_cast<float>(width)) - static_cast<float>(width));
	const int32_t top = side ? ROW_TOP_TRUE : ROW_TOP_FALSE;
	return CTRect<int32_t>(left, top, left + width, top + height);
}

// The edges count as inside. A 64 by 64 icon at (100, 40) reacts from x 116 to 148 and from y 50
// to 94. A rectangle narrower than 32 or lower than 20 contains no point at all, which is what
// makes the empty hero entry of the bar impossible to hit.
bool IsInsideIconHotArea(const CTRect<int32_t> &rect, const CVec2 &point)
{
	return point.x >= static_cast<float>(rect.left + HOT_INSET_X) && point.x <= static_cast<float>(rect.right - HOT_INSET_X) &&
		point.y >= static_cast<float>(rect.top + HOT_INSET_Y) && point.y <= static_cast<float>(rect.bottom - HOT_INSET_Y);
}

// Falls back to the general icon of the side whenever nothing better is found: a creature whose
// stack, record or icon is missing, a machine of another type, or a hero.
NDb::CResource *CCombatArenaScreen::UnitIconTexture(NWorld::ICombatBase *unit, bool side)
{
	const int index = side ? 1 : 0;
	if (auto *creature = dynamic_cast<NWorld::ICombatCreature *>(unit); creature != nullptr)
	{
		NWorld::CCreature *stack = creature->GetStack();
		NDb::SCreature *record = IsValid(stack) ? stack->GetCreature() : nullptr;
		if (record != nullptr && record->icon.GetPtr() != nullptr)
			return record->icon.GetPtr();
	}
	else if (NWorld::CWarMachine *machine = GetMachine(unit); IsValid(machine))
	{
		if (machine->GetCreatureID() == MACHINE_TYPE_A)
			return NDb::Get<NDb::STexture>(ICON_TYPE_A[index]);
		if (machine->GetCreatureID() == MACHINE_TYPE_B)
			return NDb::Get<NDb::STexture>(ICON_TYPE_B[index]);
	}
	return NDb::Get<NDb::STexture>(ICON_OTHER[index]);
}

// The result points into the countLabels vector, so it is good only until the next label is added.
SCountLabel *CCombatArenaScreen::FindCountLabel(NWorld::ICombatBase *unit)
{
	for (SCountLabel &label : countLabels)
		if (label.unit.GetPtr() == unit)
			return &label;
	return nullptr;
}

void CCombatArenaScreen::DrawCountLabel(CUIVisitor *visitor, NWorld::ICombatBase *unit, bool side, uint32_t time)
{
	SCameraView *view = GetCurrentView();
	const CVec3 *standing = unit->GetPosition();
	if (view == nullptr || standing == nullptr || !unit->IsVisible() || GetMachine(unit) != nullptr)
		return;
	// A copy is shifted for a large unit, since the pointer leads to the position the unit itself
	// returned.
	CVec3 position = *standing;
	if (unit->IsLarge())
		position.y -= 2;
	NGScene::SDrawRequest request;
	UpdateCamera(&request, CVec2(0, 0));
	CTransformStack stack;
	stack.SetPerspectiveForScreen(request.screen, request.fovDegrees, request.nearZ, request.farZ, CVec2(0, 0));
	stack.SetCamera(request.camera);
	CVec2 point;
	// Leaving here also leaves nLastCount untouched. Losses taken while the unit cannot be
	// projected are therefore added up and shown as one number when it next can be.
	if (!stack.ProjectToScreen(position, visitor->GetScreenSize(), &point))
		return;
	const int32_t count = unit->GetCountAt(time);
	SCountLabel *label = FindCountLabel(unit);
	if (label == nullptr)
	{
		SCountLabel made;
		made.unit = unit;
		made.count = new NGScene::CIconOutliner(COUNT_FILTER, LABEL_TEXTURE_KIND, 0, 0);
		made.loss = new NGScene::CIconOutliner(LOSS_FILTER, LABEL_TEXTURE_KIND, 0, 0);
		// Starting from the present count keeps the first drawing of a label from showing a loss.
		made.nLastCount = count;
		countLabels.push_back(made);
		label = &countLabels.back();
	}
	if (!label->count || !label->loss)
		return;
	auto drawOutliner = [visitor](NGScene::CIconOutliner *outliner, const CVec2 &at) {
		const float w = static_cast<float>(outliner->GetTextureWidth());
		const float h = static_cast<float>(outliner->GetTextureHeight());
		SRectList rects;
		rects.Add(at.x, at.y, w, h, 0, 0, w, h, 0xFFFFFFFFu);
		visitor->DrawTexture(outliner, BLEND, rects);
	};
	label->count->SetText(nstl::wstring(COUNT_FORMAT) + NumberText(count));
	drawOutliner(label->count, point);
	// A fall from 20 to 15 shows "-5". Another fall while the number is still floating replaces it
	// with the new difference and restarts the animation; a growing count shows nothing.
	if (count < label->nLastCount)
	{
		label->nFramesLeft = LOSS_FRAMES;
		label->loss->SetText(nstl::wstring(LOSS_FORMAT) + NumberText(count - label->nLastCount));
	}
	label->nLastCount = count;
	if (label->nFramesLeft > 0)
	{
		// The loss rises 4 units and drifts 1 a frame, away from the own side.
		const float age = static_cast<float>(LOSS_FRAMES - label->nFramesLeft);
		// At age 0 the loss sits on the count itself; at age 5 it stands 20 higher and 5 to the
		// side. The age counts drawn frames, so the speed follows the frame rate and not the
		// display time.
		drawOutliner(label->loss, CVec2(point.x + (side ? -1.0f : 1.0f) * age, point.y - 4.0f * age));
		--label->nFramesLeft;
	}
}

void CCombatArenaScreen::DrawBarIcon(CUIVisitor *visitor, bool side, NDb::CResource *texture, const CTRect<int32_t> &rect)
{
	DrawRecord(visitor, texture,
		CTRect<float>(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right), static_cast<float>(rect.bottom)),
		side ? COLOUR_TRUE : COLOUR_FALSE);
	ICursor *cursor = GetCursor();
	// One highlight is drawn per frame for both sides together. The flag is cleared by DrawTurnBar
	// for side true, and the first icon drawn under the cursor takes it.
	if (cursor == nullptr || bHoverDrawn)
		return;
	const CVec2 point = ScreenToVirtualPoint(cursor->GetPosition());
	if (!IsInsideIconHotArea(rect, point))
		return;
	bHoverDrawn = true;
	const int32_t left = rect.left + HOT_INSET_X;
	const int32_t top = rect.top + HOT_INSET_Y;
	const int32_t iw = rect.right - HOT_INSET_X - left;
	const int32_t ih = rect.bottom - HOT_INSET_Y - top;
	// The highlight is twice the hot area in both directions and shares its centre. For a 64 by 64
	// icon at (100, 40) the hot area is 32 by 44 from (116, 50), so the highlight runs from (100,
	// 28) to (164, 116).
	const float x = static_cast<float>(left - iw / 2);
	const float y = static_cast<float>(top - ih / 2);
	DrawRecord(visitor, NDb::Get<NDb::STexture>(HOVER_TEXTURE), CTRect<float>(x, y, x + 2.0f * iw, y + 2.0f * ih), COLOUR_TRUE);
}

// Rebuilds the rectangles and units of one side while drawing them, and UnitAtBarPoint later reads
// both lists by the same index. Side true has to be drawn first, because its pass lays down the
// bar's background and clears the hover flag for both passes.
void CCombatArenaScreen::DrawTurnBar(CUIVisitor *visitor, bool side, uint32_t time)
{
	NWorld::ICombatArmy *army = IsValid(pCombat) ? pCombat->GetArmy(side ? 1 : 0) : nullptr;
	if (!IsValid(army))
		return;
	nstl::vector<CPtr<NWorld::ICombatBase>> units;
	army->GetUnits(&units);
	nstl::vector<CTRect<int32_t>> &rects = side ? iconRectsTrue : iconRectsFalse;
	nstl::vector<CPtr<NWorld::ICombatBase>> &shown = side ? iconUnitsTrue : iconUnitsFalse;
	if (side)
	{
		NDb::STexture *bar = NDb::Get<NDb::STexture>(BAR_TEXTURE);
		if (bar != nullptr)
		{
			const CVec2 size = NWidgets::GetTextureSize(bar);
			DrawRecord(visitor, bar, CTRect<float>(0, BAR_TOP, size.x, BAR_TOP + size.y), COLOUR_TRUE);
		}
		bHoverDrawn = false;
	}
	rects.clear();
	shown.clear();
	// Entry 0 is kept for the hero.
	rects.push_back(CTRect<int32_t>(0, 0, 0, 0));
	shown.push_back(nullptr);
	for (const CPtr<NWorld::ICombatBase> &unit : units)
	{
		if (!IsValid(unit))
			continue;
		NWorld::CWarMachine *machine = GetMachine(unit);
		// Death is asked at the display time, so a unit keeps its icon until the shown moment
		// reaches its death.
		if ((IsValid(machine) && machine->GetKind() == MACHINE_KIND_HIDDEN) || unit->IsDeadAt(time) || !unit->IsVisible())
			continue;
		DrawCountLabel(visitor, unit, side, time);
		NDb::CResource *texture = UnitIconTexture(unit, side);
		// Without a texture the icon gets no size and so no hot area, but it is still entered in
		// both lists to keep their indexes equal.
		const CVec2 size = texture != nullptr ? NWidgets::GetTextureSize(texture) : CVec2(0, 0);
		const CTRect<int32_t> rect =
			BarIconRect(GetAtbRecord(unit).PositionAt(time), static_cast<int32_t>(size.x), static_cast<int32_t>(size.y), side);
		rects.push_back(rect);
		shown.push_back(unit.GetPtr());
		DrawBarIcon(visitor, side, texture, rect);
	}
	// The hero is drawn after the units and so lies over them, yet its entry goes into slot 0,
	// where UnitAtBarPoint tests it before the others.
	NWorld::ICombatBase *hero = army->GetHero();
	if (IsValid(hero))
	{
		NDb::STexture *texture = NDb::Get<NDb::STexture>(HERO_ICON_TEXTURE);
		const CVec2 size = texture != nullptr ? NWidgets::GetTextureSize(texture) : CVec2(0, 0);
		const CTRect<int32_t> rect =
			BarIconRect(GetAtbRecord(hero).PositionAt(time), static_cast<int32_t>(size.x), static_cast<int32_t>(size.y), side);
		rects[0] = rect;
		shown[0] = hero;
		DrawBarIcon(visitor, side, texture, rect);
	}
}

void CCombatArenaScreen::DrawFade(CUIVisitor *visitor)
{
	if (nFadeFramesLeft <= 0)
		return;
	// Counting down before the division makes the last frame fully transparent. With 10 frames
	// left of 20 the alpha is 9 / 20 = 0.45, or 114 of 255; the colour bytes stay zero.
	--nFadeFramesLeft;
	const float alpha = static_cast<float>(nFadeFramesLeft) / fFadeLength;
	const uint32_t a = static_cast<uint32_t>(alpha * 255.0f);
	DrawRecord(visitor, NDb::Get<NDb::STexture>(FADE_TEXTURE), CTRect<float>(0, 0, 1024, 768), a << 24);
}

void CCombatArenaScreen::Draw(bool active)
{
	if (!active || !NGfx::IsDeviceReady() || !view2D)
		return;
	const uint32_t time = IsValid(pTransceiver) ? pTransceiver->GetDisplayTime() : 0;
	NGScene::SDrawRequest request;
	UpdateCamera(&request, CVec2(0, 0));
	DrawView(request, time);
	DrawInterface(time);
}

// The order sets what covers what: the fade lies over the arena and both bars, and the windows are
// drawn after it and stay clear of it. Hiding the interface drops the screen's windows but leaves
// the bars and the fade.
void CCombatArenaScreen::DrawInterface(uint32_t time)
{
	BeginView2D();
	CUIVisitor visitor(view2D, view2D->GetScreenSize());
	DrawTurnBar(&visitor, true, time);
	DrawTurnBar(&visitor, false, time);
	DrawFade(&visitor);
	if (interfaceVisible && screenWindow)
		screenWindow->Draw(&visitor);
	view2D->Flush();
	CBaseScreen::Draw(true);
}

// Answers from the rectangles of the last drawn bar, so before the first drawing it finds nothing.
// Icons of the two rows can overlap, being 40 apart at the top, and then side true wins.
NWorld::ICombatBase *CCombatArenaScreen::UnitAtBarPoint(const CVec2 &point)
{
	for (bool side : {true, false})
	{
		const nstl::vector<CTRect<int32_t>> &rects = side ? iconRectsTrue : iconRectsFalse;
		const nstl::vector<CPtr<NWorld::ICombatBase>> &shown = side ? iconUnitsTrue : iconUnitsFalse;
		for (size_t i = 0; i < rects.size(); ++i)
			if (IsInsideIconHotArea(rects[i], point))
				return i < shown.size() ? shown[i].GetPtr() : nullptr;
	}
	return nullptr;
}
} // namespace NUI
