// Device state and drawing: the states are kept as the layer numbers them
// and turned into OpenGL state, vertex input and a fixed-function program
// right before each clear or draw.
#include <cmath>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>

#include "platform/debug_output.h"
#include "platform/gfxdevice/gfx_formats.h"
#include "platform/gfxdevice/gl/gl_device.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/gl_magnified.h"

namespace NGfxDevice
{
namespace
{
bool drawCounting = false;
SGlDrawCounts drawCounts;
bool drawTiming = false;
std::vector<SGlProgramTime> drawTimes;
} // namespace

void SetGlDrawTiming(bool on) { drawTiming = on; }
std::vector<SGlProgramTime> GetGlDrawTimes() { return drawTimes; }
void ResetGlDrawTimes() { drawTimes.clear(); }

void SetGlDrawCounting(bool on) { drawCounting = on; }
SGlDrawCounts GetGlDrawCounts() { return drawCounts; }
void ResetGlDrawCounts() { drawCounts = SGlDrawCounts(); }
} // namespace NGfxDevice

namespace NGfxDevice::NGl
{
namespace
{
float FloatOf(uint32_t bits)
{
	float value = 0;
	std::memcpy(&value, &bits, sizeof(value));
	return value;
}

// The processor time of the whole process, the rasteriser's threads included.
double ProcessCpuMilliseconds()
{
	timespec t{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
	return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void ColorOf(uint32_t argb, float out[4])
{
	out[0] = float((argb >> 16) & 0xff) / 255.0f;
	out[1] = float((argb >> 8) & 0xff) / 255.0f;
	out[2] = float(argb & 0xff) / 255.0f;
	out[3] = float(argb >> 24) / 255.0f;
}

GLenum CompareOf(uint32_t func)
{
	switch (func)
	{
	case CMP_NEVER:
		return GL_NEVER;
	case CMP_LESS:
		return GL_LESS;
	case CMP_EQUAL:
		return GL_EQUAL;
	case CMP_LESSEQUAL:
		return GL_LEQUAL;
	case CMP_GREATER:
		return GL_GREATER;
	case CMP_NOTEQUAL:
		return GL_NOTEQUAL;
	case CMP_GREATEREQUAL:
		return GL_GEQUAL;
	default:
		return GL_ALWAYS;
	}
}

GLenum BlendOf(uint32_t blend)
{
	switch (blend)
	{
	case BLEND_ZERO:
		return GL_ZERO;
	case BLEND_SRCCOLOR:
		return GL_SRC_COLOR;
	case BLEND_INVSRCCOLOR:
		return GL_ONE_MINUS_SRC_COLOR;
	case BLEND_SRCALPHA:
		return GL_SRC_ALPHA;
	case BLEND_INVSRCALPHA:
		return GL_ONE_MINUS_SRC_ALPHA;
	case BLEND_DESTALPHA:
		return GL_DST_ALPHA;
	case BLEND_INVDESTALPHA:
		return GL_ONE_MINUS_DST_ALPHA;
	case BLEND_DESTCOLOR:
		return GL_DST_COLOR;
	case BLEND_INVDESTCOLOR:
		return GL_ONE_MINUS_DST_COLOR;
	case BLEND_SRCALPHASAT:
		return GL_SRC_ALPHA_SATURATE;
	default:
		return GL_ONE;
	}
}

// A blend that leaves the target as it was (zero of the source, all of the
// target, added or subtracted from the target) for colour and alpha.
bool BlendKeepsTarget(const uint32_t *rs)
{
	const auto keeps = [](uint32_t source, uint32_t target, uint32_t op) {
		return source == BLEND_ZERO && target == BLEND_ONE && (op == BLENDOP_ADD || op == BLENDOP_REVSUBTRACT);
	};
	if (!keeps(rs[RS_SRCBLEND], rs[RS_DESTBLEND], rs[RS_BLENDOP]))
		return false;
	return rs[RS_SEPARATEALPHABLENDENABLE] == 0 || keeps(rs[RS_SRCBLENDALPHA], rs[RS_DESTBLENDALPHA], rs[RS_BLENDOPALPHA]);
}

GLenum BlendOpOf(uint32_t op)
{
	switch (op)
	{
	case BLENDOP_SUBTRACT:
		return GL_FUNC_SUBTRACT;
	case BLENDOP_REVSUBTRACT:
		return GL_FUNC_REVERSE_SUBTRACT;
	case BLENDOP_MIN:
		return GL_MIN;
	case BLENDOP_MAX:
		return GL_MAX;
	default:
		return GL_FUNC_ADD;
	}
}

GLenum StencilOpOf(uint32_t op)
{
	switch (op)
	{
	case STENCILOP_ZERO:
		return GL_ZERO;
	case STENCILOP_REPLACE:
		return GL_REPLACE;
	case STENCILOP_INCRSAT:
		return GL_INCR;
	case STENCILOP_DECRSAT:
		return GL_DECR;
	case STENCILOP_INVERT:
		return GL_INVERT;
	case STENCILOP_INCR:
		return GL_INCR_WRAP;
	case STENCILOP_DECR:
		return GL_DECR_WRAP;
	default:
		return GL_KEEP;
	}
}

GLenum AddressOf(uint32_t address)
{
	switch (address)
	{
	case TADDRESS_MIRROR:
	case TADDRESS_MIRRORONCE:
		return GL_MIRRORED_REPEAT;
	case TADDRESS_CLAMP:
		return GL_CLAMP_TO_EDGE;
	case TADDRESS_BORDER:
		return GL_CLAMP_TO_BORDER;
	default:
		return GL_REPEAT;
	}
}

// Size, type and normalisation of a declaration type.
struct SAttributeFormat
{
	GLint size;
	GLenum type;
	GLboolean normalized;
	uint8_t components;
};

bool AttributeFormatOf(uint8_t type, SAttributeFormat *out)
{
	switch (type)
	{
	case DECLTYPE_FLOAT1:
		*out = {1, GL_FLOAT, GL_FALSE, 1};
		return true;
	case DECLTYPE_FLOAT2:
		*out = {2, GL_FLOAT, GL_FALSE, 2};
		return true;
	case DECLTYPE_FLOAT3:
		*out = {3, GL_FLOAT, GL_FALSE, 3};
		return true;
	case DECLTYPE_FLOAT4:
		*out = {4, GL_FLOAT, GL_FALSE, 4};
		return true;
	case DECLTYPE_D3DCOLOR:
		// Bytes blue, green, red, alpha.
		*out = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4};
		return true;
	case DECLTYPE_UBYTE4:
		*out = {4, GL_UNSIGNED_BYTE, GL_FALSE, 4};
		return true;
	case DECLTYPE_SHORT2:
		*out = {2, GL_SHORT, GL_FALSE, 2};
		return true;
	case DECLTYPE_SHORT4:
		*out = {4, GL_SHORT, GL_FALSE, 4};
		return true;
	case DECLTYPE_UBYTE4N:
		*out = {4, GL_UNSIGNED_BYTE, GL_TRUE, 4};
		return true;
	case DECLTYPE_SHORT2N:
		*out = {2, GL_SHORT, GL_TRUE, 2};
		return true;
	case DECLTYPE_SHORT4N:
		*out = {4, GL_SHORT, GL_TRUE, 4};
		return true;
	case DECLTYPE_USHORT2N:
		*out = {2, GL_UNSIGNED_SHORT, GL_TRUE, 2};
		return true;
	case DECLTYPE_USHORT4N:
		*out = {4, GL_UNSIGNED_SHORT, GL_TRUE, 4};
		return true;
	case DECLTYPE_FLOAT16_2:
		*out = {2, GL_HALF_FLOAT, GL_FALSE, 2};
		return true;
	case DECLTYPE_FLOAT16_4:
		*out = {4, GL_HALF_FLOAT, GL_FALSE, 4};
		return true;
	default:
		return false;
	}
}

// Where an element goes in the fixed-function program; -1 for elements it does not read.
int LocationOf(const SVertexElement &element)
{
	switch (element.usage)
	{
	case DECLUSAGE_POSITION:
	case DECLUSAGE_POSITIONT:
		return element.usageIndex == 0 ? int(ATTRIB_POSITION) : -1;
	case DECLUSAGE_NORMAL:
		return element.usageIndex == 0 ? int(ATTRIB_NORMAL) : -1;
	case DECLUSAGE_COLOR:
		return element.usageIndex < 2 ? int(ATTRIB_DIFFUSE) + element.usageIndex : -1;
	case DECLUSAGE_TEXCOORD:
		return element.usageIndex < 8 ? int(ATTRIB_TEXCOORD0) + element.usageIndex : -1;
	case DECLUSAGE_TANGENT:
		return element.usageIndex < 2 ? int(ATTRIB_TANGENT0) + element.usageIndex : -1;
	case DECLUSAGE_BLENDWEIGHT:
		return element.usageIndex == 0 ? int(ATTRIB_BLENDWEIGHT) : -1;
	default:
		return -1;
	}
}

// Gauss-Jordan with partial pivoting; false for a singular matrix.
bool InvertMatrix(const SGfxMatrix &source, SGfxMatrix *out)
{
	double a[4][8];
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 8; ++c)
			a[r][c] = c < 4 ? source.m[r][c] : (c - 4 == r ? 1.0 : 0.0);
	for (int c = 0; c < 4; ++c)
	{
		int pivot = c;
		for (int r = c + 1; r < 4; ++r)
			if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
				pivot = r;
		if (std::fabs(a[pivot][c]) < 1e-12)
			return false;
		for (int k = 0; k < 8; ++k)
			std::swap(a[c][k], a[pivot][k]);
		const double scale = 1.0 / a[c][c];
		for (int k = 0; k < 8; ++k)
			a[c][k] *= scale;
		for (int r = 0; r < 4; ++r)
		{
			if (r == c)
				continue;
			const double f = a[r][c];
			for (int k = 0; k < 8; ++k)
				a[r][k] -= f * a[c][k];
		}
	}
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			out->m[r][c] = float(a[r][c + 4]);
	return true;
}

void MultiplyRowMajor(const SGfxMatrix &a, const SGfxMatrix &b, SGfxMatrix *out)
{
	SGfxMatrix result;
	for (int row = 0; row < 4; ++row)
	{
		for (int column = 0; column < 4; ++column)
		{
			float sum = 0;
			for (int k = 0; k < 4; ++k)
				sum += a.m[row][k] * b.m[k][column];
			result.m[row][column] = sum;
		}
	}
	*out = result;
}

// The OpenGL mode of a primitive type and how many vertices (or indices)
// primitiveCount primitives of it take; false for an unknown type.
bool PrimitiveVerticesOf(uint32_t type, uint32_t primitiveCount, GLenum *mode, uint32_t *count)
{
	switch (type)
	{
	case PT_POINTLIST:
		*mode = GL_POINTS;
		*count = primitiveCount;
		return true;
	case PT_LINELIST:
		*mode = GL_LINES;
		*count = primitiveCount * 2;
		return true;
	case PT_LINESTRIP:
		*mode = GL_LINE_STRIP;
		*count = primitiveCount + 1;
		return true;
	case PT_TRIANGLELIST:
		*mode = GL_TRIANGLES;
		*count = primitiveCount * 3;
		return true;
	case PT_TRIANGLESTRIP:
		*mode = GL_TRIANGLE_STRIP;
		*count = primitiveCount + 2;
		return true;
	case PT_TRIANGLEFAN:
		*mode = GL_TRIANGLE_FAN;
		*count = primitiveCount + 2;
		return true;
	default:
		return false;
	}
}

void AddElement(std::vector<SVertexElement> *elements, uint16_t *offset, uint8_t type, uint8_t usage, uint8_t usageIndex, uint16_t bytes)
{
	elements->push_back(SVertexElement{0, *offset, type, DECLMETHOD_DEFAULT, usage, usageIndex});
	*offset = uint16_t(*offset + bytes);
}
} // namespace

// --- Targets and scene ---------------------------------------------------------------------

TGfxResult CGlDevice::SetRenderTarget(uint32_t index, IGfxSurface *surface)
{
	if (index != 0)
		return surface == nullptr ? GFX_OK : GFXERR_INVALIDCALL;
	CGlSurface *target = GetSurfaceFor(surface);
	if (target == nullptr || (target->Describe().usage & USAGE_RENDERTARGET) == 0)
		return GFXERR_INVALIDCALL;
	renderTarget = target;
	targetsDirty = true;
	// A new target brings a viewport and a scissor rectangle of its own size.
	const SSurfaceDesc desc = target->Describe();
	viewport = SGfxViewport{0, 0, desc.width, desc.height, 0.0f, 1.0f};
	scissor = SGfxRect{0, 0, int32_t(desc.width), int32_t(desc.height)};
	statesDirty = true;
	return GFX_OK;
}

TGfxResult CGlDevice::GetRenderTarget(uint32_t index, IGfxSurface **surface)
{
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	if (index != 0 || !renderTarget)
		return GFXERR_NOTFOUND;
	*surface = renderTarget.Get();
	(*surface)->AddRef();
	return GFX_OK;
}

TGfxResult CGlDevice::SetDepthStencilSurface(IGfxSurface *surface)
{
	CGlSurface *depth = nullptr;
	if (surface != nullptr)
	{
		depth = GetSurfaceFor(surface);
		if (depth == nullptr || !IsDepthFormat(depth->Describe().format))
			return GFXERR_INVALIDCALL;
	}
	depthStencil = depth;
	targetsDirty = true;
	statesDirty = true;
	return GFX_OK;
}

TGfxResult CGlDevice::GetDepthStencilSurface(IGfxSurface **surface)
{
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	if (!depthStencil)
		return GFXERR_NOTFOUND;
	*surface = depthStencil.Get();
	(*surface)->AddRef();
	return GFX_OK;
}

bool CGlDevice::BindTargets()
{
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
	if (!targetsDirty)
		return true;
	if (!renderTarget || !renderTarget->Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0))
		return false;
	glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
	if (depthStencil)
	{
		const bool stencil = GetStencilBits(depthStencil->Describe().format) > 0;
		depthStencil->Attach(GL_DRAW_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT);
	}
	const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
	if (status != GL_FRAMEBUFFER_COMPLETE)
	{
		NPlatform::OutputDebugText(("OpenGL device: the render target and depth surface cannot be drawn together (status 0x" +
			std::to_string(status) + ")\n").c_str());
		return false;
	}
	targetsDirty = false;
	return true;
}

