#pragma once
// A short notice over the middle of the screen (a save written, a game
// loaded): the floating text of the map's gains, rising and fading over a
// screen point instead of a world point. It holds nothing up and, gone in
// moments, is not part of the screen's saved state: a save never carries
// the notice of the save before it.
#include "misc/nstl/string.h"
#include "scene2d/icon_outliner.h"
#include "screens/base/floating_text_look.h"

namespace NUI
{
class CUIVisitor;

// The top of the notice, in fractions of the screen height.
inline constexpr float NOTICE_TOP = 0.3f;

class CNoticeText
{
public:
	// Replaces the notice shown with the text, starting now.
	void Show(const nstl::wstring &text, uint32_t now);
	// Replaces the notice shown with a text that stays where it starts,
	// opaque, until it is replaced or dropped: the notice of a wait. The
	// same text again changes nothing.
	void Hold(const nstl::wstring &text);
	void Drop();
	bool IsHeld() const { return bHeld && icon.GetPtr() != nullptr; }
	bool IsShown(uint32_t now) const;
	const nstl::wstring &GetText() const { return text; }
	// Draws the notice centred across the screen; drops it once its life is over.
	void Draw(uint32_t now, CUIVisitor *visitor);

private:
	CObj<NGScene::CIconOutliner> icon;
	uint32_t startTime = 0;
	nstl::wstring text;
	bool bHeld = false;
};
} // namespace NUI
