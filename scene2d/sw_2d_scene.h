#pragma once
// The software 2D compositor: pictures drawn in system memory, without the
// graphics device, and written into a texture. A scene holds elements in
// drawing order (rectangle lists of software textures, turned spots and post
// filters); each draws itself in three passes that differ by the target's
// pixels: colour (32-bit ARGB), coverage (an int32 per pixel) and offsets
// (two floats per pixel, turned into a normal map).
//
// Spans step in 16.16 fixed point over power-of-two levels that wrap, and
// choose a smaller level when a texture is drawn small.
#include <cstdint>

#include "misc/nstl/array2d.h"
#include "misc/nstl/list.h"
#include "misc/object_base.h"
#include "misc/vectors.h"
#include "scene2d/rect_list.h"
#include "scene2d/sw_texture.h"

namespace NGfx
{
class CTexture;
}

namespace NGScene
{
// The target of one pass.
template <class TPixel> struct SSWTarget
{
	CArray2D<TPixel> pixels;
	// Always (0, 0, width, height).
	int32_t left = 0;
	int32_t top = 0;
	int32_t right = 0;
	int32_t bottom = 0;
	// Applied to element coordinates: 1, or a power of one half.
	float scale = 1.0f;
	// u and v per target pixel in x and in y, and at pixel (0, 0).
	float dudx = 0, dudy = 0, u0 = 0;
	float dvdx = 0, dvdy = 0, v0 = 0;
	CSWTextureData *source = nullptr;
	bool blend = false;
	uint32_t color = 0xFFFFFFFFu;

	void SetSize(int32_t width, int32_t height)
	{
		pixels.SetSizes(width, height);
		left = top = 0;
		right = width;
		bottom = height;
	}
};
using SSWColorTarget = SSWTarget<uint32_t>;
using SSWMaskTarget = SSWTarget<int32_t>;
using SSWOffsetTarget = SSWTarget<TSWOffset>;

class ISWRects : public CObjectBase
{
public:
	virtual void DrawMask(SSWMaskTarget *target) = 0;
	virtual void DrawOffsets(SSWOffsetTarget *target) = 0;
	virtual void DrawColour(SSWColorTarget *target) = 0;
};

// What every element starts with: its texture node and the node's version
// at its last draw.
class CSWElementBase : public ISWRects
{
public:
	CSWTextureNode *GetNode() const { return pNode.GetPtr(); }

protected:
	// The node's data after the value-node refresh (recalculated once more
	// when missing); null when it has no pixels to sample.
	CSWTextureData *RefreshSource();

	CObj<CSWTextureNode> pNode;
	int32_t nVersion = 0;
};

class CSWRects : public CSWElementBase
{
	OBJECT_BASIC_METHODS(CSWRects);

public:
	CSWRects() = default;
	CSWRects(CSWTextureNode *node, const SRectList &list);

	void DrawMask(SSWMaskTarget *target) override;
	void DrawOffsets(SSWOffsetTarget *target) override;
	void DrawColour(SSWColorTarget *target) override;
	// Chunk 2 the node, 3 the list.
	int Serialize(IBinSaver &saver) override;

private:
	SRectList rects;
};

class CSWSpot : public CSWElementBase
{
	OBJECT_BASIC_METHODS(CSWSpot);

public:
	CSWSpot() = default;
	CSWSpot(CSWTextureNode *node, const CVec2 &position, const CVec2 &size, float angle);

	void DrawMask(SSWMaskTarget *target) override;
	void DrawOffsets(SSWOffsetTarget *target) override;
	void DrawColour(SSWColorTarget *target) override;
	// Chunk 2 the node, 3 the angle, 4 the position, 5 the size.
	int Serialize(IBinSaver &saver) override;

private:
	float fAngle = 0;
	CVec2 vPosition;
	CVec2 vSize;
};

// Gives every transparent pixel of the target the texel of the nearest
// stamp of the filter texture centred on a visible pixel (an outline).
class C2DPostFilter : public CSWElementBase
{
	OBJECT_NOCOPY_METHODS(C2DPostFilter);

public:
	C2DPostFilter() = default;
	C2DPostFilter(CSWTextureNode *node, int32_t offsetX, int32_t offsetY);

	void DrawMask(SSWMaskTarget *) override {}
	void DrawOffsets(SSWOffsetTarget *) override {}
	void DrawColour(SSWColorTarget *target) override;
	// Chunk 2 the node, 3 offset x, 4 offset y.
	int Serialize(IBinSaver &saver) override;

private:
	int32_t nOffsetX = 0;
	int32_t nOffsetY = 0;
};

class ISW2DScene : public CObjectBase
{
public:
	// Null (and nothing added) without a node.
	virtual ISWRects *AddRects(CSWTextureNode *node, const SRectList &rects) = 0;
	virtual ISWRects *AddSpot(CSWTextureNode *node, const CVec2 &position, const CVec2 &size, float angle) = 0;
	virtual ISWRects *AddPostFilter(CSWTextureNode *node, int32_t offsetX, int32_t offsetY) = 0;
	// Colour pass into the texture's levels; the clear flag is implied.
	virtual void Render(NGfx::CTexture *texture, int32_t width, int32_t height, bool clear) = 0;
	// Coverage pass into the array, in place.
	virtual void RenderMask(CArray2D<int32_t> *mask) = 0;
	// Offset pass into the texture as a normal map.
	virtual void RenderOffsets(NGfx::CTexture *texture, int32_t width, int32_t height, float unused) = 0;
};

class CSW2DScene : public ISW2DScene
{
	OBJECT_BASIC_METHODS(CSW2DScene);

public:
	ISWRects *AddRects(CSWTextureNode *node, const SRectList &rects) override;
	ISWRects *AddSpot(CSWTextureNode *node, const CVec2 &position, const CVec2 &size, float angle) override;
	ISWRects *AddPostFilter(CSWTextureNode *node, int32_t offsetX, int32_t offsetY) override;
	void Render(NGfx::CTexture *texture, int32_t width, int32_t height, bool clear) override;
	void RenderMask(CArray2D<int32_t> *mask) override;
	void RenderOffsets(NGfx::CTexture *texture, int32_t width, int32_t height, float unused) override;

	// The colour pass into pixels of the requested size at the scale, from
	// transparent black (what Render writes into the texture).
	void ComposeColour(int32_t width, int32_t height, float scale, CArray2D<uint32_t> *pixels);

	// Chunk 2 the element list.
	int Serialize(IBinSaver &saver) override;

private:
	// Drops elements whose contents were destroyed; the rest in order.
	void Prune();

	nstl::list<CPtr<ISWRects>> elements;
};

// A new empty scene (no reference taken).
ISW2DScene *CreateSW2DScene();

// Halves an ARGB picture: each byte the sum of the four under it, shifted right by 2.
void HalvePicture(const CArray2D<uint32_t> &source, CArray2D<uint32_t> *target);
} // namespace NGScene
