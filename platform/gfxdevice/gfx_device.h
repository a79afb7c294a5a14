#pragma once
// The device: one per window; state, resources, draw calls, presentation,
// reset, gamma, queries and access to the back and front buffers. Calls
// follow the conventions of the resources: out-pointers receive a new
// reference; failures return a negative result and leave out-pointers null.
//
// Device loss: while the device is lost TestCooperativeLevel answers
// GFXERR_DEVICELOST and Present fails with it; once the device can be
// restored it answers GFXERR_DEVICENOTRESET, and Reset (after every
// default-pool resource has been released) brings it back.
#include "platform/gfxdevice/gfx_resources.h"

namespace NGfxDevice
{
class IGfxSystem;

class IGfxDevice : public IGfxObject
{
public:
	// --- Device and presentation ---
	virtual TGfxResult TestCooperativeLevel() = 0;
	// Bytes of texture memory still free (an estimate).
	virtual uint32_t GetAvailableTextureMem() = 0;
	virtual TGfxResult EvictManagedResources() = 0;
	virtual TGfxResult GetSystem(IGfxSystem **system) = 0;
	virtual TGfxResult GetDeviceCaps(SGfxCaps *caps) = 0;
	virtual TGfxResult GetDisplayMode(uint32_t swapChain, SDisplayModeDesc *mode) = 0;
	// A failed reset leaves the device lost until the next successful one.
	virtual TGfxResult Reset(SPresentParameters *parameters) = 0;
	// Source and destination rectangles and the dirty region may be null;
	// a null window presents to the device window.
	virtual TGfxResult Present(const SGfxRect *sourceRect, const SGfxRect *destRect, void *destWindow, const void *dirtyRegion) = 0;
	virtual TGfxResult GetBackBuffer(uint32_t swapChain, uint32_t index, IGfxSurface **surface) = 0;
	virtual void SetGammaRamp(uint32_t swapChain, uint32_t flags, const SGammaRamp *ramp) = 0;
	virtual void GetGammaRamp(uint32_t swapChain, SGammaRamp *ramp) = 0;
	virtual TGfxResult SetSoftwareVertexProcessing(bool software) = 0;
	virtual bool GetSoftwareVertexProcessing() = 0;

