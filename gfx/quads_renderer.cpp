/*
 * Gathers screen-space quads into a dynamic vertex buffer and draws them in batches with one
 * shared index list. AddRect and AddQuad resolve the texture to draw, open or continue a batch,
 * and write four vertices; Flush applies the context, picks the program and draws. A batch holds
 * one texture and one opacity, so a change of either, a full buffer, BeginBatch or the destructor
 * flushes it. Fixed-function devices get scaled float texture coordinates, shader devices 16-bit
 * ones that the vertex program scales. The index list and white texture are shared by all
 * renderers.
 */
#include "gfx/quads_renderer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "gfx/device_module.h"
#include "gfx/device_state.h"
#include "gfx/gfx_device.h"
#include "gfx/tri_list.h"
#include "misc/transform_stack.h"

namespace NGfx
{
namespace
{
constexpr int32_t PROGRAM_TEXTURE_COLOR = 17;
constexpr int32_t PROGRAM_TEXTURE = 14;
constexpr int32_t PROGRAM_COLOR = 24;
constexpr int32_t VERTEX_PROGRAM_FIXED = 1;
constexpr int32_t VERTEX_PROGRAM_QUADS = 5;
constexpr int32_t VERTEX_PROGRAM_QUADS_COLOR = 6;
// Three texels a side, so the centre texel that ResolveTexture picks has white neighbours on every
// side and filtering cannot bring in anything else.
constexpr int32_t WHITE_TEXTURE_SIZE = 3;
constexpr uint32_t OPAQUE_WHITE = 0xFFFFFFFFu;
// Opaque rectangles smaller than this many pixels do not end a blended batch.
constexpr float SMALL_RECT_PIXELS = 4096.0f;
// Texture coordinates of the shader layout are integers in eighths of a texel.
constexpr float SHADER_TEXEL_STEPS = 8.0f;

// Depth z of the caller to the projection's depth range.
float ToProjectedDepth(float z)
{
	return z * 998 + 1;
}

int16_t ToShaderTexel(float texel)
{
	// Rounds to the nearest eighth: 10.3 gives 82.4, stored as 82, which is texel 10.25. The clamp
	// below keeps large coordinates from wrapping to negative values; 32767 steps are 4095.875
	// texels, the furthest this layout reaches.
	const float steps = std::round(texel * SHADER_TEXEL_STEPS);
	if (steps > 32767.0f)
		return 32767;
	if (steps < -32768.0f)
		return -32768;
	return int16_t(steps);
}

void WriteVertex(SGeomVecT2C1 *vertex, const CVec2 &corner, uint32_t color, const CVec2 &texel, float z)
{
	// Direct3D 9 puts pixel centres on whole coordinates, so the half-pixel shift makes a
	// rectangle on whole pixels cover exactly those pixels, with texel centres on pixel centres
	// when unscaled.
	vertex->pos = CVec3(corner.x - 0.5f, corner.y - 0.5f, z);
	vertex->color = color;
	vertex->tex1 = texel;
	vertex->tex2 = CVec2(0, 0);
}

void WriteVertex(SGeomVecFull *vertex, const CVec2 &corner, uint32_t color, const CVec2 &texel, float z)
{
	vertex->pos = CVec3(corner.x - 0.5f, corner.y - 0.5f, z);
	vertex->normal = 0;
	vertex->tex1[0] = ToShaderTexel(texel.x);
	vertex->tex1[1] = ToShaderTexel(texel.y);
	vertex->tex2[0] = 0;
	vertex->tex2[1] = 0;
	// This layout has no colour element, so the colour travels in the first tangent, which is
	// declared as a D3DCOLOR too.
	vertex->tangent0 = color;
	vertex->tangent1 = 0;
}

template <class TVertex> TVertex *LockDynamicTris(int32_t kind, CObj<CUserGeometry> *geometry, int32_t count, bool dynamic)
{
	*geometry = nullptr;
	// The buffer kind must fit TVertex, since the final cast checks nothing. When the dynamic cast
	// fails *geometry stays null; otherwise it holds the buffer, whose lock is left for the caller
	// to close.
	CObj<ILinearBuffer> buffer = GetTriList(kind, count, dynamic);
	CUserGeometry *range = dynamic_cast<CUserGeometry *>(buffer.GetPtr());
	if (range == nullptr)
		return nullptr;
	*geometry = range;
	return static_cast<TVertex *>(range->Lock());
}

struct SQuadsModule
{
	CObj<CTriListCore> quadList;
	CObj<CTexture> whiteTexture;
};

SQuadsModule &GetQuadsModule()
{
	static SQuadsModule module;
	return module;
}

CTriListCore *GetQuadList()
{
	SQuadsModule &module = GetQuadsModule();
	if (!IsValid(module.quadList))
	{
		module.quadList = new CTriListCore(QUAD_LIST_QUADS * 2);
		uint16_t *indices = static_cast<uint16_t *>(module.quadList->Lock());
		for (int32_t quad = 0; quad < QUAD_LIST_QUADS; ++quad)
		{
			// Quad 2 has vertices 8 to 11 and indices 8, 9, 10 and 8, 10, 11. Indices are 16-bit,
			// so QUAD_LIST_QUADS must not go above 16384, where the last vertex is 65535.
			const uint16_t first = uint16_t(quad * 4);
			uint16_t *out = indices + quad * 6;
			out[0] = first;
			out[1] = uint16_t(first + 1);
			out[2] = uint16_t(first + 2);
			out[3] = first;
			out[4] = uint16_t(first + 2);
			out[5] = uint16_t(first + 3);
		}
		module.quadList->Unlock();
	}
	return module.quadList;
}

bool IsPowerOfTwo(int32_t n)
{
	return n > 0 && (n & (n - 1)) == 0;
}

float RoundToPixel(float value)
{
	return std::round(value);
}

// Whether the screen spans the context's target pixel for pixel (the
// viewport is always the whole target).
bool IsTargetSize(const SRenderContext &context, const CVec2 &screenSize)
{
	float width = 0, height = 0;
	if (context.targetKind == TARGET_BACK_BUFFER)
		GetScreenSize(&width, &height);
	else if (context.targetKind == TARGET_TEXTURE && IsValid(context.targetTexture))
	{
		width = float(std::max(context.targetTexture->GetWidth() >> context.targetLevel, 1));
		height = float(std::max(context.targetTexture->GetHeight() >> context.targetLevel, 1));
	}
	return width > 0 && screenSize.x == width && screenSize.y == height;
}

// Pixels p0 to p1 showing texels t0 to t1 of a texture row or column of
// `size` texels, one to one, both ends whole and the same way round.
bool IsOneToOneSpan(float p0, float p1, float t0, float t1, int32_t size)
{
	// Pixels 10 to 74 with texels 0 to 64 of a 64-texel row pass; a mirrored span, a stretched one
	// or one that starts at half a texel does not.
	return p1 > p0 && t1 - t0 == p1 - p0 && p0 == std::floor(p0) && t0 == std::floor(t0) && t0 >= 0 && t1 <= float(size);
}

// A magnified image samples from texel centre to texel centre: the texel
// interval is scaled about its centre so that its ends land on the centres of
// the edge texels.
void TrimTexels(float screenExtent, float *t0, float *t1)
{
	const float texelExtent = *t1 - *t0;
	// Shrunk, unscaled and mirrored images are left alone, and a one-pixel extent would divide by
	// zero below.
	if (screenExtent == texelExtent || !(screenExtent > texelExtent) || !(texelExtent > 0) || !(screenExtent > 1))
		return;
	// Texels 0 to 4 over 8 pixels: k = 8 * 0.75 / 7 = 6/7, so the ends move to 0.286 and 3.714.
	// Pixel steps are then 3/7 of a texel, and the first and last pixel centres sample 0.5 and
	// 3.5.
	const float k = screenExtent * ((texelExtent - 1) / texelExtent) / (screenExtent - 1);
	const float centre = (*t0 + *t1) * 0.5f;
	*t0 = centre + k * (*t0 - centre);
	*t1 = centre + k * (*t1 - centre);
}
} // namespace

// --- Rectangle locks ---

S2DRectInfoLock::~S2DRectInfoLock()
{
	// Closes the lock left open by the SRealRectInfoLock constructor; Flush relies on this by
	// dropping the batch before it draws. The geometry is null when no buffer could be had.
	if (geometry)
		geometry->Unlock();
}

template <class TVertex> SRealRectInfoLock<TVertex>::SRealRectInfoLock()
{
	if constexpr (std::is_same_v<TVertex, SGeomVecT2C1>)
		LockDynamicTris4(&geometry, QUAD_BATCH_VERTICES, true);
	else
		LockDynamicTris5(&geometry, QUAD_BATCH_VERTICES, true);
}

template <class TVertex> bool SRealRectInfoLock<TVertex>::AddQuad(const CVec2 *corners, const uint32_t *colors, const CVec2 *texels, float z)
{
	if (IsFull() || !geometry)
		return false;
	// The pointer is taken again for every quad: a draw elsewhere may have
	// unlocked the buffer since the batch was opened.
	TVertex *vertices = static_cast<TVertex *>(geometry->Lock());
	if (vertices == nullptr)
	{
		geometry->Unlock();
		return false;
	}
	// Quad n uses vertices 4n to 4n + 3, as the shared index list expects. The corners must go
	// round the edge, because the triangles are 0-1-2 and 0-2-3.
	TVertex *quad = vertices + quads * 4;
	for (int corner = 0; corner < 4; ++corner)
		WriteVertex(&quad[corner], corners[corner], colors[corner], texels[corner], z);
	geometry->Unlock();
	++quads;
	return true;
}

template struct SRealRectInfoLock<SGeomVecT2C1>;
template struct SRealRectInfoLock<SGeomVecFull>;

SGeomVecT2C1 *LockDynamicTris4(CObj<CUserGeometry> *geometry, int32_t count, bool dynamic)
{
	return LockDynamicTris<SGeomVecT2C1>(BUFFER_KIND_T2C1, geometry, count, dynamic);
}

SGeomVecFull *LockDynamicTris5(CObj<CUserGeometry> *geometry, int32_t count, bool dynamic)
{
	return LockDynamicTris<SGeomVecFull>(BUFFER_KIND_FULL, geometry, count, dynamic);
}

STriListRange GetQuadTriangles(int32_t quadCount)
{
	STriListRange range;
	range.indices = GetQuadList()->GetIndexData();
	// More quads than the list holds are cut off rather than indexed past its end; zero or less
	// gives no triangles.
	const int32_t quads = quadCount < QUAD_LIST_QUADS ? quadCount : QUAD_LIST_QUADS;
	range.triCount = quads > 0 ? quads * 2 : 0;
	return range;
}

CTexture *GetWhiteTexture()
{
	SQuadsModule &module = GetQuadsModule();
	if (IsValid(module.whiteTexture))
		return module.whiteTexture;
	const int32_t formatKind = GetDeviceVars().textures16Bit ? TFK_A4R4G4B4 : TFK_A8R8G8B8;
	module.whiteTexture = MakeTexture(WHITE_TEXTURE_SIZE, WHITE_TEXTURE_SIZE, 1, formatKind, TEXTURE_2D_PAGE, 1);
	if (!IsValid(module.whiteTexture))
		return nullptr;
	std::unique_ptr<I2DBufferLock> lock(module.whiteTexture->Lock(0, LOCK_WRITE));
	if (lock != nullptr && lock->GetData() != nullptr)
	{
		// Every bit set is white and opaque in both formats.
		const int32_t bytesPerTexel = GetFormatBits(ToD3DFormat(module.whiteTexture->GetFormat())) / 8;
		uint8_t *row = static_cast<uint8_t *>(lock->GetData());
		for (int32_t y = 0; y < WHITE_TEXTURE_SIZE; ++y, row += lock->GetPitch())
			std::fill(row, row + WHITE_TEXTURE_SIZE * bytesPerTexel, uint8_t(0xFF));
	}
	return module.whiteTexture;
}

// --- C2DQuadsRenderer ---

C2DQuadsRenderer::C2DQuadsRenderer()
{
	texelScaleBase = IsFixedFunctionOnly() ? 1.0f : 1.0f / SHADER_TEXEL_STEPS;
	AddNew2DTexAllocCallback(this);
}

C2DQuadsRenderer::C2DQuadsRenderer(const SRenderContext &given, const CVec2 &screenSize, int32_t modeWord) : C2DQuadsRenderer()
{
	mode = modeWord;
	context = given;
	SetupContext(screenSize);
}

C2DQuadsRenderer::~C2DQuadsRenderer()
{
	// Quads still pending are drawn here, so the effect and the target must still be usable when
	// the renderer is destroyed.
	Flush();
	RemoveNew2DTexAllocCallback(this);
}

void C2DQuadsRenderer::BeginBatch(const SRenderContext &given, const CVec2 &screenSize, int32_t modeWord)
{
	// Must come before the context and mode are replaced, as the pending quads are drawn with the
	// old ones.
	Flush();
	mode = modeWord;
	context = given;
	SetupContext(screenSize);
}

void C2DQuadsRenderer::SetupContext(const CVec2 &screenSize)
{
	// Kept apart because Flush overwrites the context's blend mode with BLEND_NONE for an opaque
	// batch, and a later batch needs the requested one back.
	requestedBlend = context.blendMode;
	screenIsTarget = IsTargetSize(context, screenSize);
	CTransformStack stack;
	stack.SetScreenOrthographic(screenSize.x, screenSize.y);
	context.SetTransform(stack.GetProjection());
	if ((mode & QUADS_STENCIL) != 0)
		context.SetStencil(5, 128, 128);
	switch (mode & QUADS_DEPTH_MASK)
	{
	case QUADS_DEPTH_OFF:
		context.SetDepthMode(DEPTH_OFF);
		break;
	case QUADS_DEPTH_ALWAYS:
		context.SetDepthMode(DEPTH_ALWAYS_WRITE);
		break;
	case QUADS_DEPTH_NORMAL:
		context.SetDepthMode(DEPTH_NORMAL);
		break;
	default:
		break;
	}
}

bool C2DQuadsRenderer::ResolveTexture(CTexture *texture, const CTRect<float> &texels, CTexture **drawn, CTRect<float> *resolved)
{
	*resolved = texels;
	// ChooseProgram sets no texture for the colour program, so the texture is neither checked nor
	// moved to its page; it still separates batches in OpenBatch.
	if ((mode & QUADS_PROGRAM_MASK) == QUADS_COLOR)
	{
		*drawn = texture;
		return true;
	}
	CTexture *source = texture;
	if (source == nullptr)
	{
		// The centre texel of the white texture.
		source = GetWhiteTexture();
		*resolved = CTRect<float>(1, 1, 2, 2);
		if (source == nullptr)
			return false;
	}
	else if (!IsValid(source))
		return false;
	SStandaloneInfo info;
	CTexture *standalone = GetStandaloneTexture(source, &info);
	if (standalone == nullptr)
		return false;
	// The texture may be a block inside a larger page. With the block at (64, 32), texels 0 to 16
	// become 64 to 80 across and 32 to 48 down.
	resolved->left += float(info.x0);
	resolved->right += float(info.x0);
	resolved->top += float(info.y0);
	resolved->bottom += float(info.y0);
	*drawn = standalone;
	return true;
}

bool C2DQuadsRenderer::IsOpaqueRect(CTexture *texture, uint32_t color) const
{
	// Source-alpha and premultiplied blending of an opaque pixel give the
	// pixel itself.
	if (requestedBlend != BLEND_ALPHA && requestedBlend != BLEND_PREMULTIPLIED)
		return false;
	if ((color >> 24) != 0xFFu)
		return false;
	switch (mode & QUADS_PROGRAM_MASK)
	{
	case QUADS_COLOR:
		return true;
	case QUADS_TEXTURE_COLOR:
	case QUADS_TEXTURE:
		// No texture is the white texture's centre.
		return texture == nullptr || (IsValid(texture) && texture->IsOpaque());
	default:
		return false;
	}
}

bool C2DQuadsRenderer::OpenBatch(CTexture *texture, bool opaque)
{
	// The flush has to precede the new scales below, because ChooseProgram still needs those of
	// the batch being drawn.
	if (batch != nullptr && (texture != batchTexture.GetPtr() || opaque != batchOpaque || batch->IsFull()))
		Flush();
	if (batch == nullptr)
	{
		if (IsFixedFunctionOnly())
			batch = std::make_unique<SRealRectInfoLock<SGeomVecT2C1>>();
		else
			batch = std::make_unique<SRealRectInfoLock<SGeomVecFull>>();
		batchTexture = texture;
		batchOpaque = opaque;
		batchOneToOne = true;
		if (!batch->geometry)
		{
			batch.reset();
			batchTexture = nullptr;
			return false;
		}
	}
	const int32_t width = texture != nullptr ? texture->GetWidth() : 1;
	const int32_t height = texture != nullptr ? texture->GetHeight() : 1;
	// For a texture 256 wide uScale is 1/256 in fixed-function mode and 1/2048 for the shader
	// layout, where texel 64 is stored as 512 and gives 0.25. Under the quirk the coordinates stay
	// in texels.
	if (!GetCapabilities().nvNonPow2Quirk || (IsPowerOfTwo(width) && IsPowerOfTwo(height)))
	{
		uScale = texelScaleBase / float(width > 1 ? width : 1);
		vScale = texelScaleBase / float(height > 1 ? height : 1);
	}
	else
		uScale = vScale = texelScaleBase;
	return true;
}

void C2DQuadsRenderer::AddRect(const CTRect<float> &screen, CTexture *texture, const CTRect<float> &texels, uint32_t color, float z)
{
	CTexture *drawn = nullptr;
	CTRect<float> source;
	if (!ResolveTexture(texture, texels, &drawn, &source))
		return;
	const float x0 = RoundToPixel(screen.left);
	const float y0 = RoundToPixel(screen.top);
	const float x1 = RoundToPixel(screen.right);
	const float y1 = RoundToPixel(screen.bottom);
	// A small opaque rectangle joins an open blended batch of its texture:
	// a draw of its own would cost more than the blending it saves.
	bool opaque = IsOpaqueRect(texture, color);
	// 64 x 63 pixels is 4032 and joins, 64 x 64 is 4096 and gets an opaque batch. The reverse is
	// not done: a blended rectangle in an opaque batch would lose its blending.
	if (opaque && batch != nullptr && !batchOpaque && drawn == batchTexture.GetPtr() && std::abs((x1 - x0) * (y1 - y0)) < SMALL_RECT_PIXELS)
		opaque = false;
	if (!OpenBatch(drawn, opaque))
		return;
	TrimTexels(x1 - x0, &source.left, &source.right);
	TrimTexels(y1 - y0, &source.top, &source.bottom);
	// The filter is chosen for the whole batch, so one rectangle that is not pixel for pixel makes
	// all of it bilinear. The test needs the scales that OpenBatch has just set.
	batchOneToOne = batchOneToOne && IsOneToOne(CTRect<float>(x0, y0, x1, y1), drawn, source);
	const CVec2 corners[4] = {CVec2(x0, y0), CVec2(x0, y1), CVec2(x1, y1), CVec2(x1, y0)};
	const uint32_t colors[4] = {color, color, color, color};
	const float s0 = source.left * uScale;
	const float s1 = source.right * uScale;
	const float t0 = source.top * vScale;
	const float t1 = source.bottom * vScale;
	CVec2 texelCorners[4] = {CVec2(s0, t0), CVec2(s0, t1), CVec2(s1, t1), CVec2(s1, t0)};
	if (!IsFixedFunctionOnly())
	{
		// The shader layout keeps texel units; the vertex program scales them.
		texelCorners[0] = CVec2(source.left, source.top);
		texelCorners[1] = CVec2(source.left, source.bottom);
		texelCorners[2] = CVec2(source.right, source.bottom);
		texelCorners[3] = CVec2(source.right, source.top);
	}
	batch->AddQuad(corners, colors, texelCorners, ToProjectedDepth(z));
}

void C2DQuadsRenderer::AddQuad(const CVec2 *points, const uint32_t *colors, CTexture *texture, const CTRect<float> &texels, float z)
{
	if (points == nullptr || colors == nullptr)
		return;
	CTexture *drawn = nullptr;
	CTRect<float> source;
	if (!ResolveTexture(texture, texels, &drawn, &source) || !OpenBatch(drawn, false))
		return;
	// The corners may form any shape, so the batch is drawn bilinear. The points are expected as
	// left top, left bottom, right bottom, right top, the order of the texels below.
	batchOneToOne = false;
	CVec2 corners[4];
	for (int corner = 0; corner < 4; ++corner)
		corners[corner] = CVec2(RoundToPixel(points[corner].x), RoundToPixel(points[corner].y));
	const float su = IsFixedFunctionOnly() ? uScale : 1.0f;
	const float sv = IsFixedFunctionOnly() ? vScale : 1.0f;
	const CVec2 texelCorners[4] = {CVec2(source.left * su, source.top * sv), CVec2(source.left * su, source.bottom * sv),
		CVec2(source.right * su, source.bottom * sv), CVec2(source.right * su, source.top * sv)};
	batch->AddQuad(corners, colors, texelCorners, ToProjectedDepth(z));
}

bool C2DQuadsRenderer::IsOneToOne(const CTRect<float> &pixels, CTexture *drawn, const CTRect<float> &texels) const
{
	if (!screenIsTarget || drawn == nullptr)
		return false;
	const bool fixedFunction = IsFixedFunctionOnly();
	// The texel of the drawn texture a coordinate reaches: the fixed-function
	// layout carries it scaled, the shader layout in eighths of a texel that
	// the vertex program scales.
	const auto sampled = [fixedFunction](float texel, float scale, int32_t size) {
		// Repeats the rounding and scaling the vertex goes through, so the test sees the texel
		// really reached: texel 10 of a 256-texel page is stored as 80, and 80 / 2048 * 256 is 10
		// again.
		const float coordinate = fixedFunction ? texel * scale : float(ToShaderTexel(texel)) * scale;
		return coordinate * float(size);
	};
	const int32_t width = drawn->GetWidth();
	const int32_t height = drawn->GetHeight();
	return IsOneToOneSpan(pixels.left, pixels.right, sampled(texels.left, uScale, width), sampled(texels.right, uScale, width), width) &&
		IsOneToOneSpan(pixels.top, pixels.bottom, sampled(texels.top, vScale, height), sampled(texels.bottom, vScale, height), height);
}

void C2DQuadsRenderer::ChooseProgram()
{
	const int32_t program = mode & QUADS_PROGRAM_MASK;
	const bool fixedFunction = IsFixedFunctionOnly();
	if (program == QUADS_EFFECT)
	{
		// In fixed-function mode, or with no valid effect, the program already in the context
		// stays.
		if (!fixedFunction && IsValid(effect))
			effect->Setup(context, batchTexture, uScale, vScale);
		return;
	}
	if (program == QUADS_COLOR)
	{
		context.SetProgram(PROGRAM_COLOR);
		context.SetProgramParam(fixedFunction ? VERTEX_PROGRAM_FIXED : VERTEX_PROGRAM_QUADS_COLOR);
		return;
	}
	context.SetProgram(program == QUADS_TEXTURE ? PROGRAM_TEXTURE : PROGRAM_TEXTURE_COLOR);
	context.SetProgramParam(fixedFunction ? VERTEX_PROGRAM_FIXED : VERTEX_PROGRAM_QUADS);
	if (!fixedFunction)
	{
		const float scale[4] = {uScale, vScale, 0, 0};
		SetVertexShaderConstantF(QUAD_TEXEL_SCALE_REGISTER, scale, 1);
	}
	SetTexture(0, batchTexture, batchOneToOne ? FILTER_POINT : FILTER_BILINEAR);
}

void C2DQuadsRenderer::Flush()
{
	if (batch == nullptr)
		return;
	// Opaque rectangles are drawn over what lies under them without blending.
	context.SetBlendMode(batchOpaque ? BLEND_NONE : requestedBlend);
	context.Apply();
	ChooseProgram();
	// The buffer and count are taken over first, because dropping the batch unlocks the buffer,
	// which has to happen before the draw.
	CObj<CUserGeometry> geometry = batch->geometry;
	const int32_t quads = batch->quads;
	batch.reset();
	batchTexture = nullptr;
	batchOneToOne = false;
	if (quads > 0)
	{
		const STriListRange range = GetQuadTriangles(quads);
		context.DrawTriListsMasked(geometry, &range, 1, 1);
	}
	context.FlushGeometry();
	batchOpaque = false;
}

// --- Helpers ---

void DrawTexturedRect(const SRenderContext &context, const CVec2 &screenSize, const CTRect<float> &screen, CTexture *texture, const CTRect<float> &texels,
	const CVec4 &color, I2DEffect *effect)
{
	const uint32_t packed = PackColor(color);
	int32_t mode = packed == OPAQUE_WHITE ? QUADS_TEXTURE : QUADS_TEXTURE_COLOR;
	if (effect != nullptr)
		mode = QUADS_EFFECT;
	// Nothing is drawn until the renderer goes out of scope: its destructor flushes the one
	// rectangle.
	C2DQuadsRenderer renderer(context, screenSize, mode);
	renderer.SetEffect(effect);
	renderer.AddRect(screen, texture, texels, packed, 1.0f);
}

void DrawWholeTexture(CTexture *texture, C2DQuadsRenderer *renderer)
{
	if (texture == nullptr || renderer == nullptr || !IsValid(texture))
		return;
	const CTRect<float> whole(0, 0, float(texture->GetWidth()), float(texture->GetHeight()));
	renderer->AddRect(whole, texture, whole, OPAQUE_WHITE, 1.0f);
}

void DrawTextureToContext(SRenderContext &context, CTexture *texture, const CVec2 &screenSize)
{
	// Changes the caller's context, and the alpha blending stays there after the call.
	context.SetBlendMode(BLEND_ALPHA);
	C2DQuadsRenderer renderer(context, screenSize, QUADS_TEXTURE);
	DrawWholeTexture(texture, &renderer);
}
} // namespace NGfx
