/*
 * Keeps the device's render state in step with one current context while sending only what
 * differs. All contexts share one record of what the device was last given. Apply makes a context
 * current and sends its differences; from then on its setters send changes at once, while setters
 * of other contexts only store them. Draws pass through PrepareDraw, which applies the context and
 * binds program and vertex data when they changed. Triangles gathered for a later call belong to
 * the state they were gathered under, so FlushDynamicTris must come before a state change reaches
 * the device.
 */
#include "gfx/render_context.h"

#include <cstring>
#include <vector>

#include "gfx/device_module.h"
#include "gfx/device_state.h"
#include "gfx/dynamic_tris.h"
#include "gfx/linear_buffer.h"
#include "gfx/texture.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
// What the device has of the context values, and its target pair.
struct SAppliedState
{
	// Together with hasTransform this is the last transform sent, kept by value so that a context
	// may change or die without spoiling the comparison.
	SFBTransform transform;
	// The first context made current always sends its transform.
	bool hasTransform = false;
	// Apply skips a value equal to the one recorded here, so these defaults must be what the
	// device really holds. ReapplyRenderStates sends the whole set without comparing.
	int32_t blendMode = BLEND_NONE;
	int32_t stencilMode = 0;
	int32_t stencilRef = 0;
	int32_t stencilMask = -1;
	int32_t depthMode = DEPTH_NORMAL;
	int32_t cullMode = CULLING_CW;
	int32_t colorWriteMask = 15;
	bool wireframe = false;
	bool scissorOn = false;
	// False once the device forgot the rectangle (a new target brings its own).
	bool scissorSent = false;
	CTRect<int32_t> scissor;
	// Not owned. The context clears it on destruction and when it is assigned to, so it never
	// points at a dead context.
	const SRenderContext *current = nullptr;
	// The bound pair, compared by pointer in BindPair. Null after ReleaseContextTargets, which
	// makes the next real pair differ and be bound.
	TGfxPtr<IGfxSurface> target;
	TGfxPtr<IGfxSurface> depth;
};

// Made on first use, and the one record for all contexts, as there is one device behind them.
SAppliedState &GetApplied()
{
	static SAppliedState applied;
	return applied;
}

// Depth surfaces above this size are never taken for a smaller target.
constexpr int32_t MAX_DEPTH_SURFACE_SIZE = 1000000;
constexpr uint32_t ALL_BITS = 0xFFFFFFFFu;
// A stencil-table entry that is not sent.
constexpr uint32_t NOT_SENT = 0xFFFFFFFEu;

// Fixed function takes the whole transform as the projection matrix, transposed for Direct3D's row
// vectors: m[0][3] lands in m[3][0]. Shaders get the rows as they are in constants 10 to 13, and
// the view direction in constant 9.
void SendTransform(const SFBTransform &transform)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	if (IsFixedFunctionOnly())
	{
		SGfxMatrix projection;
		for (int row = 0; row < 4; ++row)
			for (int column = 0; column < 4; ++column)
				projection.m[row][column] = transform.forward.m[column][row];
		device->SetTransform(TS_PROJECTION, &projection);
		return;
	}
	device->SetVertexShaderConstantF(10, &transform.forward.m[0][0], 4);
	// The view direction: the companion matrix times (0, 0, 1, 0), facing forward.
	float direction[4] = {transform.backward.m[0][2], transform.backward.m[1][2], transform.backward.m[2][2], transform.backward.m[3][2]};
	// Negating all four components keeps the same homogeneous vector, so (0, 0, -2, -1) becomes
	// (0, 0, 2, 1). The test is written as a negation so that zero and NaN take this branch too.
	if (!(direction[3] > 0))
	{
		for (float &component : direction)
			component = -component;
	}
	device->SetVertexShaderConstantF(9, direction, 1);
}

