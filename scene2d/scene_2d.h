#pragma once
// The 2D scene and the 2D game view: every screen draws its windows, texts
// and pictures over the 3D view as textured quads through one view. The
// scene gathers the quads into two quad batchers of the graphics device: the
// first for quads of depth 0 (drawn with the depth test off, writing depth),
// the second for the rest (depth-tested against what the first wrote).
// Quads reach the device in the order of the calls, also across the two.
//
// A frame: one Begin (BeginScreen or BeginTarget), the draw calls in
// painter's order, then Flush.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/quads_renderer.h"
#include "misc/object_base.h"
#include "misc/vectors.h"
#include "scene/resource_loaders.h"
#include "scene2d/layout_view.h"
#include "scene2d/rect_list.h"
#include "scene2d/text_locale_info.h"

namespace NGScene
{
class I2DScene : public CObjectBase
{
public:
	// A free quad through the first batcher at depth 0; corners in drawing order.
	virtual void DrawQuad(CTextureNode *texture, const CVec2 *corners, const uint32_t *colors, const SClipRect &texels) = 0;
	virtual void DrawRects(CTextureNode *texture, const SRectList &rects, const CVec2 &offset, const SClipRect &clip) = 0;
	// Untextured, colour 0: writes only depth under the blending of the frame.
	virtual void DrawDepthMask(const SRectList &rects, const CVec2 &offset, const SClipRect &clip) = 0;
	// blend 0: source alpha over; 1: premultiplied; other: none.
	virtual void Begin(NGfx::CTexture *target, const CVec2 &screenSize, int blend) = 0;
	virtual void Flush() = 0;
};

class C2DScene : public I2DScene
{
	OBJECT_NOCOPY_METHODS(C2DScene);

public:
	void DrawQuad(CTextureNode *texture, const CVec2 *corners, const uint32_t *colors, const SClipRect &texels) override;
	void DrawRects(CTextureNode *texture, const SRectList &rects, const CVec2 &offset, const SClipRect &clip) override;
	void DrawDepthMask(const SRectList &rects, const CVec2 &offset, const SClipRect &clip) override;
	void Begin(NGfx::CTexture *target, const CVec2 &screenSize, int blend) override;
	// Draws what both batchers hold.
	void Flush() override;

	// The batcher a call of that depth goes to (tests look at the order).
	NGfx::C2DQuadsRenderer *GetBatcher(bool second) { return second ? &second2D : &first2D; }

private:
	// Makes the batcher current, drawing what the other one holds first.
	NGfx::C2DQuadsRenderer *Choose(NGfx::C2DQuadsRenderer *needed);

	NGfx::C2DQuadsRenderer first2D;
	NGfx::C2DQuadsRenderer second2D;
	NGfx::C2DQuadsRenderer *current = nullptr;
};

// One rectangle of a list after the offset and the clip: screen corners and
// the texel rectangle cut in the same proportion. False when nothing is left.
bool ClipRect(const SRectList::SRect &rect, const CVec2 &offset, const SClipRect &clip, CTRect<float> *screen, CTRect<float> *texels);

class I2DGameView : public CObjectBase
{
public:
	virtual void DrawDepthMask(const SRectList &rects, const CVec2 &offset, const SClipRect &clip) = 0;
	virtual CTextureNode *GetTexture(const STextureKey &key) = 0;
	virtual CVec2 GetScreenSize() = 0;
	virtual CTextLocaleInfo *GetTextLocaleInfo() = 0;
	virtual void BeginScreen(int blend) = 0;
	virtual void BeginTarget(NGfx::CTexture *target) = 0;
	virtual void Flush() = 0;
	virtual void SetScreenSize(const CVec2 &size) = 0;
};

class C2DGameView : public I2DGameView, public ILayoutFakeView
{
	OBJECT_BASIC_METHODS(C2DGameView);

public:
	// Makes the scene and the locale table (which loads every font).
	C2DGameView();

	void DrawDepthMask(const SRectList &rects, const CVec2 &offset, const SClipRect &clip) override;
	CTextureNode *GetTexture(const STextureKey &key) override;
	CVec2 GetScreenSize() override;
	CTextLocaleInfo *GetTextLocaleInfo() override { return pLocale.GetPtr(); }
	void BeginScreen(int blend) override;
	void BeginTarget(NGfx::CTexture *target) override;
	void Flush() override;
	void SetScreenSize(const CVec2 &size) override { storedScreenSize = size; }

	void DrawRects(CTextureNode *texture, const SRectList &rects, const CVec2 &offset, const SClipRect &clip) override;
	void DrawRecordQuad(NDb::CResource *texture, const CVec2 *corners, const uint32_t *colors, const SClipRect &texels) override;
	void DrawRecordRects(NDb::CResource *texture, const SRectList &rects, const CVec2 &offset, const SClipRect &clip) override;

	I2DScene *GetScene() const { return pScene.GetPtr(); }

	// Chunk 2 the scene, 3 the locale table, 4 the stored screen size.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<I2DScene> pScene;
	CObj<CTextLocaleInfo> pLocale;
	CVec2 storedScreenSize;
};

// A new view (no reference taken).
I2DGameView *Create2DGameView();
} // namespace NGScene