TGfxResult CGlDevice::BeginScene()
{
	if (inScene)
		return GFXERR_INVALIDCALL;
	inScene = true;
	return GFX_OK;
}

TGfxResult CGlDevice::EndScene()
{
	if (!inScene)
		return GFXERR_INVALIDCALL;
	inScene = false;
	if (MakeCurrent())
		glFlush();
	return GFX_OK;
}

TGfxResult CGlDevice::Clear(uint32_t rectCount, const SGfxRect *rects, uint32_t flags, uint32_t color, float z, uint32_t stencil)
{
	if ((rectCount != 0 && rects == nullptr) || (flags & (CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL)) == 0)
		return GFXERR_INVALIDCALL;
	if (!MakeCurrent())
		return GFXERR_DEVICELOST;
	if (!BindTargets())
		return GFXERR_INVALIDCALL;
	// Parts the targets lack are left out.
	if (!depthStencil)
		flags &= ~uint32_t(CLEAR_ZBUFFER | CLEAR_STENCIL);
	else if (GetStencilBits(depthStencil->Describe().format) == 0)
		flags &= ~uint32_t(CLEAR_STENCIL);
	GLbitfield mask = 0;
	if ((flags & CLEAR_TARGET) != 0)
		mask |= GL_COLOR_BUFFER_BIT;
	if ((flags & CLEAR_ZBUFFER) != 0)
		mask |= GL_DEPTH_BUFFER_BIT;
	if ((flags & CLEAR_STENCIL) != 0)
		mask |= GL_STENCIL_BUFFER_BIT;
	if (mask == 0)
		return GFX_OK;
	float rgba[4];
	ColorOf(color, rgba);
	glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
	glClearDepth(std::clamp(z, 0.0f, 1.0f));
	glClearStencil(GLint(stencil & 0xff));
	// Clears ignore the write masks but keep to the viewport (and the scissor rectangle when it is on).
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	glDepthMask(GL_TRUE);
	glStencilMask(0xff);
	glEnable(GL_SCISSOR_TEST);
	SGfxRect bounds{int32_t(viewport.x), int32_t(viewport.y), int32_t(viewport.x + viewport.width), int32_t(viewport.y + viewport.height)};
	if (renderStates[RS_SCISSORTESTENABLE] != 0)
		bounds = SGfxRect{std::max(bounds.left, scissor.left), std::max(bounds.top, scissor.top), std::min(bounds.right, scissor.right),
			std::min(bounds.bottom, scissor.bottom)};
	const uint32_t count = rectCount == 0 ? 1 : rectCount;
	for (uint32_t i = 0; i < count; ++i)
	{
		SGfxRect area = bounds;
		if (rectCount != 0)
			area = SGfxRect{std::max(bounds.left, rects[i].left), std::max(bounds.top, rects[i].top), std::min(bounds.right, rects[i].right),
				std::min(bounds.bottom, rects[i].bottom)};
		if (area.right <= area.left || area.bottom <= area.top)
			continue;
		glScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
		glClear(mask);
		if (drawCounting)
		{
			++drawCounts.clears;
			drawCounts.clearedPixels += uint64_t(area.right - area.left) * uint64_t(area.bottom - area.top);
		}
	}
	statesDirty = true;
	return GFX_OK;
}