// Rows are indexed by mode number, so their order is fixed; the first is a filler, since
// BLEND_NONE returns earlier. Mode 4 with source alpha 0.25 gives a quarter of the source plus
// three quarters of the target. Mode 3 adds source times target twice, so a source of 0.5 leaves
// the target as it was. A mode outside the table sends nothing.
void SendBlendMode(int32_t mode)
{
	struct SBlend
	{
		uint32_t source;
		uint32_t dest;
	};
	static const SBlend BLENDS[] = {
		{0, 0},
		{BLEND_ONE, BLEND_ONE},
		{BLEND_ZERO, BLEND_SRCCOLOR},
		{BLEND_DESTCOLOR, BLEND_SRCCOLOR},
		{BLEND_SRCALPHA, BLEND_INVSRCALPHA},
		{BLEND_SRCALPHA, BLEND_ONE},
		{BLEND_ZERO, BLEND_ONE},
		{BLEND_SRCALPHA, BLEND_ZERO},
		{BLEND_ONE, BLEND_INVSRCALPHA},
		{BLEND_SRCALPHA, BLEND_ONE},
	};
	if (mode == BLEND_NONE)
	{
		SetRenderState(RS_ALPHABLENDENABLE, 0);
		return;
	}
	if (mode < 0 || mode > BLEND_ADD_ALPHA2)
		return;
	SetRenderState(RS_ALPHABLENDENABLE, 1);
	SetRenderState(RS_SRCBLEND, BLENDS[mode].source);
	SetRenderState(RS_DESTBLEND, BLENDS[mode].dest);
}

// The test compares reference and stored value, both under the read mask. Mode 5 with reference
// 128 and mask 128, as the quads renderer uses it, passes where bit 7 is set: a stored 0x85 passes
// and 0x05 fails. Mode 11 passes where the reference is less than the stored value, so reference 2
// passes over 3 but not over 2.
void SendStencil(int32_t mode, int32_t reference, int32_t mask)
{
	struct SStencil
	{
		uint32_t func;
		uint32_t pass;
		uint32_t fail;
		bool readMask;
		// NOT_SENT, the context's mask (0) or ALL_BITS.
		uint32_t writeMask;
	};
	static const SStencil STENCILS[] = {
		{0, 0, 0, false, NOT_SENT},
		{CMP_ALWAYS, STENCILOP_INCR, STENCILOP_KEEP, true, 0},
		{CMP_ALWAYS, STENCILOP_DECR, STENCILOP_KEEP, true, 0},
		{CMP_EQUAL, STENCILOP_INCR, STENCILOP_KEEP, true, 0},
		{CMP_EQUAL, STENCILOP_DECR, STENCILOP_KEEP, true, 0},
		{CMP_EQUAL, STENCILOP_KEEP, STENCILOP_KEEP, true, NOT_SENT},
		{CMP_NOTEQUAL, STENCILOP_REPLACE, STENCILOP_KEEP, true, 0},
		{CMP_EQUAL, STENCILOP_REPLACE, STENCILOP_REPLACE, true, 0},
		{CMP_NOTEQUAL, STENCILOP_REPLACE, STENCILOP_REPLACE, true, ALL_BITS},
		{CMP_ALWAYS, STENCILOP_REPLACE, STENCILOP_KEEP, false, 0},
		{CMP_EQUAL, STENCILOP_REPLACE, STENCILOP_KEEP, true, ALL_BITS},
		{CMP_LESS, STENCILOP_KEEP, STENCILOP_KEEP, true, NOT_SENT},
	};
	if (mode == 0)
	{
		SetRenderState(RS_STENCILENABLE, 0);
		return;
	}
	if (mode < 0 || mode > 11)
		return;
	const SStencil &entry = STENCILS[mode];
	SetRenderState(RS_STENCILENABLE, 1);
	SetRenderState(RS_STENCILFUNC, entry.func);
	SetRenderState(RS_STENCILPASS, entry.pass);
	SetRenderState(RS_STENCILFAIL, entry.fail);
	SetRenderState(RS_STENCILREF, uint32_t(reference));
	// A state the row does not name keeps the device's previous value, which is harmless for modes
	// that always pass or never write.
	if (entry.readMask)
		SetRenderState(RS_STENCILMASK, uint32_t(mask));
	if (entry.writeMask != NOT_SENT)
		SetRenderState(RS_STENCILWRITEMASK, entry.writeMask == ALL_BITS ? ALL_BITS : uint32_t(mask));
}

