// The wait at the start of a frame for the parts whose geometry is still
// loading: after the scene is made or loaded, and after every new device.
#include "gfx/gfx_device.h"
#include "platform/clock.h"
#include "scene/view/game_view.h"

namespace NGScene
{
namespace
{
// Asks a live part for its geometry: true when it is there.
bool IsGeometryLoaded(CStaticPart *part)
{
	CPtrFuncBase<CObjectInfo> *geometry = part->GetGeometryNode();
	if (!IsValid(geometry))
		return false;
	geometry->Refresh();
	return IsValidObject(geometry->GetValue());
}

template <class TList> int32_t CountNotLoaded(const TList &list)
{
	int32_t count = 0;
	for (const auto &part : list)
		if (IsValid(part) && !IsGeometryLoaded(part))
			++count;
	return count;
}
} // namespace

int32_t CGScene::CountPrecacheRemaining()
{
	// The pending static parts are asked first, so that those which arrive
	// are placed by this pass.
	for (const auto &part : pendingStatic)
		if (IsValid(part))
			IsGeometryLoaded(part);
	InsertLoadedParts();
	return static_cast<int32_t>(pendingStatic.size()) + CountNotLoaded(dynamicParts) + CountNotLoaded(animatedParts) + CountNotLoaded(pendingSkinned);
}

void CGScene::WaitForPrecache()
{
	const int32_t generation = NGfx::GetDeviceGeneration();
	if (generation != deviceGenerationSeen)
	{
		deviceGenerationSeen = generation;
		precachePending = true;
	}
	InsertLoadedParts();
	if (!precachePending)
		return;
	if (IsValid(loadingProgress))
		loadingProgress->SetTotal(static_cast<int32_t>(pendingStatic.size() + dynamicParts.size() + animatedParts.size() + pendingSkinned.size()));
	// A geometry that never comes (a damaged file) must not hang the frame:
	// after this many passes without one more part loaded the wait gives up,
	// the parts stay pending and the next frame waits for them again.
	constexpr int PASSES_WITHOUT_PROGRESS = 64;
	int32_t previous = -1;
	for (int idle = 0; idle < PASSES_WITHOUT_PROGRESS; ++idle)
	{
		const int32_t remaining = CountPrecacheRemaining();
		if (remaining == 0)
		{
			precachePending = false;
			return;
		}
		if (remaining != previous)
			idle = 0;
		previous = remaining;
		if (IsValid(loadingProgress))
			loadingProgress->SetRemaining(remaining);
		NPlatform::SleepMs(0);
	}
}
} // namespace NGScene
