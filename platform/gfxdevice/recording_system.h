#pragma once
// The recording backend's device-creation object. It simulates one adapter
// described by a profile (identity, capabilities, display modes, the desktop,
// the formats and multisample counts it takes, video memory, the machine's
// memory, the window), creates recording devices, and lets a test make any
// call fail.
#include <map>
#include <string>
#include <vector>

#include "platform/gfxdevice/gfx_system.h"

namespace NGfxDevice
{
struct SMultiSampleSupport
{
	uint32_t format = FMT_UNKNOWN;
	// Quality levels of MULTISAMPLE_NONMASKABLE; 0 means multisampling fails.
	uint32_t qualityLevels = 0;
};

struct SRecordingProfile
{
	SAdapterIdentifier identifier;
	SGfxCaps caps;
	SDisplayModeDesc desktop;
	// Full-screen modes the adapter reports (every display format together).
	std::vector<SDisplayModeDesc> modes;
	// Display formats the device runs full screen with (CheckDeviceType).
	std::vector<uint32_t> fullScreenFormats;
	// Formats CheckDeviceFormat accepts, by use.
	std::vector<uint32_t> textureFormats;
	std::vector<uint32_t> cubeTextureFormats;
	std::vector<uint32_t> renderTargetFormats;
	std::vector<uint32_t> depthFormats;
	// A depth format matches a colour format only when both have the same bit
	// count (some older adapters); otherwise every pair matches.
	bool depthMustMatchColorBits = false;
	std::vector<SMultiSampleSupport> multiSamples;
	// Default-pool memory: creations beyond it fail with GFXERR_OUTOFVIDEOMEMORY.
	uint64_t videoMemoryBytes = 128ull << 20;
	// GetAvailableTextureMem answers the free video memory plus this much.
	uint64_t extraTextureMemoryBytes = 64ull << 20;
	uint64_t totalPhysicalMemory = 1024ull << 20;
	// Vertex-cache query: 0 makes the query type unavailable; the answer is
	// ready after this many polls.
	uint32_t vertexCacheSize = 24;
	uint32_t vertexCachePollsBeforeReady = 2;
	// Locks of static (not dynamic) vertex buffers with LOCK_NOOVERWRITE fail.
	bool staticNoOverwriteLockFails = false;
	bool eventQueries = true;
	bool occlusionQueries = true;
	// Polls an event or occlusion query answers "not ready" before its result.
	uint32_t queryPollsBeforeReady = 1;
	// The game window's client area and visibility.
	int32_t windowClientWidth = 800;
	int32_t windowClientHeight = 600;
	bool windowVisible = true;

	// A shader-2.0 adapter with 128 MB on a 1280x1024 32-bit desktop.
	static SRecordingProfile Default();
	// Identity and shader versions of a named adapter on top of Default().
	// versions are the low 16 bits (0x200 for 2.0, 0 for none).
	static SRecordingProfile Adapter(uint32_t vendorId, uint32_t deviceId, uint32_t vertexShaderVersion, uint32_t pixelShaderVersion, uint32_t videoMegabytes);
	// Adds modes of the format for every size at the given refresh rates.
	void AddModes(uint32_t format, const std::vector<std::pair<uint32_t, uint32_t>> &sizes, const std::vector<uint32_t> &refreshRates);
};

class CRecordingDevice;

class CRecordingSystem : public IGfxSystem
{
public:
	explicit CRecordingSystem(const SRecordingProfile &profile);

	uint32_t GetAdapterCount() override { return 1; }
	TGfxResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, SAdapterIdentifier *identifier) override;
	uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) override;
	TGfxResult EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index, SDisplayModeDesc *mode) override;
	TGfxResult GetAdapterDisplayMode(uint32_t adapter, SDisplayModeDesc *mode) override;
	TGfxResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, SGfxCaps *caps) override;
	TGfxResult CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat, uint32_t backBufferFormat, bool windowed) override;
	TGfxResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage, uint32_t resourceType, uint32_t checkFormat) override;
	TGfxResult CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat, bool windowed, uint32_t multiSampleType, uint32_t *qualityLevels) override;
	TGfxResult CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t renderTargetFormat, uint32_t depthStencilFormat) override;
	TGfxResult CreateDevice(uint32_t adapter, uint32_t deviceType, void *window, uint32_t behaviorFlags, SPresentParameters *parameters, IGfxDevice **device) override;
	bool GetWindowClientRect(void *window, SGfxRect *rect) override;
	bool IsWindowVisible(void *window) override;
	bool SetWindowPosition(void *window, int32_t insertAfter, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) override;
	uint64_t GetTotalPhysicalMemory() override { return profile.totalPhysicalMemory; }

	// --- For tests ---
	SRecordingProfile &GetProfile() { return profile; }
	const SRecordingProfile &GetProfile() const { return profile; }
	// Makes the named call ("CreateDevice", "Reset", "Present", "CreateTexture",
	// "CheckDeviceType", ... the method's name) of this system and of the
	// devices it makes fail with the result; count -1 for every later call,
	// else that many calls. Result 0 removes the failure.
	void FailCall(const std::string &call, TGfxResult result, int count = -1);
	// The failure for a call now (consuming one of a counted failure), or 0.
	TGfxResult TakeFailure(const char *call);
	// Devices created so far and the live one (null when none; no reference).
	int GetCreatedDeviceCount() const { return createdDevices; }
	CRecordingDevice *GetLiveDevice() const { return liveDevice; }
	// The last SetWindowPosition and how many there were.
	struct SWindowPlacement
	{
		int32_t insertAfter = 0;
		int32_t x = 0;
		int32_t y = 0;
		int32_t width = 0;
		int32_t height = 0;
		uint32_t flags = 0;
	};
	const SWindowPlacement &GetLastWindowPlacement() const { return lastPlacement; }
	int GetWindowPlacementCount() const { return placements; }

	// Called by devices.
	void OnDeviceDestroyed(CRecordingDevice *device);
	bool IsModeListed(uint32_t width, uint32_t height, uint32_t format, uint32_t refreshRate) const;
	bool IsFormatIn(const std::vector<uint32_t> &formats, uint32_t format) const;
	uint32_t GetMultiSampleQualities(uint32_t format) const;

private:
	struct SFailure
	{
		TGfxResult result = 0;
		int count = -1;
	};

	SRecordingProfile profile;
	std::map<std::string, SFailure> failures;
	int createdDevices = 0;
	CRecordingDevice *liveDevice = nullptr;
	SWindowPlacement lastPlacement;
	int placements = 0;
};

// A new recording device-creation object (one reference for the caller).
CRecordingSystem *CreateRecordingSystem(const SRecordingProfile &profile);
// The recording device-creation object behind an interface, or null.
CRecordingSystem *AsRecordingSystem(IGfxSystem *system);
} // namespace NGfxDevice