// Indexed by mode number. Only modes 1 and 3 write depth; mode 2 passes just where the depth
// equals what is stored, which suits a further pass over geometry already laid down.
void SendDepthMode(int32_t mode)
{
	struct SDepth
	{
		uint32_t enable;
		uint32_t write;
		uint32_t func;
	};
	static const SDepth DEPTHS[] = {
		{ZB_FALSE, 0, CMP_ALWAYS},
		{ZB_TRUE, 1, CMP_LESSEQUAL},
		{ZB_TRUE, 0, CMP_EQUAL},
		{ZB_TRUE, 1, CMP_ALWAYS},
		{ZB_TRUE, 0, CMP_LESSEQUAL},
		{ZB_TRUE, 0, CMP_GREATER},
		{ZB_TRUE, 0, CMP_GREATEREQUAL},
	};
	if (mode < 0 || mode > DEPTH_GREATER_EQUAL)
		return;
	SetRenderState(RS_ZENABLE, DEPTHS[mode].enable);
	SetRenderState(RS_ZWRITEENABLE, DEPTHS[mode].write);
	SetRenderState(RS_ZFUNC, DEPTHS[mode].func);
}

void SendCullMode(int32_t mode)
{
	static const uint32_t CULLS[] = {CULL_NONE, CULL_CW, CULL_CCW};
	if (mode < 0 || mode > CULLING_CCW)
		return;
	SetRenderState(RS_CULLMODE, CULLS[mode]);
}

// Keeps the four channel bits, so a mask of -1 is sent as 15.
void SendColorWriteMask(int32_t mask)
{
	SetRenderState(RS_COLORWRITEENABLE, uint32_t(mask) & 15u);
}

void SendFillMode(bool wireframe)
{
	SetRenderState(RS_FILLMODE, wireframe ? uint32_t(FILL_WIREFRAME) : uint32_t(FILL_SOLID));
}

// Compares bits, not numbers. 0.0 and -0.0 count as different, which costs only a needless send,
// and equal NaNs count as the same. The assertion rules out padding, whose bytes could differ at
// random.
bool SameTransform(const SFBTransform &a, const SFBTransform &b)
{
	static_assert(sizeof(SFBTransform) == 32 * sizeof(float));
	return std::memcmp(&a, &b, sizeof(SFBTransform)) == 0;
}

// False also when there is no depth surface or its description cannot be read. The texture must
// not be null.
bool IsBackBufferDepthSize(CTexture *texture)
{
	IGfxSurface *depth = GetBackBufferDepthSurface();
	SSurfaceDesc desc;
	return depth != nullptr && depth->GetDesc(&desc) == GFX_OK && int32_t(desc.width) == texture->GetWidth() &&
		int32_t(desc.height) == texture->GetHeight();
}

// The depth surface made for exactly this size, else the smallest larger one.
IGfxSurface *FindDepthSurface(int32_t size)
{
	// With surfaces for 256, 512 and 1024, size 512 returns its own, 300 returns the 512 one, and
	// 2000 returns null. An exact match returns wherever it stands in the list.
	IGfxSurface *best = nullptr;
	int32_t bestSize = MAX_DEPTH_SURFACE_SIZE;
	for (const auto &entry : GetModule().depthSurfaces)
	{
		if (entry.first == size)
			return entry.second.Get();
		if (entry.first > size && entry.first < bestSize)
		{
			best = entry.second.Get();
			bestSize = entry.first;
		}
	}
	return best;
}

