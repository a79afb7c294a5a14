#pragma once
// Laid-out mark-up text drawn through a 2D layout view: the 2D game view
// draws the quads at once, the icon outliner's recorder records them.
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "scene2d/layout_view.h"
#include "scene2d/rect_list.h"
#include "ui/ml_objects.h"

namespace NUIText
{
class CMLLayoutView : public NUI::IMLView
{
public:
	explicit CMLLayoutView(NGScene::ILayoutFakeView *view) : pView(view) {}

	// The texture object is a font entry of the locale table (a font without
	// its texture draws nothing) or a texture node; anything else draws nothing.
	void DrawRects(CObjectBase *textureNode, const nstl::vector<NUI::SMLQuad> &quads, const CVec2 &position,
		const CTRect<float> &clip) override;
	void DrawRecordRects(NDb::CResource *texture, const nstl::vector<NUI::SMLQuad> &quads, const CVec2 &position,
		const CTRect<float> &clip) override;

private:
	NGScene::ILayoutFakeView *pView;
};

SRectList MakeRectList(const nstl::vector<NUI::SMLQuad> &quads);
inline NGScene::SClipRect MakeClipRect(const CTRect<float> &clip)
{
	return NGScene::SClipRect{clip.left, clip.top, clip.right, clip.bottom};
}
} // namespace NUIText
