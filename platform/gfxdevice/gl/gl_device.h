#pragma once
// The OpenGL device. Everything the program draws goes into framebuffers of
// our own: the back buffer is a texture (or a multisampled renderbuffer)
// of the presentation size. Images are kept with their first row at the top,
// as the layer's callers lay them out in memory: draws flip the vertical
// clip axis so that a framebuffer's row 0 is the top row, and only the final
// pass to the window turns the picture over. Present copies the back buffer
// into the front image, runs the gamma ramp over it into the shown image and
// puts that on the window (a headless device keeps it for reading).
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gfxdevice/gfx_device.h"
#include "platform/gfxdevice/gl/gl_context.h"
#include "platform/gfxdevice/gl/gl_fixed_function.h"
#include "platform/gfxdevice/gl/gl_present_pacer.h"
#include "platform/gfxdevice/gl/gl_programs.h"
#include "platform/gfxdevice/gl/gl_resources.h"

namespace NGfxDevice::NGl
{
class CGlSystem;

// What the driver offers, read once per context.
struct SGlFeatures
{
	bool s3tc = false;
	// A rasteriser on the processor (Mesa's llvmpipe or softpipe): compressed
	// textures are kept decoded, which it samples several times faster.
	bool decodeBlocks = false;
	bool textureStorage = false;
	// Anisotropic filtering, never on a rasteriser on the processor.
	bool anisotropic = false;
	// Immutable buffer storage that stays mapped while drawn from.
	bool bufferStorage = false;
	int32_t maxSamples = 0;
	int32_t maxTextureSize = 0;
	float maxAnisotropy = 1;
	// Bytes of video memory the backend lets default-pool resources take.
	uint64_t videoMemoryBytes = 0;
};
SGlFeatures ReadGlFeatures();

class CGlDevice : public IGfxDevice
{
public:
	static constexpr uint32_t VERTEX_CONSTANT_LIMIT = 256;
	static constexpr uint32_t PIXEL_CONSTANT_LIMIT = 224;

	CGlDevice(CGlSystem *system, std::unique_ptr<CGlContext> context, void *window, uint32_t behaviorFlags);
	~CGlDevice() override;
	// Makes the back buffer and the state for the parameters (also Reset's work).
	TGfxResult Initialise(SPresentParameters *parameters);

	// --- IGfxDevice ---
	TGfxResult TestCooperativeLevel() override;
	uint32_t GetAvailableTextureMem() override;
	TGfxResult EvictManagedResources() override;
	TGfxResult GetSystem(IGfxSystem **system) override;
	TGfxResult GetDeviceCaps(SGfxCaps *caps) override;
	TGfxResult GetDisplayMode(uint32_t swapChain, SDisplayModeDesc *mode) override;
	TGfxResult Reset(SPresentParameters *parameters) override;
	TGfxResult Present(const SGfxRect *sourceRect, const SGfxRect *destRect, void *destWindow, const void *dirtyRegion) override;
	TGfxResult GetBackBuffer(uint32_t swapChain, uint32_t index, IGfxSurface **surface) override;
	void SetGammaRamp(uint32_t swapChain, uint32_t flags, const SGammaRamp *ramp) override;
	void GetGammaRamp(uint32_t swapChain, SGammaRamp *ramp) override;
	TGfxResult SetSoftwareVertexProcessing(bool software) override;
	bool GetSoftwareVertexProcessing() override { return softwareVertexProcessing; }

	TGfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, IGfxTexture **texture) override;
	TGfxResult CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, IGfxCubeTexture **texture) override;
	TGfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool, IGfxVertexBuffer **buffer) override;
	TGfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool, IGfxIndexBuffer **buffer) override;
	TGfxResult CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, uint32_t multiSampleQuality, bool lockable, IGfxSurface **surface) override;
	TGfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, uint32_t multiSampleQuality, bool discard, IGfxSurface **surface) override;
	TGfxResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool, IGfxSurface **surface) override;
	TGfxResult CreateVertexDeclaration(const SVertexElement *elements, IGfxVertexDeclaration **declaration) override;
	TGfxResult CreateVertexShader(uint32_t number, uint32_t version, IGfxVertexShader **shader) override;
	TGfxResult CreatePixelShader(uint32_t number, uint32_t version, IGfxPixelShader **shader) override;
	TGfxResult CreateQuery(uint32_t type, IGfxQuery **query) override;

	TGfxResult UpdateSurface(IGfxSurface *source, const SGfxRect *sourceRect, IGfxSurface *dest, const SGfxPoint *destPoint) override;
	TGfxResult UpdateTexture(IGfxBaseTexture *source, IGfxBaseTexture *dest) override;
	TGfxResult GetRenderTargetData(IGfxSurface *renderTarget, IGfxSurface *dest) override;
	TGfxResult GetFrontBufferData(uint32_t swapChain, IGfxSurface *dest) override;
	TGfxResult StretchRect(IGfxSurface *source, const SGfxRect *sourceRect, IGfxSurface *dest, const SGfxRect *destRect, uint32_t filter) override;
	TGfxResult ColorFill(IGfxSurface *surface, const SGfxRect *rect, uint32_t color) override;

	TGfxResult SetRenderTarget(uint32_t index, IGfxSurface *surface) override;
	TGfxResult GetRenderTarget(uint32_t index, IGfxSurface **surface) override;
	TGfxResult SetDepthStencilSurface(IGfxSurface *surface) override;
	TGfxResult GetDepthStencilSurface(IGfxSurface **surface) override;
	TGfxResult BeginScene() override;
	TGfxResult EndScene() override;
	TGfxResult Clear(uint32_t rectCount, const SGfxRect *rects, uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
	TGfxResult SetViewport(const SGfxViewport *viewport) override;
	TGfxResult GetViewport(SGfxViewport *viewport) override;
	TGfxResult SetScissorRect(const SGfxRect *rect) override;

	TGfxResult SetTransform(uint32_t state, const SGfxMatrix *matrix) override;
	TGfxResult SetClipPlane(uint32_t index, const float *plane) override;
	TGfxResult GetTransform(uint32_t state, SGfxMatrix *matrix) override;
	TGfxResult SetMaterial(const SGfxMaterial *material) override;
	TGfxResult GetMaterial(SGfxMaterial *material) override;
	TGfxResult SetRenderState(uint32_t state, uint32_t value) override;
	TGfxResult GetRenderState(uint32_t state, uint32_t *value) override;
	TGfxResult SetTexture(uint32_t stage, IGfxBaseTexture *texture) override;
	TGfxResult GetTexture(uint32_t stage, IGfxBaseTexture **texture) override;
	TGfxResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
	TGfxResult GetTextureStageState(uint32_t stage, uint32_t type, uint32_t *value) override;
	TGfxResult SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
	TGfxResult GetSamplerState(uint32_t sampler, uint32_t type, uint32_t *value) override;
	TGfxResult ValidateDevice(uint32_t *passes) override;

	TGfxResult SetVertexDeclaration(IGfxVertexDeclaration *declaration) override;
	TGfxResult SetFVF(uint32_t fvf) override;
	TGfxResult SetVertexShader(IGfxVertexShader *shader) override;
	TGfxResult SetPixelShader(IGfxPixelShader *shader) override;
	TGfxResult SetVertexShaderConstantF(uint32_t startRegister, const float *data, uint32_t registerCount) override;
	TGfxResult SetPixelShaderConstantF(uint32_t startRegister, const float *data, uint32_t registerCount) override;
	TGfxResult SetStreamSource(uint32_t stream, IGfxVertexBuffer *buffer, uint32_t offset, uint32_t stride) override;
	TGfxResult SetIndices(IGfxIndexBuffer *buffer) override;

	TGfxResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
	TGfxResult DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount) override;
	TGfxResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void *vertices, uint32_t stride) override;
	TGfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount, const void *indices, uint32_t indexFormat, const void *vertices, uint32_t stride) override;

	// --- For the resources and the backend's own helpers ---
	bool MakeCurrent();
	const SGlFeatures &GetFeatures() const { return features; }
	void AddChild(CGlDeviceChild *child);
	void RemoveChild(CGlDeviceChild *child);
	void AccountBytes(int64_t bytes) { usedBytes += bytes; }
	// The shown image (after the gamma ramp) of the last Present, A8R8G8B8
	// rows from the top; false before the first Present.
	bool ReadPresentedImage(std::vector<uint32_t> *pixels, uint32_t *width, uint32_t *height);
	const char *GetContextKind() const { return context->GetKind(); }
	// An occlusion query opened its counting; any other open one closes first.
	void SetActiveOcclusionQuery(CGlQuery *query) { activeOcclusion = query; }
	CGlQuery *GetActiveOcclusionQuery() const { return activeOcclusion; }

