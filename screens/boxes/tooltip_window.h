#pragma once
// The screen's tooltip: a framed pop-up near the cursor, drawn like a
// message box, with up to three text blocks (title, body, a third block)
// one under the other. The screen asks it to show a text at a point (virtual
// units) or to hide. A box that would cross the right or bottom edge of the
// virtual screen keeps its place but draws its content shifted back inside,
// 25 units from the edge.
#include <cstdint>

#include "misc/nstl/string.h"
#include "scene/records/surface_records.h"
#include "ui/ui_records.h"
#include "ui/window.h"
#include "widgets/static_text.h"

namespace NWorld
{
class IAdvMapHero;
class IPlayer;
}

namespace NUI
{
class CWindowTooltip : public CWindow
{
	OBJECT_BASIC_METHODS(CWindowTooltip);

public:
	static constexpr uint32_t CLASS_ID = 0x2D138AC0;
	// The record the screens build their tooltip from, and its priority
	// above every other child of the screen window.
	static constexpr int32_t SCREEN_RECORD = 130;
	static constexpr int32_t SCREEN_PRIORITY = 0x1000000;
	static constexpr int32_t TEXT_RECORD = 20;

	CWindowTooltip() = default;
	explicit CWindowTooltip(int32_t record);

	void ShowText(const nstl::wstring &text, const CVec2 &point);
	void ShowTexts(const nstl::wstring &title, const nstl::wstring &body, const nstl::wstring &third, const CVec2 &point);
	// The screen's hide request: a later request at the same point while the
	// box is still up takes it down instead of showing it again.
	void RequestHide();
	// Whether the cursor has rested at the point for longer than
	// "tooltip_delay"; a new point starts the wait again.
	bool IsHoverDue(const CVec2 &point, uint32_t now);

	const CVec2 &GetShift() const { return shift; }
	NWidgets::CWindowStaticText *GetBodyWindow() const { return pBody.GetPtr(); }
	NWidgets::CWindowStaticText *GetTitleWindow() const { return pTitle.GetPtr(); }
	NWidgets::CWindowStaticText *GetThirdWindow() const { return pThird.GetPtr(); }

	// ---- The window -------------------------------------------------------------
	void InitByDesc(const NDb::SUIDesc *record) override;
	void Draw(IUIVisitor *visitor) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	bool BeginShow(const CVec2 &point);
	void PlaceBlock(const nstl::wstring &text, NWidgets::CWindowStaticText *window, bool first);
	void Frame();
	void PlaceAt();
	void MoveTexts(const CVec2 &delta);

	NDb::CRecordRef<NDb::SWindowSimple> pRecord;
	CObj<NDb::SWindowSimple> pInstance;
	CObj<NWidgets::CWindowStaticText> pBody;
	CObj<NWidgets::CWindowStaticText> pTitle;
	CObj<NWidgets::CWindowStaticText> pThird;
	NDb::CRecordRef<NDb::STexture> pFrameFirst;
	NDb::CRecordRef<NDb::STexture> pFrameSecond;
	uint32_t nHoverTime = 0;
	CVec2 hoverPoint;
	CVec2 shownPoint = CVec2(-1, -1);
	uint8_t bHide = 0;
	CObj<IWindow> pSpareWindow;
	CVec2 pixelScale = CVec2(1, 1);
	CVec2 shift;
	// The content rectangle while the blocks are laid out (not saved).
	CTRect<float> rcContent;
};

// Shows the tooltip of the deepest visible window under the point, starting
// at the window; false when none of them has a tooltip text.
bool ShowWindowTooltip(CWindowTooltip *tooltip, IWindow *window, const CVec2 &point);
// Shows the tooltip of an adventure-map object: a hero's army, a town's
// name, an interactive object's texts or a map object's label. False for a
// null or destroyed object and for one of none of these kinds.
bool ShowObjectTooltip(
	CWindowTooltip *tooltip, CObjectBase *object, const CVec2 &point, NWorld::IAdvMapHero *selected, NWorld::IPlayer *player);
} // namespace NUI