// Binds a target and depth surface unless both are bound; no texture stage
// may read the new target, so all are cleared first.
void BindPair(IGfxSurface *target, IGfxSurface *depth)
{
	SAppliedState &applied = GetApplied();
	IGfxDevice *device = GetDevice();
	if (device == nullptr || (target == applied.target.Get() && depth == applied.depth.Get()))
		return;
	// The gathered triangles must be drawn into the old target before it is replaced.
	FlushDynamicTris();
	for (uint32_t stage = 0; stage < uint32_t(TEXTURE_STAGE_COUNT); ++stage)
		device->SetTexture(stage, nullptr);
	if (target != applied.target.Get())
	{
		device->SetRenderTarget(0, target);
		applied.target = target;
		// Direct3D resets the scissor rectangle to the full size of a new target, so the recorded
		// one no longer holds.
		applied.scissorSent = false;
	}
	if (depth != applied.depth.Get())
	{
		device->SetDepthStencilSurface(depth);
		applied.depth = depth;
	}
}

// The rectangle is sent only when switching on, and only if it changed or the device lost it.
// Switching off leaves the record alone, so the same rectangle can come back with just the enable
// state.
void SendScissor(bool on, const CTRect<int32_t> &rect)
{
	SAppliedState &applied = GetApplied();
	if (on && (!applied.scissorSent || applied.scissor != rect))
		if (IGfxDevice *device = GetDevice())
		{
			const SGfxRect sent{rect.left, rect.top, rect.right, rect.bottom};
			device->SetScissorRect(&sent);
			applied.scissor = rect;
			applied.scissorSent = true;
		}
	applied.scissorOn = on;
	SetRenderState(RS_SCISSORTESTENABLE, on ? 1 : 0);
}
} // namespace

// --- SRenderContext ---

SRenderContext::SRenderContext(const SRenderContext &other)
	: transform(other.transform), blendMode(other.blendMode), stencilMode(other.stencilMode), stencilRef(other.stencilRef), stencilMask(other.stencilMask),
	  colorWriteMask(other.colorWriteMask), depthMode(other.depthMode), cullMode(other.cullMode), targetKind(other.targetKind), targetTexture(other.targetTexture),
	  targetCube(other.targetCube), targetLevel(other.targetLevel), targetFaceOrSlot(other.targetFaceOrSlot), program(other.program), vertexProgram(other.vertexProgram),
	  boundVertexData(0), hasScissor(other.hasScissor), scissor(other.scissor)
{
}

// Copies the values but not the standing: the device still holds the old ones, so a current
// context gives up being current and the next Apply compares everything anew.
SRenderContext &SRenderContext::operator=(const SRenderContext &other)
{
	if (this == &other)
		return *this;
	// The device no longer has what this context says: it must be applied again.
	if (IsCurrent())
	{
		FlushDynamicTris();
		GetApplied().current = nullptr;
	}
	transform = other.transform;
	blendMode = other.blendMode;
	stencilMode = other.stencilMode;
	stencilRef = other.stencilRef;
	stencilMask = other.stencilMask;
	colorWriteMask = other.colorWriteMask;
	depthMode = other.depthMode;
	cullMode = other.cullMode;
	targetKind = other.targetKind;
	targetTexture = other.targetTexture;
	targetCube = other.targetCube;
	targetLevel = other.targetLevel;
	targetFaceOrSlot = other.targetFaceOrSlot;
	program = other.program;
	vertexProgram = other.vertexProgram;
	// What was bound belonged to the old program and values, so the next draw must bind again.
	boundVertexData = 0;
	hasScissor = other.hasScissor;
	scissor = other.scissor;
	return *this;
}

// Without clearing the pointer, a later context made at the same address would pass for current
// and its state would never be applied.
SRenderContext::~SRenderContext()
{
	if (IsCurrent())
	{
		FlushDynamicTris();
		GetApplied().current = nullptr;
	}
}

bool SRenderContext::IsCurrent() const
{
	return GetApplied().current == this;
}