TGfxResult CGlDevice::SetViewport(const SGfxViewport *value)
{
	if (value == nullptr || value->width == 0 || value->height == 0)
		return GFXERR_INVALIDCALL;
	viewport = *value;
	statesDirty = true;
	return GFX_OK;
}

TGfxResult CGlDevice::GetViewport(SGfxViewport *value)
{
	if (value == nullptr)
		return GFXERR_INVALIDCALL;
	*value = viewport;
	return GFX_OK;
}

TGfxResult CGlDevice::SetScissorRect(const SGfxRect *rect)
{
	if (rect == nullptr)
		return GFXERR_INVALIDCALL;
	scissor = *rect;
	statesDirty = true;
	return GFX_OK;
}

// --- Fixed-function state ---------------------------------------------------------------------

TGfxResult CGlDevice::SetClipPlane(uint32_t index, const float *plane)
{
	if (plane == nullptr || index >= 6)
		return GFXERR_INVALIDCALL;
	std::copy(plane, plane + 4, clipPlanes[index]);
	return GFX_OK;
}

TGfxResult CGlDevice::SetTransform(uint32_t state, const SGfxMatrix *matrix)
{
	if (matrix == nullptr)
		return GFXERR_INVALIDCALL;
	transforms[state] = *matrix;
	return GFX_OK;
}

TGfxResult CGlDevice::GetTransform(uint32_t state, SGfxMatrix *matrix)
{
	if (matrix == nullptr)
		return GFXERR_INVALIDCALL;
	auto found = transforms.find(state);
	*matrix = found != transforms.end() ? found->second : SGfxMatrix();
	return GFX_OK;
}

TGfxResult CGlDevice::SetMaterial(const SGfxMaterial *value)
{
	if (value == nullptr)
		return GFXERR_INVALIDCALL;
	material = *value;
	return GFX_OK;
}

TGfxResult CGlDevice::GetMaterial(SGfxMaterial *value)
{
	if (value == nullptr)
		return GFXERR_INVALIDCALL;
	*value = material;
	return GFX_OK;
}

TGfxResult CGlDevice::SetRenderState(uint32_t state, uint32_t value)
{
	if (state >= RENDER_STATE_COUNT)
		return GFXERR_INVALIDCALL;
	renderStates[state] = value;
	statesDirty = true;
	return GFX_OK;
}

TGfxResult CGlDevice::GetRenderState(uint32_t state, uint32_t *value)
{
	if (state >= RENDER_STATE_COUNT || value == nullptr)
		return GFXERR_INVALIDCALL;
	*value = renderStates[state];
	return GFX_OK;
}

TGfxResult CGlDevice::SetTexture(uint32_t stage, IGfxBaseTexture *texture)
{
	// Stages beyond the eight the pipeline has are taken and ignored.
	if (stage >= TEXTURE_STAGE_COUNT)
		return GFX_OK;
	if (texture != nullptr && dynamic_cast<CGlTexture *>(texture) == nullptr && dynamic_cast<CGlCubeTexture *>(texture) == nullptr)
		return GFXERR_INVALIDCALL;
	textures[stage] = texture;
	return GFX_OK;
}

TGfxResult CGlDevice::GetTexture(uint32_t stage, IGfxBaseTexture **texture)
{
	if (texture == nullptr)
		return GFXERR_INVALIDCALL;
	*texture = stage < TEXTURE_STAGE_COUNT ? textures[stage].Get() : nullptr;
	if (*texture != nullptr)
		(*texture)->AddRef();
	return GFX_OK;
}

TGfxResult CGlDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
	if (stage >= TEXTURE_STAGE_COUNT || type >= TEXTURE_STAGE_STATE_COUNT)
		return GFXERR_INVALIDCALL;
	stageStates[stage][type] = value;
	return GFX_OK;
}

TGfxResult CGlDevice::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t *value)
{
	if (stage >= TEXTURE_STAGE_COUNT || type >= TEXTURE_STAGE_STATE_COUNT || value == nullptr)
		return GFXERR_INVALIDCALL;
	*value = stageStates[stage][type];
	return GFX_OK;
}

TGfxResult CGlDevice::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value)
{
	if (type >= SAMPLER_STATE_COUNT)
		return GFXERR_INVALIDCALL;
	if (sampler < TEXTURE_STAGE_COUNT)
	{
		samplerStates[sampler][type] = value;
		samplersDirty = true;
	}
	return GFX_OK;
}

TGfxResult CGlDevice::GetSamplerState(uint32_t sampler, uint32_t type, uint32_t *value)
{
	if (sampler >= TEXTURE_STAGE_COUNT || type >= SAMPLER_STATE_COUNT || value == nullptr)
		return GFXERR_INVALIDCALL;
	*value = samplerStates[sampler][type];
	return GFX_OK;
}

TGfxResult CGlDevice::ValidateDevice(uint32_t *passes)
{
	if (passes != nullptr)
		*passes = 0;
	for (uint32_t stage = 0; stage < TEXTURE_STAGE_COUNT && stageStates[stage][TSS_COLOROP] != TOP_DISABLE; ++stage)
	{
		const uint32_t color = stageStates[stage][TSS_COLOROP];
		const uint32_t alpha = stageStates[stage][TSS_ALPHAOP];
		if (color == TOP_PREMODULATE || color > TOP_LERP)
			return GFXERR_UNSUPPORTEDCOLOROPERATION;
		if (alpha == TOP_PREMODULATE || alpha > TOP_LERP)
			return GFXERR_UNSUPPORTEDALPHAOPERATION;
	}
	if (passes != nullptr)
		*passes = 1;
	return GFX_OK;
}

// --- Vertex input and programs ------------------------------------------------------------------

TGfxResult CGlDevice::SetVertexDeclaration(IGfxVertexDeclaration *value)
{
	CGlVertexDeclaration *glDeclaration = dynamic_cast<CGlVertexDeclaration *>(value);
	if (value != nullptr && glDeclaration == nullptr)
		return GFXERR_INVALIDCALL;
	declaration = glDeclaration;
	if (glDeclaration != nullptr)
		fvf = 0;
	return GFX_OK;
}

