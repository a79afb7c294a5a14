#pragma once
// Animated lights: the loader of "Lights" files (shared per animated-light
// record), the animator that plays one placed light instance of an effect
// over time, and the point light that reads the animator's value into the
// scene's light state while the animation shines.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "scene/light_state.h"
#include "scene/lights/anim_light_info.h"
#include "scene/records/effect_records.h"
#include "scene/resource_loaders.h"

namespace NGScene
{
// The "Lights" file of an animated-light record, keyed by its record number;
// lazy. A missing file gives a description with empty tracks; a damaged one
// keeps what was read before the fault, and the fault goes to the debug output.
class CLightLoader : public CLazyResourceLoader<int32_t, CAnimLightInfo>
{
	RESOURCE_LOADER_METHODS(CLightLoader);

protected:
	CFileRequest *CreateRequest() override { return CreateFileRequest("Lights", key); }
	void CreateFromRequest(CFileRequest *request) override;
};

// The shared loader of an animated-light record (cache 115).
CLightLoader *GetLightLoader(int32_t animLightRecord);

// Where the animation of one instance stands at a local time.
struct SLightPhase
{
	// The time within the current loop, seconds; meaningful when active.
	float local = 0;
	bool active = false;
	bool finished = true;
};
// f: seconds since the instance's (delayed) start, already times its speed.
SLightPhase GetLightPhase(float f, float loopPeriod, int32_t loopCount, float activeStart, float activeEnd);

class CLightAnimator : public CPtrFuncBase<CAnimLight>
{
	OBJECT_BASIC_METHODS(CLightAnimator);

public:
	CLightAnimator() = default;
	CLightAnimator(NDb::SLightInstance *instance, uint32_t startTime, float scale);
	void SetTime(CFuncBase<uint32_t> *time) { timeNode.SetNode(time); }
	void SetTransform(CFuncBase<SFBTransform> *transform) { transformNode.SetNode(transform); }
	void SetLoader(CLightLoader *loader) { infoNode.SetNode(loader); }

	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

	const NDb::SLightInstance *GetInstance() const { return instance.GetPtr(); }

private:
	float scale = 0;
	uint32_t startTime = 0;
	NDb::CRecordRef<NDb::SLightInstance> instance;
	CNodeWatch<CFuncBase<uint32_t>> timeNode;
	CNodeWatch<CFuncBase<SFBTransform>> transformNode;
	CNodeWatch<CLightLoader> infoNode;
};

} // namespace NGScene