// The pattern of the state setters: store the value, stop if this context is not current or the
// device already has it, else flush, record and send. Apply sends the stored value later for a
// context that was not current.
void SRenderContext::SetTransform(const SFBTransform &value)
{
	transform = value;
	SAppliedState &applied = GetApplied();
	if (!IsCurrent() || (applied.hasTransform && SameTransform(applied.transform, value)))
		return;
	FlushDynamicTris();
	applied.transform = value;
	applied.hasTransform = true;
	SendTransform(value);
}

void SRenderContext::SetBlendMode(int32_t mode)
{
	blendMode = mode;
	SAppliedState &applied = GetApplied();
	if (!IsCurrent() || applied.blendMode == mode)
		return;
	FlushDynamicTris();
	applied.blendMode = mode;
	SendBlendMode(mode);
}

// The three values are compared and sent together, because the reference and mask have an effect
// only through the mode's row.
void SRenderContext::SetStencil(int32_t mode, int32_t reference, int32_t mask)
{
	stencilMode = mode;
	stencilRef = reference;
	stencilMask = mask;
	SAppliedState &applied = GetApplied();
	if (!IsCurrent() || (applied.stencilMode == mode && applied.stencilRef == reference && applied.stencilMask == mask))
		return;
	FlushDynamicTris();
	applied.stencilMode = mode;
	applied.stencilRef = reference;
	applied.stencilMask = mask;
	SendStencil(mode, reference, mask);
}

void SRenderContext::SetDepthMode(int32_t mode)
{
	depthMode = mode;
	SAppliedState &applied = GetApplied();
	if (!IsCurrent() || applied.depthMode == mode)
		return;
	FlushDynamicTris();
	applied.depthMode = mode;
	SendDepthMode(mode);
}

void SRenderContext::SetCullMode(int32_t mode)
{
	cullMode = mode;
	SAppliedState &applied = GetApplied();
	if (!IsCurrent() || applied.cullMode == mode)
		return;
	FlushDynamicTris();
	applied.cullMode = mode;
	SendCullMode(mode);
}

void SRenderContext::SetColorWriteMask(int32_t mask)
{
	colorWriteMask = mask;
	SAppliedState &applied = GetApplied();
	if (!IsCurrent() || applied.colorWriteMask == mask)
		return;
	FlushDynamicTris();
	applied.colorWriteMask = mask;
	SendColorWriteMask(mask);
}

// Programs are compared by address. Nothing is sent here; zeroing boundVertexData makes
// PrepareDraw run its full binding, even for the same vertex buffer.
void SRenderContext::SetProgram(const SProgram *value)
{
	if (value == program)
		return;
	program = value;
	// The next draw binds again, which applies the program.
	if (IsCurrent())
		FlushDynamicTris();
	boundVertexData = 0;
}

// Works as SetProgram does: PrepareDraw sets the vertex program along with the geometry, since the
// choice also depends on the geometry's kind.
void SRenderContext::SetProgramParam(int32_t vertexProgramNumber)
{
	if (vertexProgramNumber == vertexProgram)
		return;
	vertexProgram = vertexProgramNumber;
	if (IsCurrent())
		FlushDynamicTris();
	boundVertexData = 0;
}

// The scissor goes first, as its pixels were meant for the former target. A caller that wants one
// must set it after choosing the target.
void SRenderContext::SetTargetTexture(CTexture *texture, int32_t level)
{
	ClearScissor();
	targetKind = TARGET_TEXTURE;
	targetTexture = texture;
	targetCube = nullptr;
	targetLevel = level;
	if (IsCurrent())
		BindTarget();
}

void SRenderContext::SetTargetCube(CCubeTexture *cube, int32_t face, int32_t level)
{
	ClearScissor();
	targetKind = TARGET_CUBE_FACE;
	targetCube = cube;
	targetTexture = nullptr;
	targetFaceOrSlot = face;
	targetLevel = level;
	if (IsCurrent())
		BindTarget();
}