TGfxResult CGlDevice::SetFVF(uint32_t value)
{
	fvf = value;
	if (value != 0)
		declaration.Reset();
	return GFX_OK;
}

TGfxResult CGlDevice::SetVertexShader(IGfxVertexShader *shader)
{
	CGlVertexShader *glShader = dynamic_cast<CGlVertexShader *>(shader);
	if (shader != nullptr && glShader == nullptr)
		return GFXERR_INVALIDCALL;
	vertexShader = glShader;
	return GFX_OK;
}

TGfxResult CGlDevice::SetPixelShader(IGfxPixelShader *shader)
{
	CGlPixelShader *glShader = dynamic_cast<CGlPixelShader *>(shader);
	if (shader != nullptr && glShader == nullptr)
		return GFXERR_INVALIDCALL;
	pixelShader = glShader;
	return GFX_OK;
}

TGfxResult CGlDevice::SetVertexShaderConstantF(uint32_t startRegister, const float *data, uint32_t registerCount)
{
	if (data == nullptr || startRegister > VERTEX_CONSTANT_LIMIT || registerCount > VERTEX_CONSTANT_LIMIT - startRegister)
		return GFXERR_INVALIDCALL;
	std::copy(data, data + registerCount * 4, vertexConstants.begin() + startRegister * 4);
	return GFX_OK;
}

TGfxResult CGlDevice::SetPixelShaderConstantF(uint32_t startRegister, const float *data, uint32_t registerCount)
{
	if (data == nullptr || startRegister > PIXEL_CONSTANT_LIMIT || registerCount > PIXEL_CONSTANT_LIMIT - startRegister)
		return GFXERR_INVALIDCALL;
	std::copy(data, data + registerCount * 4, pixelConstants.begin() + startRegister * 4);
	return GFX_OK;
}

TGfxResult CGlDevice::SetStreamSource(uint32_t stream, IGfxVertexBuffer *buffer, uint32_t offset, uint32_t stride)
{
	if (stream >= 16)
		return GFXERR_INVALIDCALL;
	CGlVertexBuffer *glBuffer = dynamic_cast<CGlVertexBuffer *>(buffer);
	if (buffer != nullptr && glBuffer == nullptr)
		return GFXERR_INVALIDCALL;
	streams[stream].buffer = glBuffer;
	streams[stream].offset = offset;
	streams[stream].stride = stride;
	return GFX_OK;
}

TGfxResult CGlDevice::SetIndices(IGfxIndexBuffer *buffer)
{
	CGlIndexBuffer *glBuffer = dynamic_cast<CGlIndexBuffer *>(buffer);
	if (buffer != nullptr && glBuffer == nullptr)
		return GFXERR_INVALIDCALL;
	indices = glBuffer;
	return GFX_OK;
}

const std::vector<SVertexElement> &CGlDevice::GetVertexElements()
{
	if (declaration)
		return declaration->GetList();
	if (fvfElementsOf == fvf)
		return fvfElements;
	// A flexible vertex format in stream 0, in the order its bits give.
	fvfElements.clear();
	fvfElementsOf = fvf;
	uint16_t offset = 0;
	const uint32_t position = fvf & 0x400e;
	if (position == FVF_XYZ)
		AddElement(&fvfElements, &offset, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0, 12);
	else if (position == FVF_XYZRHW)
		AddElement(&fvfElements, &offset, DECLTYPE_FLOAT4, DECLUSAGE_POSITIONT, 0, 16);
	else if (position >= 0x6 && position <= 0xe)
	{
		// Positions with blend weights: the weights are skipped.
		AddElement(&fvfElements, &offset, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0, 12);
		offset = uint16_t(offset + ((position - 0x4) / 2) * 4);
	}
	if ((fvf & FVF_NORMAL) != 0)
		AddElement(&fvfElements, &offset, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0, 12);
	if ((fvf & FVF_PSIZE) != 0)
		AddElement(&fvfElements, &offset, DECLTYPE_FLOAT1, DECLUSAGE_PSIZE, 0, 4);
	if ((fvf & FVF_DIFFUSE) != 0)
		AddElement(&fvfElements, &offset, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0, 4);
	if ((fvf & FVF_SPECULAR) != 0)
		AddElement(&fvfElements, &offset, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 1, 4);
	const uint32_t sets = std::min<uint32_t>((fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT, 8);
	for (uint32_t set = 0; set < sets; ++set)
	{
		static constexpr uint8_t TYPES[4] = {DECLTYPE_FLOAT2, DECLTYPE_FLOAT3, DECLTYPE_FLOAT4, DECLTYPE_FLOAT1};
		static constexpr uint16_t BYTES[4] = {8, 12, 16, 4};
		const uint32_t code = (fvf >> (16 + set * 2)) & 3;
		AddElement(&fvfElements, &offset, TYPES[code], DECLUSAGE_TEXCOORD, uint8_t(set), BYTES[code]);
	}
	return fvfElements;
}

// --- Drawing ------------------------------------------------------------------------------------

void CGlDevice::ApplyRenderStates()
{
	const uint32_t *rs = renderStates;
	glViewport(GLint(viewport.x), GLint(viewport.y), GLsizei(viewport.width), GLsizei(viewport.height));
	glDepthRange(viewport.minZ, viewport.maxZ);
	if (rs[RS_SCISSORTESTENABLE] != 0)
	{
		glEnable(GL_SCISSOR_TEST);
		glScissor(scissor.left, scissor.top, std::max(0, scissor.right - scissor.left), std::max(0, scissor.bottom - scissor.top));
	}
	else
		glDisable(GL_SCISSOR_TEST);
	// Depth: with the test off nothing is written either.
	if (rs[RS_ZENABLE] != ZB_FALSE && depthStencil)
		glEnable(GL_DEPTH_TEST);
	else
		glDisable(GL_DEPTH_TEST);
	glDepthMask(rs[RS_ZWRITEENABLE] != 0 ? GL_TRUE : GL_FALSE);
	glDepthFunc(CompareOf(rs[RS_ZFUNC]));
	// A blend that keeps the target is drawn with colour writes off instead:
	// the same picture without reading and blending every pixel.
	const bool keepsTarget = rs[RS_ALPHABLENDENABLE] != 0 && BlendKeepsTarget(rs);
	if (rs[RS_ALPHABLENDENABLE] != 0 && !keepsTarget)
	{
		glEnable(GL_BLEND);
		if (rs[RS_SEPARATEALPHABLENDENABLE] != 0)
		{
			glBlendFuncSeparate(BlendOf(rs[RS_SRCBLEND]), BlendOf(rs[RS_DESTBLEND]), BlendOf(rs[RS_SRCBLENDALPHA]), BlendOf(rs[RS_DESTBLENDALPHA]));
			glBlendEquationSeparate(BlendOpOf(rs[RS_BLENDOP]), BlendOpOf(rs[RS_BLENDOPALPHA]));
		}
		else
		{
			glBlendFunc(BlendOf(rs[RS_SRCBLEND]), BlendOf(rs[RS_DESTBLEND]));
			glBlendEquation(BlendOpOf(rs[RS_BLENDOP]));
		}
		float factor[4];
		ColorOf(rs[RS_BLENDFACTOR], factor);
		glBlendColor(factor[0], factor[1], factor[2], factor[3]);
	}
	else
		glDisable(GL_BLEND);
	// Triangles that run clockwise on the screen face the viewer; rows are
	// counted from the top, so to OpenGL those run counter-clockwise.
	glFrontFace(GL_CCW);
	if (rs[RS_CULLMODE] == CULL_CW)
	{
		glEnable(GL_CULL_FACE);
		glCullFace(GL_FRONT);
	}
	else if (rs[RS_CULLMODE] == CULL_CCW)
	{
		glEnable(GL_CULL_FACE);
		glCullFace(GL_BACK);
	}
	else
		glDisable(GL_CULL_FACE);
	glPolygonMode(GL_FRONT_AND_BACK, rs[RS_FILLMODE] == FILL_POINT ? GL_POINT : rs[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE : GL_FILL);
	if (rs[RS_STENCILENABLE] != 0)
	{
		glEnable(GL_STENCIL_TEST);
		const GLint ref = GLint(rs[RS_STENCILREF] & 0xff);
		const GLuint readMask = rs[RS_STENCILMASK] & 0xff;
		glStencilFuncSeparate(GL_FRONT, CompareOf(rs[RS_STENCILFUNC]), ref, readMask);
		glStencilOpSeparate(GL_FRONT, StencilOpOf(rs[RS_STENCILFAIL]), StencilOpOf(rs[RS_STENCILZFAIL]), StencilOpOf(rs[RS_STENCILPASS]));
		if (rs[RS_TWOSIDEDSTENCILMODE] != 0)
		{
			glStencilFuncSeparate(GL_BACK, CompareOf(rs[RS_CCW_STENCILFUNC]), ref, readMask);
			glStencilOpSeparate(GL_BACK, StencilOpOf(rs[RS_CCW_STENCILFAIL]), StencilOpOf(rs[RS_CCW_STENCILZFAIL]), StencilOpOf(rs[RS_CCW_STENCILPASS]));
		}
		else
		{
			glStencilFuncSeparate(GL_BACK, CompareOf(rs[RS_STENCILFUNC]), ref, readMask);
			glStencilOpSeparate(GL_BACK, StencilOpOf(rs[RS_STENCILFAIL]), StencilOpOf(rs[RS_STENCILZFAIL]), StencilOpOf(rs[RS_STENCILPASS]));
		}
		glStencilMask(rs[RS_STENCILWRITEMASK] & 0xff);
	}
	else
		glDisable(GL_STENCIL_TEST);
	const uint32_t write = keepsTarget ? 0u : rs[RS_COLORWRITEENABLE];
	glColorMask((write & COLORWRITE_RED) != 0, (write & COLORWRITE_GREEN) != 0, (write & COLORWRITE_BLUE) != 0, (write & COLORWRITE_ALPHA) != 0);
	const float slope = FloatOf(rs[RS_SLOPESCALEDEPTHBIAS]);
	const float bias = FloatOf(rs[RS_DEPTHBIAS]);
	if (slope != 0.0f || bias != 0.0f)
	{
		// The bias is in depth units; OpenGL counts steps of a 24-bit buffer.
		glEnable(GL_POLYGON_OFFSET_FILL);
		glPolygonOffset(slope, bias * float(1 << 24));
	}
	else
		glDisable(GL_POLYGON_OFFSET_FILL);
	if (rs[RS_MULTISAMPLEANTIALIAS] != 0)
		glEnable(GL_MULTISAMPLE);
	else
		glDisable(GL_MULTISAMPLE);
	glEnable(GL_PROGRAM_POINT_SIZE);
	statesDirty = false;
}

namespace
{
GLenum MinFilterOf(const uint32_t *ss)
{
	const bool minLinear = ss[SAMP_MINFILTER] >= TEXF_LINEAR;
	if (ss[SAMP_MIPFILTER] == TEXF_POINT)
		return minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
	if (ss[SAMP_MIPFILTER] >= TEXF_LINEAR)
		return minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
	return minLinear ? GL_LINEAR : GL_NEAREST;
}
} // namespace

void CGlDevice::ApplySamplers()
{
	for (uint32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage)
	{
		const uint32_t *ss = samplerStates[stage];
		const GLuint sampler = samplers[stage];
		glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(AddressOf(ss[SAMP_ADDRESSU])));
		glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(AddressOf(ss[SAMP_ADDRESSV])));
		glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(AddressOf(ss[SAMP_ADDRESSW])));
		glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(MinFilterOf(ss)));
		glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, ss[SAMP_MAGFILTER] >= TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
		glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, FloatOf(ss[SAMP_MIPMAPLODBIAS]));
		glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(ss[SAMP_MAXMIPLEVEL]));
		float border[4];
		ColorOf(ss[SAMP_BORDERCOLOR], border);
		glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
		if (features.anisotropic)
		{
			const bool anisotropic = ss[SAMP_MINFILTER] == TEXF_ANISOTROPIC || ss[SAMP_MAGFILTER] == TEXF_ANISOTROPIC;
			const float amount = anisotropic ? std::clamp(float(ss[SAMP_MAXANISOTROPY]), 1.0f, features.maxAnisotropy) : 1.0f;
			glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, amount);
		}
		glBindSampler(stage, sampler);
	}
	samplersDirty = false;
}

