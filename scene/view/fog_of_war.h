#pragma once
// The fog of war of a game view: a grid of map corners (255 explored, 0
// unexplored, values between on the border) laid over everything opaque the
// frame drew. Corner (i, j) stands at the world point (2i, 2j); the grid is
// filtered between corners, so the border shades softly. The view keeps the
// previous grid beside the current one and cross-fades between them by the
// blend factor its owner sets (0 the previous grid, 1 the current one).
//
// A pixel keeps 1 - (1 - explored) x strength of its light, the strength
// being the value handed with the grid, once however many layers of the
// ground blend there. The ground's lit passes darken by the grid themselves
// (GetLayer); the fog pass then darkens what else is opaque with the fog
// program (depth tested, alpha blended, each pixel at most once through a
// stencil bit). A device without the program draws no fog and says so once.
#include <cstdint>

#include "gfx/render_context.h"
#include "gfx/texture.h"
#include "misc/matrix.h"
#include "misc/nstl/array2d.h"
#include "scene/render_lists.h"
#include "scene/view/effect_states.h"

namespace NGScene
{
// The custom effect kind of the fog batches.
constexpr uint8_t EFFECT_FOG_OF_WAR = 100;

class CFogOfWar : public ICustomEffect
{
public:
	// A grid that differs from the current one (size or contents) becomes the
	// current one and the old current the previous; the value is kept in
	// either case. Answers whether the grid changed.
	bool SetMask(const CArray2D<uint8_t> &mask, float value);
	void SetBlend(float blend);
	float GetBlend() const { return blend; }
	float GetValue() const { return value; }
	const CArray2D<uint8_t> &GetCurrent() const { return current; }
	const CArray2D<uint8_t> &GetPrevious() const { return previous; }
	// Changes with every new grid.
	int32_t GetStamp() const { return stamp; }
	bool HasMask() const { return current.GetSizeX() > 0 && current.GetSizeY() > 0; }
	// The texture coordinates of a grid for a world point: (x, y) scaled by
	// the first two, then offset by the last two.
	static CVec4 GetMapping(const CArray2D<uint8_t> &mask);

	// What the ground's lit passes darken by: the grid texture, its mapping,
	// the blend and the value. Null without a grid or without the program.
	const SFogOfWarLayer *GetLayer();
	// Adds the fog batches over the opaque buckets of the lists that their
	// materials did not darken already and draws them with the camera.
	// Nothing without a grid or without the program. The stencil bit keeps a
	// pixel from being darkened twice where elements overlap; it needs the
	// stencil cleared before the pass (otherwise every element is darkened).
	void Draw(NGfx::SRenderContext &context, const SFBTransform &camera, SRenderLists &lists, bool stencilCleared = false);

	bool SetupEffect(NGfx::SRenderContext &context, const SLightSetup &light, int32_t kind, const void *p2, const void *p3) override;
	// Whether the fog leaves every pixel drawn inside the world box as it
	// is: every corner its pixels read is explored in both grids (or there
	// is no grid, or the fog has no strength).
	bool IsClearOver(const SBound &bound) const;

private:
	// Makes the device textures of the grids once after each change.
	void UpdateTextures();

	CArray2D<uint8_t> current;
	CArray2D<uint8_t> previous;
	float value = 0;
	float blend = 1;
	int32_t stamp = 0;
	int32_t textureStamp = -1;
	// The previous grid (red) and the current one (green) on the current one's corners.
	CObj<NGfx::CTexture> texture;
	SFogOfWarLayer layer;
	bool stencil = false;
};

// Whether the device has the fog program; the first miss says so on the console.
bool CanDrawFogOfWar();
} // namespace NGScene