// The low three bits are the register that is checked, while the whole number is stored. Slot 10
// gives register 2 and is taken only if there are at least three registers.
void SRenderContext::SetTargetSlot(int32_t slot)
{
	if (slot < 0 || (slot & 7) >= GetTargetSet().registerCount)
		return;
	targetFaceOrSlot = slot;
	if (IsCurrent())
		BindTarget();
}

void SRenderContext::SetTargetBackBuffer()
{
	ClearScissor();
	targetKind = TARGET_BACK_BUFFER;
	targetTexture = nullptr;
	targetCube = nullptr;
	targetLevel = 0;
	if (IsCurrent())
		BindTarget();
}

// The flush comes before the values change, so that triangles gathered so far are cut by the old
// rectangle.
void SRenderContext::SetScissor(const CTRect<int32_t> &rect)
{
	if (hasScissor && scissor == rect)
		return;
	if (IsCurrent())
		FlushDynamicTris();
	hasScissor = true;
	scissor = rect;
	if (IsCurrent())
		SendScissor(true, rect);
}

void SRenderContext::ClearScissor()
{
	if (!hasScissor)
		return;
	if (IsCurrent())
		FlushDynamicTris();
	hasScissor = false;
	// The rectangle passed is not sent when switching off; it only fills the parameter.
	if (IsCurrent())
		SendScissor(false, scissor);
}

// Returns at once for the current context, which relies on its setters having kept the device in
// step. Otherwise it flushes under the old state, takes over, and sends each group that differs
// from the record.
void SRenderContext::Apply()
{
	SAppliedState &applied = GetApplied();
	if (applied.current == this)
		return;
	// What was gathered belongs to the state of the context current so far.
	FlushDynamicTris();
	applied.current = this;
	// Another context may have bound other vertex data since this one last drew.
	boundVertexData = 0;
	if (!applied.hasTransform || !SameTransform(applied.transform, transform))
	{
		applied.transform = transform;
		applied.hasTransform = true;
		SendTransform(transform);
	}
	if (applied.blendMode != blendMode)
	{
		applied.blendMode = blendMode;
		SendBlendMode(blendMode);
	}
	if (applied.stencilMode != stencilMode || applied.stencilRef != stencilRef || applied.stencilMask != stencilMask)
	{
		applied.stencilMode = stencilMode;
		applied.stencilRef = stencilRef;
		applied.stencilMask = stencilMask;
		SendStencil(stencilMode, stencilRef, stencilMask);
	}
	if (applied.depthMode != depthMode)
	{
		applied.depthMode = depthMode;
		SendDepthMode(depthMode);
	}
	if (applied.cullMode != cullMode)
	{
		applied.cullMode = cullMode;
		SendCullMode(cullMode);
	}
	if (applied.colorWriteMask != colorWriteMask)
	{
		applied.colorWriteMask = colorWriteMask;
		SendColorWriteMask(colorWriteMask);
	}
	BindTarget();
	// After the target: a new one brings a rectangle of its own size.
	if (hasScissor || applied.scissorOn)
		SendScissor(hasScissor, scissor);
}

// Needs both a colour surface and a depth surface. When either cannot be had, the pair bound
// before stays in place. A texture looks for depth by its width, a cube face by the cube's size,
// and a larger depth surface will do, as Direct3D allows.
void SRenderContext::BindTarget()
{
	switch (targetKind)
	{
	case TARGET_BACK_BUFFER:
		if (GetBackBufferSurface() != nullptr)
			BindPair(GetBackBufferSurface(), GetBackBufferDepthSurface());
		return;
	case TARGET_TEXTURE:
	{
		if (!IsValid(targetTexture))
			return;
		IGfxSurface *depth = FindDepthSurface(targetTexture->GetWidth());
		// A screen-sized target pairs with the back buffer's depth surface.
		if (depth == nullptr && IsBackBufferDepthSize(targetTexture))
			depth = GetBackBufferDepthSurface();
		TGfxPtr<IGfxSurface> surface = GetSurfaceLevel(targetTexture, targetLevel);
		if (surface && depth != nullptr)
			BindPair(surface.Get(), depth);
		return;
	}
	case TARGET_CUBE_FACE:
	{
		if (!IsValid(targetCube))
			return;
		IGfxSurface *depth = FindDepthSurface(targetCube->GetSize());
		TGfxPtr<IGfxSurface> surface = GetCubeFaceSurface(targetCube, targetFaceOrSlot, targetLevel);
		if (surface && depth != nullptr)
			BindPair(surface.Get(), depth);
		return;
	}
	default:
		// Register targets are never made in this system: nothing to bind.
		return;
	}
}

