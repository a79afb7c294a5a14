#pragma once
// The 2D quads renderer: textured, coloured rectangles (and general
// four-point quads) in screen pixels, batched per texture into the dynamic
// vertex buffer and drawn with one indexed call per batch through the
// renderer's own render context, over a shared index list of quads. The
// interface, the 2D scene, screenshots and the lightmap baker draw with it.
//
// A renderer is usually a temporary: made for one draw or one frame of a 2D
// layer, filled and destroyed, which draws what is left. It is told before
// the 2D texture page hands out a rectangle and draws its batch then, so no
// page moves under a batch.
#include <cstdint>
#include <memory>

#include "gfx/device_effects.h"
#include "gfx/linear_buffer.h"
#include "gfx/programs.h"
#include "gfx/render_context.h"
#include "gfx/texture.h"
#include "misc/vectors.h"

namespace NGfx
{
// Mode word of a renderer.
enum E2DQuadsMode : int32_t
{
	// Bits 0-1: depth set-up.
	QUADS_DEPTH_OFF = 0,     // depth mode 0
	QUADS_DEPTH_ALWAYS = 1,  // depth mode 3 (test always, write)
	QUADS_DEPTH_NORMAL = 2,  // depth mode 1 (less-equal, write)
	QUADS_DEPTH_KEEP = 3,    // the context's own
	QUADS_DEPTH_MASK = 3,
	// Bits 2-3: the program.
	QUADS_TEXTURE_COLOR = 0, // texture x vertex colour
	QUADS_TEXTURE = 4,       // texture only
	QUADS_COLOR = 8,         // vertex colour only, no texture
	QUADS_EFFECT = 12,       // the attached 2D effect
	QUADS_PROGRAM_MASK = 12,
	// Bit 4: stencil mode 5 with reference 128 and mask 128.
	QUADS_STENCIL = 16,
};

// At most this many quads go into one batch (512 vertices).
constexpr int32_t QUADS_PER_BATCH = 128;
constexpr int32_t QUAD_BATCH_VERTICES = QUADS_PER_BATCH * 4;

// The open batch: a locked range of the dynamic linear buffer and the
// number of quads written. Destroying it unlocks the range and lets it go.
struct S2DRectInfoLock
{
	CObj<CUserGeometry> geometry;
	int32_t quads = 0;

	virtual ~S2DRectInfoLock();
	// Writes the next quad's four corners (positions already in pixels,
	// texel coordinates already scaled); false when the batch is full or
	// has no vertices.
	virtual bool AddQuad(const CVec2 *corners, const uint32_t *colors, const CVec2 *texels, float z) = 0;
	bool IsFull() const { return quads >= QUADS_PER_BATCH; }
};

template <class TVertex> struct SRealRectInfoLock : public S2DRectInfoLock
{
	SRealRectInfoLock();
	bool AddQuad(const CVec2 *corners, const uint32_t *colors, const CVec2 *texels, float z) override;
};

// A locked range of count vertices of the dynamic linear buffer of format 4
// (or 5): the range goes into *geometry (the previous one released), the
// vertex pointer is returned (null without room).
SGeomVecT2C1 *LockDynamicTris4(CObj<CUserGeometry> *geometry, int32_t count, bool dynamic);
SGeomVecFull *LockDynamicTris5(CObj<CUserGeometry> *geometry, int32_t count, bool dynamic);

// The shared index list: quad q is triangles (4q, 4q+1, 4q+2), (4q, 4q+2, 4q+3).
constexpr int32_t QUAD_LIST_QUADS = 16000;
// The triangles of the first quadCount quads (at most QUAD_LIST_QUADS).
STriListRange GetQuadTriangles(int32_t quadCount);

// A 3 x 3 white texture of the 2D page (made again when missing or destroyed).
CTexture *GetWhiteTexture();

class C2DQuadsRenderer : public INew2DTexAllocCallback
{
public:
	C2DQuadsRenderer();
	C2DQuadsRenderer(const SRenderContext &context, const CVec2 &screenSize, int32_t mode);
	C2DQuadsRenderer(const C2DQuadsRenderer &) = delete;
	C2DQuadsRenderer &operator=(const C2DQuadsRenderer &) = delete;
	~C2DQuadsRenderer();

