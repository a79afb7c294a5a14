/*
 * Declares a device that answers the IGfxDevice calls from tables in memory, with a plain record
 * for each draw it keeps and the states a device can be in. It is used in two steps: the
 * constructor takes the system, window and behaviour flags, then Initialise builds the surfaces
 * and can fail. The interface setters and draws go in on one side, and the inline watchers read
 * the same members back on the other without counting or logging anything. Resource totals sit in
 * the shared core, while bindings, constants, call counts, log and draws sit in the device itself.
 */
#pragma once
// The recording device: every call changes an in-memory model of the device
// (state tables, bindings, resources, the back and front buffers, the gamma
// ramp) and can be logged, so tests see exactly what the graphics code sent.
// Clears write the colour into the target; draws are recorded but not
// rasterised. Device loss is driven by the test: LoseDevice makes the device
// lost, MakeResettable lets Reset bring it back, and Reset refuses while any
// default-pool resource or reference to the back buffer is still held.
#include <map>
#include <string>
#include <vector>

#include "platform/gfxdevice/gfx_device.h"
#include "platform/gfxdevice/recording_resources.h"
#include "platform/gfxdevice/recording_system.h"

namespace NGfxDevice
{
// One draw as the device saw it.
struct SRecordedDraw
{
	uint32_t primitiveType = 0;
	// The two flags together tell the draw calls apart: both false for DrawPrimitive, only indexed
	// for DrawIndexedPrimitive, only userPointer for DrawPrimitiveUP, both true for
	// DrawIndexedPrimitiveUP.
	bool indexed = false;
	bool userPointer = false;
	// Signed, unlike its neighbours, because it is an offset added to the indices and may be
	// negative.
	int32_t baseVertex = 0;
	uint32_t minIndex = 0;
	uint32_t vertexCount = 0;
	uint32_t startIndex = 0;
	// Counts primitives, not vertices or indices: a triangle list of 2 primitives reads 6 indices.
	uint32_t primitiveCount = 0;
	// Program numbers bound (0: none), the vertex format, the index format.
	uint32_t vertexShader = 0;
	uint32_t pixelShader = 0;
	uint32_t fvf = 0;
	// Only a flag, as the record holds plain values and no references. It can therefore outlive
	// the objects that were bound, and keeping draws never stops a default-pool resource from
	// being released before Reset.
	bool hasDeclaration = false;
	uint32_t indexFormat = 0;
	// The render target's size.
	uint32_t targetWidth = 0;
	uint32_t targetHeight = 0;
};

// Operational comes first and is the state a new device starts in. Lost and not-reset are kept
// apart because a lost device cannot be reset until the test allows it.
enum ERecordingDeviceState : int32_t
{
	RDS_OPERATIONAL,
	RDS_LOST,
	RDS_NOT_RESET,
};

class CRecordingDevice : public IGfxDevice
{
public:
	// A constructor cannot return a result, so the work that may fail is left to Initialise, which
	// must be called and checked before the device is used. The system must not be null, since
	// GetRecordingSystem dereferences it.
	CRecordingDevice(CRecordingSystem *system, void *window, uint32_t behaviorFlags);
	~CRecordingDevice() override;
	// Builds the back buffer and depth surface for the parameters; a failure
	// leaves the device unusable (CreateDevice then drops it).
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
	// Answered straight from the field with no Count call, so it never shows up in GetCallCount.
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
	// Points at the four coefficients inside the device's own table, so a later change to that
	// plane shows through the pointer. Index 5 is the last plane; 6 and above give null.
	const float *GetClipPlane(uint32_t index) const { return index < 6 ? clipPlanes[index] : nullptr; }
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
	// Counts are in registers of four floats, so a registerCount of 2 reads 8 floats from data.
	// With 256 registers, a start of 254 and a count of 2 just reaches the end of the table.
	TGfxResult SetVertexShaderConstantF(uint32_t startRegister, const float *data, uint32_t registerCount) override;
	TGfxResult SetPixelShaderConstantF(uint32_t startRegister, const float *data, uint32_t registerCount) override;
	TGfxResult SetStreamSource(uint32_t stream, IGfxVertexBuffer *buffer, uint32_t offset, uint32_t stride) override;
	TGfxResult SetIndices(IGfxIndexBuffer *buffer) override;

	TGfxResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
	TGfxResult DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount) override;
	// The vertices come from the caller's memory. Neither they nor the stride has a field in
	// SRecordedDraw, so a test cannot find them in the record.
	TGfxResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void *vertices, uint32_t stride) override;
	TGfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount, const void *indices, uint32_t indexFormat, const void *vertices, uint32_t stride) override;

	// --- For tests: driving the device ---
	// The device is lost: presents fail and TestCooperativeLevel answers lost.
	void LoseDevice();
	// The lost device may be reset now.
	void MakeResettable();
	ERecordingDeviceState GetState() const { return state; }

	// --- For tests: watching it ---
	CRecordingSystem &GetRecordingSystem() { return *system; }
	const SPresentParameters &GetPresentParameters() const { return parameters; }
	uint32_t GetBehaviorFlags() const { return behaviorFlags; }
	void *GetWindow() const { return window; }
	// Read from the core rather than from the device's bindings, so a resource can be counted here
	// without being bound anywhere.
	int GetDefaultPoolResourceCount() const { return core->defaultPoolResources; }
	int GetLiveResourceCount() const { return core->liveResources; }
	int GetLiveQueryCount() const { return core->liveQueries; }
	uint64_t GetVideoMemoryUsed() const { return core->videoBytesUsed; }
	int GetResetCount() const { return resets; }
	int GetPresentCount() const { return presents; }
	int GetEvictCount() const { return evictions; }
	bool IsInScene() const { return inScene; }
	int GetGammaSetCount() const { return gammaSets; }
	// How many times a call was made (by its method name, "SetRenderState").
	int GetCallCount(const std::string &call) const;
	// Forgets every method name at once. The counters for resets, presents, evictions and gamma
	// sets are separate fields and keep their values, as do the log and the draws.
	void ResetCallCounts() { callCounts.clear(); }
	// The text log ("SetRenderState 27 1") is kept only while recording is on.
	void SetRecording(bool on) { recording = on; }
	// A reference to the live vector, so pointers and iterators into it must not be kept across
	// device calls that may add lines. Switching recording off keeps the lines already there; only
	// ClearLog here empties them.
	const std::vector<std::string> &GetLog() const { return log; }
	void ClearLog() { log.clear(); }
	// Kept apart from the text log: ClearLog leaves the draws alone, and SetRecording does not
	// touch those already stored.
	const std::vector<SRecordedDraw> &GetDraws() const { return draws; }
	void ClearDraws() { draws.clear(); }
	// The image shown by the last present (null before the first).
	const CRecordingImage *GetFrontImage() const { return frontImage.get(); }
	// Gives the raw pointer. A test that takes its own reference from it must release that before
	// calling Reset, or the reset is refused.
	CRecordingSurface *GetBackBufferSurface() const { return backBuffer.Get(); }
	// An index past the end and a slot with nothing bound both give null, so the answer alone does
	// not tell them apart. The check uses the vector's real size, not MAX_RENDER_TARGETS.
	IGfxSurface *GetBoundRenderTarget(uint32_t index) const { return index < renderTargets.size() ? renderTargets[index].Get() : nullptr; }
	IGfxSurface *GetBoundDepthStencil() const { return depthStencil.Get(); }
	IGfxBaseTexture *GetBoundTexture(uint32_t stage) const { return stage < textures.size() ? textures[stage].Get() : nullptr; }
	IGfxVertexShader *GetBoundVertexShader() const { return vertexShader.Get(); }
	IGfxPixelShader *GetBoundPixelShader() const { return pixelShader.Get(); }
	IGfxVertexDeclaration *GetBoundDeclaration() const { return declaration.Get(); }
	IGfxIndexBuffer *GetBoundIndices() const { return indices.Get(); }
	// Returns the buffer only; the stream's offset and stride are not reachable through this
	// getter.
	IGfxVertexBuffer *GetBoundStream(uint32_t stream) const { return stream < streams.size() ? streams[stream].buffer.Get() : nullptr; }
	uint32_t GetFVF() const { return fvf; }
	// Points at one register, that is four floats. Register 255 is the last for vertex shaders and
	// 31 for pixel shaders; the next number gives null.
	const float *GetVertexShaderConstant(uint32_t reg) const { return reg < VS_CONSTANTS ? vsConstants[reg] : nullptr; }
	const float *GetPixelShaderConstant(uint32_t reg) const { return reg < PS_CONSTANTS ? psConstants[reg] : nullptr; }

	// Called by queries.
	void OnQueryDestroyed(CRecordingQuery *query);