uint8_t CGlDevice::BindStageTexture(uint32_t stage)
{
	glActiveTexture(GL_TEXTURE0 + stage);
	IGfxBaseTexture *bound = textures[stage].Get();
	if (auto *texture = dynamic_cast<CGlTexture *>(bound); texture != nullptr && texture->GetStore()->GetOwner() == this)
	{
		const GLuint name = texture->GetStore()->GetGlName();
		glBindTexture(GL_TEXTURE_2D, name);
		return name != 0 ? 1 : 0;
	}
	if (auto *cube = dynamic_cast<CGlCubeTexture *>(bound); cube != nullptr && cube->GetStore()->GetOwner() == this)
	{
		const GLuint name = cube->GetStore()->GetGlName();
		glBindTexture(GL_TEXTURE_CUBE_MAP, name);
		return name != 0 ? 2 : 0;
	}
	return 0;
}

bool CGlDevice::PrepareDraw(const SVertexSource *override)
{
	if (!BindTargets())
		return false;
	if (statesDirty)
		ApplyRenderStates();
	if (samplersDirty)
		ApplySamplers();
	SFfKey key;
	glBindVertexArray(vertexArray);
	for (GLuint attribute = 0; attribute < ATTRIB_COUNT; ++attribute)
		glDisableVertexAttribArray(attribute);
	bool hasPosition = false;
	for (const SVertexElement &element : GetVertexElements())
	{
		const int location = LocationOf(element);
		SAttributeFormat format;
		if (location < 0 || !AttributeFormatOf(element.type, &format))
			continue;
		SVertexSource source;
		if (override != nullptr && element.stream == 0)
			source = *override;
		else
		{
			const SStream &stream = streams[element.stream];
			if (!stream.buffer || stream.buffer->GetStore()->GetOwner() != this)
				return false;
			source = SVertexSource{stream.buffer->GetStore()->GetGlName(), stream.offset, stream.stride};
		}
		glBindBuffer(GL_ARRAY_BUFFER, source.buffer);
		glEnableVertexAttribArray(GLuint(location));
		glVertexAttribPointer(GLuint(location), format.size, format.type, format.normalized, GLsizei(source.stride),
			reinterpret_cast<const void *>(uintptr_t(source.offset + element.offset)));
		switch (location)
		{
		case ATTRIB_POSITION:
			hasPosition = true;
			key.pretransformed = element.usage == DECLUSAGE_POSITIONT ? 1 : 0;
			break;
		case ATTRIB_NORMAL:
			key.hasNormal = 1;
			break;
		case ATTRIB_DIFFUSE:
			key.hasDiffuse = 1;
			break;
		case ATTRIB_SPECULAR:
			key.hasSpecular = 1;
			break;
		case ATTRIB_TANGENT0:
		case ATTRIB_TANGENT1:
			// Read only by the numbered vertex programs.
			break;
		case ATTRIB_BLENDWEIGHT:
			key.hasBlendWeight = 1;
			break;
		default:
			key.texCoordSize[location - ATTRIB_TEXCOORD0] = format.components;
			break;
		}
	}
	if (!hasPosition)
		return false;
	const uint32_t *rs = renderStates;
	key.colorVertex = rs[RS_COLORVERTEX] != 0 ? 1 : 0;
	key.ambientSource = uint8_t(rs[RS_AMBIENTMATERIALSOURCE]);
	key.emissiveSource = uint8_t(rs[RS_EMISSIVEMATERIALSOURCE]);
	key.alphaFunc = rs[RS_ALPHATESTENABLE] != 0 ? uint8_t(rs[RS_ALPHAFUNC]) : uint8_t(CMP_ALWAYS);
	key.clipPlaneMask = key.pretransformed != 0 ? uint8_t(0) : uint8_t(rs[RS_CLIPPLANEENABLE] & 0x3f);
	// Pixel fog by the table mode, else by the vertex mode (both computed per pixel here).
	if (rs[RS_FOGENABLE] != 0)
	{
		const uint32_t mode = rs[RS_FOGTABLEMODE] != FOG_NONE ? rs[RS_FOGTABLEMODE] : rs[RS_FOGVERTEXMODE];
		key.fogMode = mode <= FOG_LINEAR ? uint8_t(mode) : uint8_t(0);
	}
	// The vertex half: a written program, a lighting set-up over the
	// constant transform, or the fixed-function stage as the states say.
	const SGlVertexProgram *vertexProgram = vertexShader ? &vertexShader->GetProgram() : nullptr;
	uint32_t vertexTexCoords = 0;
	if (vertexProgram != nullptr && !vertexProgram->generated)
	{
		key.vertexProgram = uint8_t(vertexProgram->number);
		vertexTexCoords = vertexProgram->texCoordCount;
	}
	else if (vertexProgram != nullptr)
	{
		key.constantTransform = 1;
		key.lighting = vertexProgram->lighting;
		key.diffuseSource = vertexProgram->diffuseSource;
	}
	else
	{
		key.lighting = rs[RS_LIGHTING] != 0 ? 1 : 0;
		key.diffuseSource = uint8_t(rs[RS_DIFFUSEMATERIALSOURCE]);
		// One to three weights blend two to four world matrices.
		if (key.hasBlendWeight != 0 && key.pretransformed == 0 && rs[RS_VERTEXBLEND] >= 1 && rs[RS_VERTEXBLEND] <= 3)
			key.blendWeights = uint8_t(rs[RS_VERTEXBLEND]);
	}
	// The pixel half: a written program, a program's own stage settings, or
	// the stages as set (up to the first disabled one).
	const SGlPixelProgram *pixelProgram = pixelShader ? &pixelShader->GetProgram() : nullptr;
	uint32_t samplerCount = 0;
	uint32_t pixelTexCoords = 0;
	if (pixelProgram != nullptr && pixelProgram->stages == nullptr)
	{
		key.pixelProgram = uint8_t(pixelProgram->number);
		samplerCount = pixelProgram->samplerCount;
		pixelTexCoords = pixelProgram->texCoordCount;
		const int32_t fog = pixelProgram->fogOfWarRegister;
		if (fog >= 0 && size_t(4 * fog + 1) < pixelConstants.size())
			key.fogOfWarOff = pixelConstants[size_t(4 * fog + 1)] == 0.0f ? 1 : 0;
	}
	else if (pixelProgram != nullptr)
	{
		for (uint32_t stage = 0; stage < pixelProgram->stageCount; ++stage)
		{
			const SGlStageOps &ops = pixelProgram->stages[stage];
			SFfStage &st = key.stages[stage];
			st.colorOp = ops.colorOp;
			st.colorArg[1] = ops.colorArg1;
			st.colorArg[2] = ops.colorArg2;
			st.alphaOp = ops.alphaOp;
			st.alphaArg[1] = ops.alphaArg1;
			st.alphaArg[2] = ops.alphaArg2;
			st.resultArg = TA_CURRENT;
		}
		key.stageCount = uint8_t(pixelProgram->stageCount);
		samplerCount = pixelProgram->stageCount;
		pixelTexCoords = pixelProgram->stageCount;
	}
	else
	{
		key.specularEnable = rs[RS_SPECULARENABLE] != 0 ? 1 : 0;
		for (uint32_t stage = 0; stage < TEXTURE_STAGE_COUNT && stageStates[stage][TSS_COLOROP] != TOP_DISABLE; ++stage)
		{
			const uint32_t *ts = stageStates[stage];
			SFfStage &st = key.stages[stage];
			st.colorOp = uint8_t(ts[TSS_COLOROP]);
			st.colorArg[0] = uint8_t(ts[TSS_COLORARG0]);
			st.colorArg[1] = uint8_t(ts[TSS_COLORARG1]);
			st.colorArg[2] = uint8_t(ts[TSS_COLORARG2]);
			st.alphaOp = uint8_t(ts[TSS_ALPHAOP]);
			st.alphaArg[0] = uint8_t(ts[TSS_ALPHAARG0]);
			st.alphaArg[1] = uint8_t(ts[TSS_ALPHAARG1]);
			st.alphaArg[2] = uint8_t(ts[TSS_ALPHAARG2]);
			st.resultArg = uint8_t(ts[TSS_RESULTARG]);
			key.stageCount = uint8_t(stage + 1);
		}
		samplerCount = key.stageCount;
		pixelTexCoords = key.stageCount;
	}
	key.texCoordCount = uint8_t(std::max<uint32_t>({1, vertexTexCoords, pixelTexCoords}));
	// Where each passed texture coordinate comes from (for the generated
	// vertex halves): the stage's coordinate set and transform, or for a
	// lighting set-up set n on stage n with its transform on stage 0.
	for (uint32_t stage = 0; stage < key.texCoordCount && key.vertexProgram == 0; ++stage)
	{
		const uint32_t *ts = stageStates[stage];
		SFfStage &st = key.stages[stage];
		if (vertexProgram != nullptr)
		{
			st.texCoordIndex = uint8_t(stage);
			st.transformCount = stage == 0 ? vertexProgram->textureTransform : 0;
			st.projected = 0;
			continue;
		}
		st.texCoordIndex = uint8_t(ts[TSS_TEXCOORDINDEX] & 7);
		st.transformCount = uint8_t(ts[TSS_TEXTURETRANSFORMFLAGS] & 0xff);
		st.projected = (ts[TSS_TEXTURETRANSFORMFLAGS] & TTFF_PROJECTED) != 0 ? 1 : 0;
	}
	for (uint32_t stage = 0; stage < samplerCount && stage < TEXTURE_STAGE_COUNT; ++stage)
		key.stages[stage].textureKind = BindStageTexture(stage);
	const SFfProgram *program = programs->Get(key);
	if (program == nullptr)
		return false;
	glUseProgram(program->program);
	SGfxMatrix worldView;
	SGfxMatrix worldViewProj;
	SGfxMatrix world;
	SGfxMatrix view;
	SGfxMatrix projection;
	GetTransform(TS_WORLD, &world);
	GetTransform(TS_VIEW, &view);
	GetTransform(TS_PROJECTION, &projection);
	MultiplyRowMajor(world, view, &worldView);
	MultiplyRowMajor(worldView, projection, &worldViewProj);
	// Row-major matrices read as column-major are their transposes: the
	// program multiplies row vectors, as the layer's callers do.
	glUniformMatrix4fv(program->worldViewProj, 1, GL_FALSE, &worldViewProj.m[0][0]);
	if (key.blendWeights != 0)
	{
		SGfxMatrix viewProjection;
		MultiplyRowMajor(view, projection, &viewProjection);
		SGfxMatrix blended[4];
		for (int i = 0; i <= key.blendWeights; ++i)
		{
			SGfxMatrix worldI;
			GetTransform(TS_WORLD + i, &worldI);
			MultiplyRowMajor(worldI, viewProjection, &blended[i]);
		}
		glUniformMatrix4fv(program->blendTransforms, key.blendWeights + 1, GL_FALSE, &blended[0].m[0][0]);
	}
	glUniform4f(program->viewport, float(viewport.x), float(viewport.y), float(viewport.width), float(viewport.height));
	const int texCoords = std::min(InterfaceTexCoords(key), int(TEXTURE_STAGE_COUNT));
	{
		SGfxMatrix textureMatrices[TEXTURE_STAGE_COUNT];
		float constants[TEXTURE_STAGE_COUNT][4];
		for (int stage = 0; stage < texCoords; ++stage)
		{
			GetTransform(TS_TEXTURE0 + stage, &textureMatrices[stage]);
			ColorOf(stageStates[stage][TSS_CONSTANT], constants[stage]);
		}
		glUniformMatrix4fv(program->texMatrix, texCoords, GL_FALSE, &textureMatrices[0].m[0][0]);
		glUniform4fv(program->stageConstant, texCoords, constants[0]);
		float bumpEnv[TEXTURE_STAGE_COUNT][4] = {};
		float bumpLuminance[TEXTURE_STAGE_COUNT][4] = {};
		for (uint32_t stage = 0; stage < key.stageCount && stage < TEXTURE_STAGE_COUNT; ++stage)
		{
			const uint32_t *ts = stageStates[stage];
			bumpEnv[stage][0] = FloatOf(ts[TSS_BUMPENVMAT00]);
			bumpEnv[stage][1] = FloatOf(ts[TSS_BUMPENVMAT01]);
			bumpEnv[stage][2] = FloatOf(ts[TSS_BUMPENVMAT10]);
			bumpEnv[stage][3] = FloatOf(ts[TSS_BUMPENVMAT11]);
			bumpLuminance[stage][0] = FloatOf(ts[TSS_BUMPENVLSCALE]);
			bumpLuminance[stage][1] = FloatOf(ts[TSS_BUMPENVLOFFSET]);
		}
		glUniform4fv(program->bumpEnv, GLsizei(TEXTURE_STAGE_COUNT), bumpEnv[0]);
		glUniform4fv(program->bumpLuminance, GLsizei(TEXTURE_STAGE_COUNT), bumpLuminance[0]);
	}
	glUniform4fv(program->materialDiffuse, 1, &material.diffuse.r);
	glUniform4fv(program->materialAmbient, 1, &material.ambient.r);
	glUniform4fv(program->materialEmissive, 1, &material.emissive.r);
	float color[4];
	ColorOf(rs[RS_AMBIENT], color);
	glUniform4fv(program->ambient, 1, color);
	// With a pixel program the texture factor is its constant c0.
	if (pixelProgram != nullptr)
		glUniform4fv(program->textureFactor, 1, &pixelConstants[0]);
	else
	{
		ColorOf(rs[RS_TEXTUREFACTOR], color);
		glUniform4fv(program->textureFactor, 1, color);
	}
	if (program->vertexConstantCount != 0)
		glUniform4fv(program->vertexConstants, GLsizei(program->vertexConstantCount), vertexConstants.data());
	if (key.pixelProgram != 0)
		glUniform4fv(program->pixelConstants, GLsizei(PS_CONSTANT_COUNT), pixelConstants.data());
	glUniform1f(program->alphaRef, float(rs[RS_ALPHAREF] & 0xff));
	// User clip planes: as given for vertex programs (clip space), moved
	// from world space to clip space for the fixed-function stage.
	float planes[6][4] = {};
	SGfxMatrix viewProjInverse;
	SGfxMatrix viewProj;
	MultiplyRowMajor(view, projection, &viewProj);
	const bool worldPlanes = vertexProgram == nullptr && key.clipPlaneMask != 0 && InvertMatrix(viewProj, &viewProjInverse);
	for (int i = 0; i < 6; ++i)
	{
		const bool on = ((key.clipPlaneMask >> i) & 1) != 0;
		if (on)
			glEnable(GLenum(GL_CLIP_DISTANCE0 + i));
		else
			glDisable(GLenum(GL_CLIP_DISTANCE0 + i));
		for (int r = 0; r < 4 && on; ++r)
		{
			if (!worldPlanes)
				planes[i][r] = clipPlanes[i][r];
			else
				for (int c = 0; c < 4; ++c)
					planes[i][r] += viewProjInverse.m[r][c] * clipPlanes[i][c];
		}
	}
	if (key.clipPlaneMask != 0)
		glUniform4fv(program->clipPlanes, 6, &planes[0][0]);
	if (key.fogMode != 0)
	{
		const float fog[4] = {FloatOf(rs[RS_FOGSTART]), FloatOf(rs[RS_FOGEND]), FloatOf(rs[RS_FOGDENSITY]), 0.0f};
		glUniform4fv(program->fog, 1, fog);
		ColorOf(rs[RS_FOGCOLOR], color);
		glUniform4fv(program->fogColor, 1, color);
	}
	glUniform1f(program->pointSize, std::clamp(FloatOf(rs[RS_POINTSIZE]), 1.0f, 64.0f));
	return true;
}

