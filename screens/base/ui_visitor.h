#pragma once
// The drawing visitor of the screens: every window of a screen's tree draws
// itself through it into the screen's 2D view, and it keeps the stack of clip
// rectangles the windows push while the tree is walked. One lives for one
// draw call and is never saved.
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "scene2d/scene_2d.h"
#include "ui/window_interfaces.h"

namespace NUI
{
class CUIVisitor : public IUIVisitor
{
public:
	// Gives the size (whole pixels) to the virtual screen and starts with the
	// view's whole screen as the clip rectangle, clipping off.
	CUIVisitor(NGScene::C2DGameView *view, const CVec2 &screenSize);

	void DrawText(IML *text, const CVec2 &position, const CTRect<float> &rect) override;
	// The mode is not read: the 2D view draws every rectangle list one way.
	void DrawElement(NDb::CResource *texture, int32_t mode, const SRectList &rects) override;
	void DrawTexture(CPtrFuncBase<NGfx::CTexture> *texture, int32_t mode, const SRectList &rects) override;
	// Untextured rectangles at an offset inside a clip rectangle.
	void DrawShape(const SRectList &rects, const CVec2 &offset, const CTRect<float> &clip, float opacity);
	// The rectangles at the depth into the 2D view's depth mask, inside the
	// clip cut by the visitor's own: the window 3D objects drawn after the
	// windows show only there (the windows' own quads lie nearest).
	void DrawDepthMask(const SRectList &rects, const CVec2 &offset, const CTRect<float> &clip, float depth) override;
	// The new clip is the old one cut by the rectangle; an empty cut stays
	// inside out (left above right) and draws nothing.
	void PushClipRect(const CTRect<float> &rect) override;
	void PopClipRect() override;

	const CTRect<float> &GetClip() const { return clip; }
	bool IsClipActive() const { return clipActive; }
	const CVec2 &GetScreenSize() const { return screenSize; }
	NGScene::C2DGameView *GetTarget() const { return target.GetPtr(); }

private:
	NGScene::SClipRect CurrentClip() const;
	// The visitor's clip cut by the rectangle.
	NGScene::SClipRect ClipCutBy(const CTRect<float> &rect) const;

	CObj<NGScene::C2DGameView> target;
	CTRect<float> clip;
	nstl::vector<CTRect<float>> savedClips;
	bool clipActive = false;
	CVec2 screenSize;
};
} // namespace NUI