private:
	// These two size the constant arrays and also bound the getters above, so changing one value
	// moves both the storage and the check.
	static constexpr uint32_t VS_CONSTANTS = 256;
	static constexpr uint32_t PS_CONSTANTS = 32;
	static constexpr uint32_t MAX_RENDER_TARGETS = 4;
	static constexpr uint32_t MAX_STREAMS = 16;

	// What one stream needs to find a vertex: vertex n starts at offset + n * stride bytes, so
	// with offset 64 and stride 32 vertex 3 starts at byte 160.
	struct SStream
	{
		TGfxPtr<IGfxVertexBuffer> buffer;
		uint32_t offset = 0;
		uint32_t stride = 0;
	};

	// The name given here is the key tests later pass to GetCallCount, so it must be spelled
	// exactly like the method.
	void Count(const char *call);
	void Log(const std::string &line);
	// Returns a result, so a method can hand it straight back to its caller.
	TGfxResult Fail(const char *call);
	// Checks the parameters against the adapter, completing them (window size,
	// desktop format); GFX_OK when a device can run with them.
	TGfxResult CheckParameters(SPresentParameters *candidate) const;
	TGfxResult MakeImplicitSurfaces();
	void ResetStateToDefaults();
	void DropBindings();
	void RecordDraw(uint32_t type, bool indexed, bool userPointer, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount, uint32_t indexFormat);
	// The caller owns the returned account.
	std::unique_ptr<CResourceAccount> Account(uint32_t pool, uint64_t bytes, bool counted);

	// Members are destroyed in reverse order of declaration, so the surfaces and bindings below
	// are let go while the core and the system pointer still exist. Keep these two first.
	TGfxPtr<CRecordingSystem> system;
	TRecordingCore core;
	void *window;
	uint32_t behaviorFlags;
	SPresentParameters parameters;
	ERecordingDeviceState state = RDS_OPERATIONAL;
	bool softwareVertexProcessing = false;
	bool inScene = false;

	TGfxPtr<CRecordingSurface> backBuffer;
	// The device's own depth surface, separate from depthStencil, which is whichever surface is
	// bound now. Binding another one therefore does not lose this one.
	TGfxPtr<CRecordingSurface> autoDepthStencil;
	TRecordingImage frontImage;

	std::vector<uint32_t> renderStates;
	float clipPlanes[6][4] = {};
	// One flat table for two keys, stage and type, so setter, getter and defaults must all combine
	// them into an index the same way. The sampler table below has the same need.
	std::vector<uint32_t> stageStates;
	std::vector<uint32_t> samplerStates;
	// A map, so a transform that was never set may have no entry, and a lookup has to allow for
	// that.
	std::map<uint32_t, SGfxMatrix> transforms;
	SGfxMaterial material;
	SGfxViewport viewport;
	SGfxRect scissor;
	std::vector<TGfxPtr<IGfxBaseTexture>> textures;
	std::vector<TGfxPtr<IGfxSurface>> renderTargets;
	TGfxPtr<IGfxSurface> depthStencil;
	std::vector<SStream> streams;
	TGfxPtr<IGfxIndexBuffer> indices;
	TGfxPtr<IGfxVertexDeclaration> declaration;
	uint32_t fvf = 0;
	TGfxPtr<IGfxVertexShader> vertexShader;
	TGfxPtr<IGfxPixelShader> pixelShader;
	float vsConstants[VS_CONSTANTS][4] = {};
	float psConstants[PS_CONSTANTS][4] = {};
	SGammaRamp gammaRamp;
	// Plain pointers that keep no query alive. A query must report through OnQueryDestroyed before
	// its memory goes, or a dangling entry would stay here.
	std::vector<CRecordingQuery *> openQueries;

	// Running totals that ResetCallCounts does not clear, so a test should compare before and
	// after: 5 presents before and 7 after means 2 in between.
	int resets = 0;
	int presents = 0;
	int evictions = 0;
	int gammaSets = 0;
	// Off at the start, so setup calls are missing from the log unless the test turns recording on
	// before them.
	bool recording = false;
	std::map<std::string, int> callCounts;
	std::vector<std::string> log;
	std::vector<SRecordedDraw> draws;
};

// The recording device behind an interface, or null.
CRecordingDevice *AsRecordingDevice(IGfxDevice *device);
} // namespace NGfxDevice
