#pragma once
// Render contexts: every draw goes through one. A context says where to draw
// (the back buffer, a level of a texture, a face of a cube texture), with
// which transform, blending, stencil, depth and cull modes and colour-write
// mask, and with which program. One context at a time is current on the
// device; making a context current sends only what differs from what the
// device already has, and while it is current its setters act at once.
#include <cstddef>
#include <cstdint>

#include "gfx/geometry.h"
#include "gfx/programs.h"
#include "misc/matrix.h"
#include "misc/object_base.h"
#include "misc/vectors.h"

namespace NGfx
{
class CTexture;
class CCubeTexture;

// Blend modes: 0 off, 1 add, 2 multiply, 3 multiply twice, 4 alpha blend,
// 5 and 9 additive alpha, 6 keep the target, 7 source alpha only, 8
// premultiplied alpha.
enum EBlendMode : int32_t
{
	BLEND_NONE = 0,
	BLEND_ADD = 1,
	BLEND_MUL = 2,
	BLEND_MUL2X = 3,
	BLEND_ALPHA = 4,
	BLEND_ADD_ALPHA = 5,
	BLEND_KEEP = 6,
	BLEND_SRC_ALPHA = 7,
	BLEND_PREMULTIPLIED = 8,
	BLEND_ADD_ALPHA2 = 9,
};

// Depth modes: 0 off; 1 test less-equal and write; 2 test equal; 3 always
// and write; 4 less-equal without write; 5 greater; 6 greater-equal.
enum EDepthMode : int32_t
{
	DEPTH_OFF = 0,
	DEPTH_NORMAL = 1,
	DEPTH_EQUAL = 2,
	DEPTH_ALWAYS_WRITE = 3,
	DEPTH_TEST = 4,
	DEPTH_GREATER = 5,
	DEPTH_GREATER_EQUAL = 6,
};

// Cull modes: 0 none, 1 clockwise, 2 counter-clockwise.
enum ECullMode : int32_t
{
	CULLING_NONE = 0,
	CULLING_CW = 1,
	CULLING_CCW = 2,
};

// Target kinds.
enum ETargetKind : int32_t
{
	TARGET_BACK_BUFFER = 0,
	TARGET_TEXTURE = 1,
	TARGET_REGISTER = 2,
	TARGET_CUBE_FACE = 3,
};

struct SRenderContext
{
	// The first matrix is sent to the device; the second (its companion, the
	// inverse for screen projections) gives the shaders' view direction.
	SFBTransform transform;
	int32_t blendMode = BLEND_NONE;
	int32_t stencilMode = 0;
	int32_t stencilRef = 0;
	int32_t stencilMask = -1;
	int32_t colorWriteMask = 15;
	int32_t depthMode = DEPTH_NORMAL;
	int32_t cullMode = CULLING_CW;
	int32_t targetKind = TARGET_BACK_BUFFER;
	CObj<CTexture> targetTexture;
	CObj<CCubeTexture> targetCube;
	int32_t targetLevel = 0;
	// Cube face (kind 3) or register slot (kind 2).
	int32_t targetFaceOrSlot = 0;
	const SProgram *program = GetProgram(DEFAULT_PROGRAM);
	int32_t vertexProgram = 1;
	// Identity of the vertex data the last draw through this context bound (0 none).
	int32_t boundVertexData = 0;
	// Set: draws keep to these target pixels (row 0 the top one). Clears
	// always cover the whole target, and a new target drops the rectangle.
	bool hasScissor = false;
	CTRect<int32_t> scissor;

	SRenderContext() = default;
	// A copy is not current.
	SRenderContext(const SRenderContext &other);
	SRenderContext &operator=(const SRenderContext &other);
	~SRenderContext();

	void SetTransform(const SFBTransform &value);
	void SetBlendMode(int32_t mode);
	void SetStencil(int32_t mode, int32_t reference, int32_t mask);
	void SetDepthMode(int32_t mode);
	void SetCullMode(int32_t mode);
	void SetColorWriteMask(int32_t mask);
	void SetProgram(const SProgram *value);
	void SetProgram(int32_t number) { SetProgram(GetProgram(number)); }
	void SetProgramParam(int32_t vertexProgramNumber);
	void CopyProgramParam(const SRenderContext &other) { SetProgramParam(other.vertexProgram); }

	void SetTargetTexture(CTexture *texture, int32_t level);
	void SetTargetCube(CCubeTexture *cube, int32_t face, int32_t level);
	// Accepted only for a slot of a register target (none are made here).
	void SetTargetSlot(int32_t slot);
	void SetTargetBackBuffer();
	// Pixels outside the rectangle are dropped before they are shaded.
	void SetScissor(const CTRect<int32_t> &rect);
	void ClearScissor();

	// Makes the context current.
	void Apply();
	bool IsCurrent() const;

	// Draws through the dynamic triangle batch; a null geometry draws nothing.
	void DrawTriLists(CGeometry *geometry, CTriList *list);
	void DrawTriListsMasked(CGeometry *geometry, const STriListRange *lists, int32_t count, uint32_t mask);
	void DrawTriListNow(CGeometry *geometry, CTriList *list, int32_t firstVertex, int32_t vertexCount);
	void DrawLines(CGeometry *geometry, const uint16_t *pairs, int32_t lineCount);
	// Draws what is gathered and forgets the bound vertex data.
	void FlushGeometry();

private:
	// Makes the context current and binds the geometry, its program and formats.
	bool PrepareDraw(CGeometry *geometry);
	void BindTarget();
};

// Clears with depth 1 and stencil 0 after applying the context; the stencil
// is left alone in 16-bit modes.
void ClearTarget(SRenderContext &context, uint32_t color);
void ClearDepth(SRenderContext &context);
void ClearColor(SRenderContext &context, uint32_t color);
// Sets the depth (0 near, 1 far) of the given pixel rectangles alone and
// leaves colour and stencil as they are: a clear shades no pixel, where a
// quad written with depth always would shade every one of them.
void ClearDepthOf(SRenderContext &context, const CTRect<float> *rectangles, size_t count, float depth);

// The context current on the device (null after every reset).
const SRenderContext *GetCurrentContext();
// Before every reset and at shutdown: no context is current, the bound
// target pair is released and the device's target goes back to the back buffer.
void ReleaseContextTargets();
// The applied values sent again after a reset (the shadows were cleared).
void ReapplyRenderStates();
// At shutdown: the applied values back to those of a program that has drawn
// nothing (the next device gets them sent as its first state).
void ResetRenderContextState();
} // namespace NGfx