// The draw issued a few times, each waited for on both sides: the quickest
// run is the draw's own cost on a busy machine (a blended draw repeated
// changes the picture, which a timed frame does not keep).
void CGlDevice::TimeDraw(const std::function<void()> &issue)
{
	constexpr int RUNS = 5;
	double wall = 1e30, cpu = 1e30;
	GLuint pixels = 0;
	if (timingQuery == 0)
		glGenQueries(1, &timingQuery);
	for (int run = 0; run < RUNS; ++run)
	{
		glFinish();
		const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
		const double startCpu = ProcessCpuMilliseconds();
		if (run == 0)
			glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, timingQuery);
		issue();
		if (run == 0)
			glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
		glFinish();
		wall = std::min(wall, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
		cpu = std::min(cpu, ProcessCpuMilliseconds() - startCpu);
	}
	glGetQueryObjectuiv(timingQuery, GL_QUERY_RESULT, &pixels);
	AddDrawTime(wall, cpu);
	drawTimes.back().pixels += pixels;
}

void CGlDevice::AddDrawTime(double milliseconds, double cpuMilliseconds)
{
	const uint32_t pixel = pixelShader ? pixelShader->GetNumber() : 0xFFFFFFFFu;
	const uint32_t vertex = vertexShader ? vertexShader->GetNumber() : 0xFFFFFFFFu;
	auto row = std::find_if(drawTimes.begin(), drawTimes.end(),
		[&](const SGlProgramTime &t) { return t.pixelProgram == pixel && t.vertexProgram == vertex; });
	if (row == drawTimes.end())
	{
		drawTimes.push_back(SGlProgramTime{pixel, vertex, 0, 0, 0});
		row = drawTimes.end() - 1;
	}
	// The row drawn last goes to the back, where the caller adds its pixels.
	std::rotate(row, row + 1, drawTimes.end());
	++drawTimes.back().draws;
	drawTimes.back().milliseconds += milliseconds;
	drawTimes.back().cpuMilliseconds += cpuMilliseconds;
}