	// Draws what is batched, then starts over with a copy of the context.
	void BeginBatch(const SRenderContext &context, const CVec2 &screenSize, int32_t mode);
	// The effect drawn with in mode 12.
	void SetEffect(I2DEffect *value) { effect = value; }
	// A rectangle of the screen showing a texel rectangle of the texture (a
	// null texture: plain colour); colour is ARGB, z the caller's depth.
	void AddRect(const CTRect<float> &screen, CTexture *texture, const CTRect<float> &texels, uint32_t color, float z);
	// Four corners in the order given, each with its own colour.
	void AddQuad(const CVec2 *points, const uint32_t *colors, CTexture *texture, const CTRect<float> &texels, float z);
	void AddFreeQuad(const CVec2 *points, const uint32_t *colors, CTexture *texture, const CTRect<float> &texels, float z)
	{
		AddQuad(points, colors, texture, texels, z);
	}
	// Draws the open batch with one indexed call.
	void Flush();

	SRenderContext &GetContext() { return context; }
	int32_t GetMode() const { return mode; }
	bool HasOpenBatch() const { return batch != nullptr; }

	void OnAlloc() override { Flush(); }

private:
	void SetupContext(const CVec2 &screenSize);
	// The texture to draw from (the standalone texture of a page rectangle,
	// the white texture for none) and the texel rectangle in it; false when
	// nothing can be drawn.
	bool ResolveTexture(CTexture *texture, const CTRect<float> &texels, CTexture **drawn, CTRect<float> *resolved);
	// Opens a batch for the texture (and opacity) when needed; false when
	// none can be had.
	bool OpenBatch(CTexture *texture, bool opaque);
	// Whether a rectangle of the texture (null: white) in this colour covers
	// what lies under it, so that its batch may be drawn without blending:
	// the picture is then the same under the context's blend mode.
	bool IsOpaqueRect(CTexture *texture, uint32_t color) const;
	// Whether a rectangle of whole pixels shows the texel rectangle of the
	// drawn texture one to one on whole texels, as the sampler sees the
	// coordinates written: every pixel centre then falls on a texel centre.
	bool IsOneToOne(const CTRect<float> &pixels, CTexture *drawn, const CTRect<float> &texels) const;
	void ChooseProgram();

	int32_t mode = 0;
	SRenderContext context;
	CPtr<CTexture> batchTexture;
	std::unique_ptr<S2DRectInfoLock> batch;
	// The open batch holds only opaque rectangles.
	bool batchOpaque = false;
	// Every rectangle of the open batch shows its texels one to one: point
	// sampling then gives what bilinear filtering gives, for a quarter of the
	// texel reads.
	bool batchOneToOne = false;
	// The screen given spans the context's target pixel for pixel.
	bool screenIsTarget = false;
	// The blend mode of the context given; opaque batches are drawn without.
	int32_t requestedBlend = BLEND_NONE;
	// Texture coordinates per texel: 1 with fixed function, 1/8 with shaders
	// (the vertex program scales the integer coordinates).
	float texelScaleBase = 1.0f;
	float uScale = 1.0f;
	float vScale = 1.0f;
	CObj<I2DEffect> effect;
};

// One textured rectangle through a temporary renderer (mode 12 with an
// effect; without, mode 4 for opaque white and 0 for any other colour), at
// depth 1.
void DrawTexturedRect(const SRenderContext &context, const CVec2 &screenSize, const CTRect<float> &screen, CTexture *texture, const CTRect<float> &texels,
	const CVec4 &color, I2DEffect *effect);
// The whole texture at its own size from the top-left corner, opaque white.
void DrawWholeTexture(CTexture *texture, C2DQuadsRenderer *renderer);
// Sets the context's blend mode to alpha blending (it keeps it) and draws
// the whole texture through it.
void DrawTextureToContext(SRenderContext &context, CTexture *texture, const CVec2 &screenSize);
} // namespace NGfx
