/*
 * Chooses the backend that makes the device-creation object, remembers which one it was, and reads
 * the machine's memory size. The OpenGL maker has to be registered before creation; until then the
 * automatic choice gives the recording backend.
 */
#include "platform/gfxdevice/gfx_system.h"

#include <cstdio>
#include <cstring>

#include "platform/gfxdevice/recording_system.h"

namespace NGfxDevice
{
namespace
{
TGfxSystemFactory glFactory;
EGfxBackend createdBackend = GFX_BACKEND_RECORDING;
} // namespace

uint64_t IGfxSystem::GetTotalPhysicalMemory()
{
	return ReadTotalPhysicalMemory();
}

uint64_t ReadTotalPhysicalMemory()
{
	// MemTotal of /proc/meminfo, in kilobytes there.
	FILE *file = std::fopen("/proc/meminfo", "r");
	if (file == nullptr)
		return 0;
	char line[256];
	uint64_t bytes = 0;
	while (std::fgets(line, sizeof(line), file) != nullptr)
	{
		unsigned long long kilobytes = 0;
		// Lines with another label do not convert and are passed over. "MemTotal: 16384 kB" gives
		// 16384 * 1024 = 16777216 bytes.
		if (std::sscanf(line, "MemTotal: %llu kB", &kilobytes) == 1)
		{
			bytes = uint64_t(kilobytes) * 1024;
			break;
		}
	}
	std::fclose(file);
	return bytes;
}

void SetBackendFactory(EGfxBackend backend, TGfxSystemFactory factory)
{
	if (backend == GFX_BACKEND_OPENGL)
		glFactory = std::move(factory);
}

bool HasBackendFactory(EGfxBackend backend)
{
	switch (backend)
	{
	case GFX_BACKEND_OPENGL:
		return static_cast<bool>(glFactory);
	case GFX_BACKEND_RECORDING:
	case GFX_BACKEND_AUTO:
		return true;
	}
	return false;
}

IGfxSystem *CreateGfxSystem(EGfxBackend backend)
{
	if (backend == GFX_BACKEND_OPENGL || (backend == GFX_BACKEND_AUTO && glFactory))
	{
		IGfxSystem *system = glFactory ? glFactory() : nullptr;
		if (system != nullptr)
		{
			createdBackend = GFX_BACKEND_OPENGL;
			return system;
		}
		// An explicit OpenGL request ends here and leaves createdBackend as it was, while AUTO
		// goes on to the recording backend.
		if (backend == GFX_BACKEND_OPENGL)
			return nullptr;
	}
	createdBackend = GFX_BACKEND_RECORDING;
	return CreateRecordingSystem(SRecordingProfile::Default());
}

EGfxBackend GetCreatedBackend()
{
	return createdBackend;
}
} // namespace NGfxDevice