void CGlDevice::BeginCountedDraw()
{
	if (countQuery == 0)
		glGenQueries(1, &countQuery);
	glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, countQuery);
}

void CGlDevice::EndCountedDraw()
{
	glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
	GLuint64 pixels = 0;
	glGetQueryObjectui64v(countQuery, GL_QUERY_RESULT, &pixels);
	++drawCounts.draws;
	drawCounts.pixels += pixels;
	if (renderStates[RS_ALPHABLENDENABLE] != 0 && !BlendKeepsTarget(renderStates))
	{
		++drawCounts.blendedDraws;
		drawCounts.blendedPixels += pixels;
	}
}

GLint CGlDevice::UnmippedMinFilter(uint32_t count, GLenum indexType, size_t indexOffset, int32_t baseVertex, uint32_t firstVertex)
{
	const SGlVertexProgram *program = vertexShader ? &vertexShader->GetProgram() : nullptr;
	const uint32_t *ss = samplerStates[0];
	const GLenum minFilter = MinFilterOf(ss);
	// Mipmaps in use from the base level, no bias, no anisotropy.
	if (program == nullptr || program->generated || program->texCoord0ScaleRegister < 0 || minFilter == GL_LINEAR || minFilter == GL_NEAREST ||
		ss[SAMP_MAXMIPLEVEL] != 0 || ss[SAMP_MIPMAPLODBIAS] != 0 || ss[SAMP_MINFILTER] > TEXF_LINEAR || ss[SAMP_MAGFILTER] > TEXF_LINEAR)
		return 0;
	const auto *texture = dynamic_cast<CGlTexture *>(textures[0].Get());
	if (texture == nullptr || texture->GetStore()->GetOwner() != this || texture->GetStore()->GetLevels() < 2)
		return 0;
	const size_t scale = 4 * size_t(program->texCoord0ScaleRegister);
	if (vertexConstants.size() < 4 * 14 || scale >= vertexConstants.size())
		return 0;
	SMagnifiedTriangles draw;
	bool position = false, texCoord = false;
	for (const SVertexElement &element : GetVertexElements())
	{
		const bool isPosition = element.usage == DECLUSAGE_POSITION && element.usageIndex == 0 && (element.type == DECLTYPE_FLOAT3 || element.type == DECLTYPE_FLOAT4);
		const bool shortTexCoords = element.type == DECLTYPE_SHORT2 || element.type == DECLTYPE_SHORT4;
		const bool isTexCoord = element.usage == DECLUSAGE_TEXCOORD && element.usageIndex == 0 &&
			((element.type >= DECLTYPE_FLOAT2 && element.type <= DECLTYPE_FLOAT4) || shortTexCoords);
		if (!isPosition && !isTexCoord)
			continue;
		const SStream &stream = streams[element.stream];
		if (!stream.buffer || stream.buffer->GetStore()->GetOwner() != this || stream.buffer->GetStore()->ReadBytes() == nullptr)
			return 0;
		const uint8_t *bytes = stream.buffer->GetStore()->ReadBytes() + stream.offset;
		// Both from one stream.
		if ((draw.vertices != nullptr && draw.vertices != bytes) || stream.offset > stream.buffer->GetStore()->GetDesc().size)
			return 0;
		draw.vertices = bytes;
		draw.vertexBytes = stream.buffer->GetStore()->GetDesc().size - stream.offset;
		draw.stride = stream.stride;
		(isPosition ? draw.positionOffset : draw.texCoordOffset) = element.offset;
		(isPosition ? position : texCoord) = true;
		draw.shortTexCoords = draw.shortTexCoords || (isTexCoord && shortTexCoords);
	}
	if (!position || !texCoord)
		return 0;
	if (indexType != 0)
	{
		if (!indices || indices->GetStore()->GetOwner() != this || indices->GetStore()->ReadBytes() == nullptr)
			return 0;
		draw.indices = indices->GetStore()->ReadBytes();
		draw.indexBytes = indices->GetStore()->GetDesc().size;
		draw.wideIndices = indexType == GL_UNSIGNED_INT;
		draw.firstIndex = uint32_t(indexOffset / (draw.wideIndices ? 4 : 2));
		draw.baseVertex = baseVertex;
	}
	else
		draw.firstIndex = firstVertex;
	draw.indexCount = count;
	draw.transform = &vertexConstants[4 * 10];
	draw.texCoordScale = vertexConstants[scale];
	draw.viewportWidth = float(viewport.width);
	draw.viewportHeight = float(viewport.height);
	draw.textureWidth = float(texture->GetStore()->GetLevelWidth(0));
	draw.textureHeight = float(texture->GetStore()->GetLevelHeight(0));
	if (MaxTexelsPerPixel(draw, MAGNIFIED_TEXELS_PER_PIXEL) > MAGNIFIED_TEXELS_PER_PIXEL)
		return 0;
	return ss[SAMP_MAGFILTER] >= TEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
}