// Returns false only for null geometry, before any state is touched. Draws from the same buffer
// with unchanged programs return early without a flush, which lets their triangles go on
// gathering.
bool SRenderContext::PrepareDraw(CGeometry *geometry)
{
	if (geometry == nullptr)
		return false;
	Apply();
	CLinearBuffer *buffer = geometry->GetBuffer();
	// Identity 0 never counts as bound, so geometry without a buffer is bound anew at each draw.
	const int32_t identity = buffer != nullptr ? buffer->GetIdentity() : 0;
	if (boundVertexData != 0 && identity == boundVertexData)
		return true;
	FlushDynamicTris();
	boundVertexData = 0;
	// The program goes before the geometry, and the vertex program last, since it is chosen by the
	// geometry's kind.
	ApplyProgram(program);
	geometry->Bind();
	boundVertexData = identity;
	SetVertexProgram(vertexProgram, geometry->GetKind());
	if (GetDeviceVars().validate)
		ValidateProgram(program != nullptr ? program->number : 0, vertexProgram);
	return true;
}

// Wraps the whole list as a single range with mask 1, so it takes the same path as
// DrawTriListsMasked. The null check stands before PrepareDraw so that an empty request changes no
// state.
void SRenderContext::DrawTriLists(CGeometry *geometry, CTriList *list)
{
	if (list == nullptr || !PrepareDraw(geometry))
		return;
	STriListRange range;
	range.indices = list->GetIndexData();
	range.triCount = list->GetTriCount();
	DrawTriListRanges(geometry, &range, 1, 1);
}

void SRenderContext::DrawTriListsMasked(CGeometry *geometry, const STriListRange *lists, int32_t count, uint32_t mask)
{
	if (lists == nullptr || !PrepareDraw(geometry))
		return;
	DrawTriListRanges(geometry, lists, count, mask);
}

// Flushes right after drawing, so nothing of this call waits to be gathered with later ones, and
// the next draw binds again.
void SRenderContext::DrawTriListNow(CGeometry *geometry, CTriList *list, int32_t firstVertex, int32_t vertexCount)
{
	if (list == nullptr || !PrepareDraw(geometry))
		return;
	DrawTriList(geometry, list, firstVertex, vertexCount);
	FlushGeometry();
}

void SRenderContext::DrawLines(CGeometry *geometry, const uint16_t *pairs, int32_t lineCount)
{
	if (pairs == nullptr || !PrepareDraw(geometry))
		return;
	DrawLineList(geometry, pairs, lineCount);
}

void SRenderContext::FlushGeometry()
{
	FlushDynamicTris();
	boundVertexData = 0;
}

// --- Clears ---

namespace
{
// A clear of the whole target (or of the given rectangles of it), whatever
// rectangle the context's draws keep to.
void ClearRects(SRenderContext &context, uint32_t count, const SGfxRect *rects, uint32_t flags, uint32_t color, float depth)
{
	// Applying first makes the clear hit this context's target, and the flush draws earlier
	// triangles before the clear instead of on top of it.
	context.Apply();
	FlushDynamicTris();
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	// Direct3D clips a clear to the scissor rectangle while the test is on. The state is switched
	// directly, past SendScissor, so the record still says on and has to be true again at the end.
	const bool scissored = GetApplied().scissorOn;
	if (scissored)
		SetRenderState(RS_SCISSORTESTENABLE, 0);
	device->Clear(count, rects, flags, color, depth, 0);
	if (scissored)
		SetRenderState(RS_SCISSORTESTENABLE, 1);
}

// No rectangles means the whole target; depth is cleared to 1, the far end, and stencil to 0.
void ClearWith(SRenderContext &context, uint32_t flags, uint32_t color) { ClearRects(context, 0, nullptr, flags, color, 1.0f); }

// Direct3D fails a clear that names stencil when the depth format has none, so 16-bit mode asks
// for depth alone.
uint32_t DepthAndStencil()
{
	return GetCapabilities().mode16Bit ? uint32_t(CLEAR_ZBUFFER) : uint32_t(CLEAR_ZBUFFER | CLEAR_STENCIL);
}
} // namespace