	// --- Resources ---
	virtual TGfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, IGfxTexture **texture) = 0;
	virtual TGfxResult CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, IGfxCubeTexture **texture) = 0;
	virtual TGfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool, IGfxVertexBuffer **buffer) = 0;
	virtual TGfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool, IGfxIndexBuffer **buffer) = 0;
	virtual TGfxResult CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, uint32_t multiSampleQuality, bool lockable, IGfxSurface **surface) = 0;
	virtual TGfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, uint32_t multiSampleQuality, bool discard, IGfxSurface **surface) = 0;
	virtual TGfxResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool, IGfxSurface **surface) = 0;
	virtual TGfxResult CreateVertexDeclaration(const SVertexElement *elements, IGfxVertexDeclaration **declaration) = 0;
	// number: the vertex or pixel program's number; version: the version word wanted.
	virtual TGfxResult CreateVertexShader(uint32_t number, uint32_t version, IGfxVertexShader **shader) = 0;
	virtual TGfxResult CreatePixelShader(uint32_t number, uint32_t version, IGfxPixelShader **shader) = 0;
	virtual TGfxResult CreateQuery(uint32_t type, IGfxQuery **query) = 0;

	// --- Copies between surfaces ---
	// System-memory source into a default-pool destination; destPoint null is (0, 0).
	virtual TGfxResult UpdateSurface(IGfxSurface *source, const SGfxRect *sourceRect, IGfxSurface *dest, const SGfxPoint *destPoint) = 0;
	virtual TGfxResult UpdateTexture(IGfxBaseTexture *source, IGfxBaseTexture *dest) = 0;
	// Render target into a system-memory surface of the same size and format.
	virtual TGfxResult GetRenderTargetData(IGfxSurface *renderTarget, IGfxSurface *dest) = 0;
	// The displayed image into an A8R8G8B8 system-memory or scratch surface
	// of the display mode's size.
	virtual TGfxResult GetFrontBufferData(uint32_t swapChain, IGfxSurface *dest) = 0;
	virtual TGfxResult StretchRect(IGfxSurface *source, const SGfxRect *sourceRect, IGfxSurface *dest, const SGfxRect *destRect, uint32_t filter) = 0;
	virtual TGfxResult ColorFill(IGfxSurface *surface, const SGfxRect *rect, uint32_t color) = 0;

	// --- Targets and scene ---
	virtual TGfxResult SetRenderTarget(uint32_t index, IGfxSurface *surface) = 0;
	virtual TGfxResult GetRenderTarget(uint32_t index, IGfxSurface **surface) = 0;
	virtual TGfxResult SetDepthStencilSurface(IGfxSurface *surface) = 0;
	virtual TGfxResult GetDepthStencilSurface(IGfxSurface **surface) = 0;
	virtual TGfxResult BeginScene() = 0;
	virtual TGfxResult EndScene() = 0;
	// rects null clears the whole viewport; color is ARGB.
	virtual TGfxResult Clear(uint32_t rectCount, const SGfxRect *rects, uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
	virtual TGfxResult SetViewport(const SGfxViewport *viewport) = 0;
	virtual TGfxResult GetViewport(SGfxViewport *viewport) = 0;
	virtual TGfxResult SetScissorRect(const SGfxRect *rect) = 0;

	// --- Fixed-function state ---
	virtual TGfxResult SetTransform(uint32_t state, const SGfxMatrix *matrix) = 0;
	virtual TGfxResult GetTransform(uint32_t state, SGfxMatrix *matrix) = 0;
	// User clip plane 0..5 (a, b, c, d): world space for the fixed-function
	// stage, clip space for vertex programs; on where RS_CLIPPLANEENABLE has its bit.
	virtual TGfxResult SetClipPlane(uint32_t index, const float *plane) = 0;
	virtual TGfxResult SetMaterial(const SGfxMaterial *material) = 0;
	virtual TGfxResult GetMaterial(SGfxMaterial *material) = 0;
	virtual TGfxResult SetRenderState(uint32_t state, uint32_t value) = 0;
	virtual TGfxResult GetRenderState(uint32_t state, uint32_t *value) = 0;
	virtual TGfxResult SetTexture(uint32_t stage, IGfxBaseTexture *texture) = 0;
	virtual TGfxResult GetTexture(uint32_t stage, IGfxBaseTexture **texture) = 0;
	virtual TGfxResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
	virtual TGfxResult GetTextureStageState(uint32_t stage, uint32_t type, uint32_t *value) = 0;
	virtual TGfxResult SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
	virtual TGfxResult GetSamplerState(uint32_t sampler, uint32_t type, uint32_t *value) = 0;
	// Whether the current state can be drawn in one pass.
	virtual TGfxResult ValidateDevice(uint32_t *passes) = 0;

	// --- Vertex input and programs ---
	virtual TGfxResult SetVertexDeclaration(IGfxVertexDeclaration *declaration) = 0;
	virtual TGfxResult SetFVF(uint32_t fvf) = 0;
	virtual TGfxResult SetVertexShader(IGfxVertexShader *shader) = 0;
	virtual TGfxResult SetPixelShader(IGfxPixelShader *shader) = 0;
	// Four floats per register.
	virtual TGfxResult SetVertexShaderConstantF(uint32_t startRegister, const float *data, uint32_t registerCount) = 0;
	virtual TGfxResult SetPixelShaderConstantF(uint32_t startRegister, const float *data, uint32_t registerCount) = 0;
	virtual TGfxResult SetStreamSource(uint32_t stream, IGfxVertexBuffer *buffer, uint32_t offset, uint32_t stride) = 0;
	virtual TGfxResult SetIndices(IGfxIndexBuffer *buffer) = 0;

	// --- Drawing ---
	virtual TGfxResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
	virtual TGfxResult DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount) = 0;
	virtual TGfxResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void *vertices, uint32_t stride) = 0;
	// indexFormat FMT_INDEX16 or FMT_INDEX32.
	virtual TGfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount, const void *indices, uint32_t indexFormat, const void *vertices, uint32_t stride) = 0;
};
} // namespace NGfxDevice