TGfxResult CGlDevice::Draw(uint32_t type, uint32_t primitiveCount, uint32_t firstVertex, GLenum indexType, size_t indexOffset, int32_t baseVertex,
	const SVertexSource *override)
{
	GLenum mode = GL_TRIANGLES;
	uint32_t count = 0;
	if (!PrimitiveVerticesOf(type, primitiveCount, &mode, &count))
		return GFXERR_INVALIDCALL;
	if (primitiveCount == 0)
		return GFX_OK;
	if (!MakeCurrent())
		return GFXERR_DEVICELOST;
	if (!PrepareDraw(override))
		return GFXERR_INVALIDCALL;
	const GLint unmipped = override == nullptr && mode == GL_TRIANGLES ? UnmippedMinFilter(count, indexType, indexOffset, baseVertex, firstVertex) : 0;
	if (unmipped != 0)
		glSamplerParameteri(samplers[0], GL_TEXTURE_MIN_FILTER, unmipped);
	if (drawCounting)
		BeginCountedDraw();
	const auto issue = [&] {
		if (indexType == 0)
			glDrawArrays(mode, GLint(firstVertex), GLsizei(count));
		else
			glDrawElementsBaseVertex(mode, GLsizei(count), indexType, reinterpret_cast<const void *>(indexOffset), baseVertex);
	};
	if (drawTiming)
		TimeDraw(issue);
	else
		issue();
	if (drawCounting)
	{
		EndCountedDraw();
		drawCounts.unmippedDraws += unmipped != 0 ? 1 : 0;
	}
	if (unmipped != 0)
		glSamplerParameteri(samplers[0], GL_TEXTURE_MIN_FILTER, GLint(MinFilterOf(samplerStates[0])));
	return GFX_OK;
}

TGfxResult CGlDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount)
{
	return Draw(type, primitiveCount, startVertex, 0, 0, 0, nullptr);
}

TGfxResult CGlDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t, uint32_t, uint32_t startIndex, uint32_t primitiveCount)
{
	if (!indices || indices->GetStore()->GetOwner() != this)
		return GFXERR_INVALIDCALL;
	if (!MakeCurrent())
		return GFXERR_DEVICELOST;
	const bool wide = indices->GetStore()->GetDesc().format == FMT_INDEX32;
	glBindVertexArray(vertexArray);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->GetStore()->GetGlName());
	return Draw(type, primitiveCount, 0, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, size_t(startIndex) * (wide ? 4 : 2), baseVertex, nullptr);
}

TGfxResult CGlDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void *vertices, uint32_t stride)
{
	if (vertices == nullptr || stride == 0)
		return GFXERR_INVALIDCALL;
	GLenum mode = GL_TRIANGLES;
	uint32_t count = 0;
	if (!PrimitiveVerticesOf(type, primitiveCount, &mode, &count))
		return GFXERR_INVALIDCALL;
	if (!MakeCurrent())
		return GFXERR_DEVICELOST;
	glBindBuffer(GL_ARRAY_BUFFER, streamingVertices);
	glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(count) * stride), vertices, GL_STREAM_DRAW);
	const SVertexSource source{streamingVertices, 0, stride};
	const TGfxResult result = Draw(type, primitiveCount, 0, 0, 0, 0, &source);
	// As after any draw from user memory, stream 0 is unset.
	streams[0] = SStream();
	return result;
}

TGfxResult CGlDevice::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount, const void *indexData,
	uint32_t indexFormat, const void *vertices, uint32_t stride)
{
	if (indexData == nullptr || vertices == nullptr || stride == 0 || (indexFormat != FMT_INDEX16 && indexFormat != FMT_INDEX32))
		return GFXERR_INVALIDCALL;
	GLenum mode = GL_TRIANGLES;
	uint32_t count = 0;
	if (!PrimitiveVerticesOf(type, primitiveCount, &mode, &count))
		return GFXERR_INVALIDCALL;
	if (!MakeCurrent())
		return GFXERR_DEVICELOST;
	const bool wide = indexFormat == FMT_INDEX32;
	glBindVertexArray(vertexArray);
	glBindBuffer(GL_ARRAY_BUFFER, streamingVertices);
	glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(minIndex + vertexCount) * stride), vertices, GL_STREAM_DRAW);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamingIndices);
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(count) * (wide ? 4 : 2)), indexData, GL_STREAM_DRAW);
	const SVertexSource source{streamingVertices, 0, stride};
	const TGfxResult result = Draw(type, primitiveCount, 0, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, 0, 0, &source);
	streams[0] = SStream();
	indices.Reset();
	return result;
}
} // namespace NGfxDevice::NGl