void ClearTarget(SRenderContext &context, uint32_t color)
{
	ClearWith(context, CLEAR_TARGET | DepthAndStencil(), color);
}

void ClearDepth(SRenderContext &context)
{
	ClearWith(context, DepthAndStencil(), 0);
}

void ClearColor(SRenderContext &context, uint32_t color)
{
	ClearWith(context, CLEAR_TARGET, color);
}

void ClearDepthOf(SRenderContext &context, const CTRect<float> *rectangles, size_t count, float depth)
{
	// A count of zero would reach the device as a clear of the whole target.
	if (count == 0)
		return;
	std::vector<SGfxRect> rects(count);
	// The conversion drops fractions: an edge at 10.7 becomes 10.
	for (size_t i = 0; i < count; ++i)
		rects[i] = SGfxRect{int32_t(rectangles[i].left), int32_t(rectangles[i].top), int32_t(rectangles[i].right), int32_t(rectangles[i].bottom)};
	ClearRects(context, uint32_t(rects.size()), rects.data(), CLEAR_ZBUFFER, 0, depth);
}

// --- Module state ---

const SRenderContext *GetCurrentContext()
{
	return GetApplied().current;
}

// The fill mode is no part of a context: it holds for all of them and is sent at once.
void SetFillMode(bool wireframe)
{
	SAppliedState &applied = GetApplied();
	if (applied.wireframe == wireframe)
		return;
	FlushDynamicTris();
	applied.wireframe = wireframe;
	SendFillMode(wireframe);
}

// Forgetting the current context makes the next draw apply in full. The back buffer set below is
// not recorded, so the next BindPair sees a difference, binds again and marks the scissor
// rectangle as lost.
void ReleaseContextTargets()
{
	SAppliedState &applied = GetApplied();
	applied.current = nullptr;
	applied.target.Reset();
	applied.depth.Reset();
	IGfxDevice *device = GetDevice();
	IGfxSurface *backBuffer = GetBackBufferSurface();
	// The device lets go of a texture it was drawing into.
	if (device != nullptr && backBuffer != nullptr)
	{
		device->SetRenderTarget(0, backBuffer);
		device->SetDepthStencilSurface(GetBackBufferDepthSurface());
	}
}

// Returns the record to its defaults, wireframe and transform included. It sends no render states
// itself, so the device must be at those defaults, or be brought there by ReapplyRenderStates.
void ResetRenderContextState()
{
	ReleaseContextTargets();
	GetApplied() = SAppliedState();
}

// Sends the record as it stands, for a device that lost its states while the record is still
// wanted. The target pair and the current context are not touched.
void ReapplyRenderStates()
{
	SAppliedState &applied = GetApplied();
	SendFillMode(applied.wireframe);
	if (applied.hasTransform)
		SendTransform(applied.transform);
	SendBlendMode(applied.blendMode);
	SendStencil(applied.stencilMode, applied.stencilRef, applied.stencilMask);
	SendDepthMode(applied.depthMode);
	SendCullMode(applied.cullMode);
	SendColorWriteMask(applied.colorWriteMask);
	// Marks the rectangle as lost, or SendScissor would skip it as unchanged.
	applied.scissorSent = false;
	SendScissor(applied.scissorOn, applied.scissor);
}
} // namespace NGfx