private:
	struct SStream
	{
		TGfxPtr<CGlVertexBuffer> buffer;
		uint32_t offset = 0;
		uint32_t stride = 0;
	};
	// Where a draw's vertices come from: elements with their stream's buffer.
	struct SVertexSource
	{
		GLuint buffer = 0;
		uint32_t offset = 0;
		uint32_t stride = 0;
	};

	void SetDefaultStates();
	// Full screen or windowed on the window, and the swap interval.
	void ApplyWindowMode();
	bool CreateBackBuffer();
	void DeleteFrameObjects();
	TGfxResult CheckParameters(SPresentParameters *parameters) const;
	uint32_t SamplesOf(uint32_t multiSample, uint32_t quality) const;
	// The checks a new render target or depth surface passes (size, a format
	// the kind can use, a supported multisample type, a current context),
	// giving its OpenGL format and sample count.
	TGfxResult CheckTargetSurface(uint32_t width, uint32_t height, uint32_t format, bool depth, uint32_t multiSample, uint32_t multiSampleQuality,
		SGlFormat *glFormat, uint32_t *samples);

	// Binds the draw framebuffer with the current targets; false when unusable.
	bool BindTargets();
	// Binds a framebuffer that reads from the surface; false when it cannot.
	bool BindReadSurface(CGlSurface *surface);
	// Reads a colour surface's pixels in its own format (resolving multisampling).
	bool ReadSurfacePixels(CGlSurface *surface, uint8_t *dest, uint32_t pitch);
	void ApplyRenderStates();
	void ApplySamplers();
	// Binds the texture of a stage for a draw: 0 none, 1 a 2D texture, 2 a cube.
	uint8_t BindStageTexture(uint32_t stage);
	// Sets up targets, states, vertex input, textures and the program for a
	// draw; `override` replaces stream 0 (the UP draws).
	bool PrepareDraw(const SVertexSource *override);
	// The minification filter without mipmaps that samples stage 0 of the
	// draw as its mipmapped one does, when the texture is magnified on
	// every pixel (0 when it may not be).
	GLint UnmippedMinFilter(uint32_t count, GLenum indexType, size_t indexOffset, int32_t baseVertex, uint32_t firstVertex);
	// While draws are counted: the shaded pixels of the draw between the two.
	void BeginCountedDraw();
	void TimeDraw(const std::function<void()> &issue);
	void AddDrawTime(double milliseconds, double cpuMilliseconds);
	void EndCountedDraw();
	// glDrawArrays from firstVertex, or glDrawElementsBaseVertex when indexType is not 0.
	TGfxResult Draw(uint32_t type, uint32_t primitiveCount, uint32_t firstVertex, GLenum indexType, size_t indexOffset, int32_t baseVertex, const SVertexSource *override);
	// The vertex elements in force: the declaration's or the FVF's.
	const std::vector<SVertexElement> &GetVertexElements();
	CGlSurface *GetSurfaceFor(IGfxSurface *surface) const;
	void FinishPresentImage();

	TGfxPtr<CGlSystem> system;
	std::unique_ptr<CGlContext> context;
	void *window;
	uint32_t behavior;
	SGlFeatures features;
	SPresentParameters present;
	bool softwareVertexProcessing = false;
	bool inScene = false;
	std::set<CGlDeviceChild *> children;
	int64_t usedBytes = 0;

	// The back buffer, its depth-stencil surface and the images Present makes.
	TGfxPtr<CGlSurface> backBuffer;
	TGfxPtr<CGlSurface> autoDepth;
	GLuint frontTexture = 0;
	GLuint shownTexture = 0;
	bool presentedOnce = false;
	// Holds the window's presents to the display's refresh when the game asked
	// to wait for the retrace.
	CPresentPacer pacer;
	SGammaRamp gammaRamp;
	GLuint gammaTexture = 0;
	bool gammaDirty = true;
	// The ramp maps every level to itself: the shown image is the front one.
	bool gammaIdentity = false;
	GLuint ShownImage() const;

	// State as the layer sets it.
	uint32_t renderStates[RENDER_STATE_COUNT] = {};
	uint32_t stageStates[TEXTURE_STAGE_COUNT][TEXTURE_STAGE_STATE_COUNT] = {};
	uint32_t samplerStates[TEXTURE_STAGE_COUNT][SAMPLER_STATE_COUNT] = {};
	std::map<uint32_t, SGfxMatrix> transforms;
	SGfxMaterial material;
	SGfxViewport viewport;
	SGfxRect scissor;
	TGfxPtr<IGfxBaseTexture> textures[TEXTURE_STAGE_COUNT];
	SStream streams[16];
	TGfxPtr<CGlIndexBuffer> indices;
	TGfxPtr<CGlVertexDeclaration> declaration;
	uint32_t fvf = 0;
	std::vector<SVertexElement> fvfElements;
	uint32_t fvfElementsOf = 0xffffffffu;
	std::vector<float> vertexConstants;
	float clipPlanes[6][4] = {};
	std::vector<float> pixelConstants;
	// The numbered programs in force (null: that half is the fixed-function stage).
	TGfxPtr<CGlVertexShader> vertexShader;
	TGfxPtr<CGlPixelShader> pixelShader;
	TGfxPtr<CGlSurface> renderTarget;
	TGfxPtr<CGlSurface> depthStencil;
	bool targetsDirty = true;
	// OpenGL's state no longer matches the layer's (set by changes, clears and copies).
	bool statesDirty = true;
	bool samplersDirty = true;
	CGlQuery *activeOcclusion = nullptr;

	// OpenGL objects of the device.
	GLuint vertexArray = 0;
	GLuint drawFramebuffer = 0;
	GLuint readFramebuffer = 0;
	GLuint scratchFramebuffer = 0;
	GLuint samplers[TEXTURE_STAGE_COUNT] = {};
	GLuint streamingVertices = 0;
	GLuint streamingIndices = 0;
	GLuint countQuery = 0;
	GLuint timingQuery = 0;
	std::unique_ptr<CFixedFunctionPrograms> programs;
};
} // namespace NGfxDevice::NGl
