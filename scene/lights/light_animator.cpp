/*
 * Turns the clock into the state of one placed light. The loader parses a file into key tracks;
 * the animator watches clock, transform and loader, and its Recalc maps the time to a place in the
 * loops, samples the tracks there and fills one reused value object. A light still waiting for its
 * start or its file reports inactive but not finished.
 */
#include "scene/lights/light_animator.h"

#include <cmath>

#include "fileio/file_requests.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"

REGISTER_CLASS(0x11062161, NGScene::CLightLoader)
REGISTER_CLASS(0x11062160, NGScene::CLightAnimator)

namespace NGScene
{
namespace
{
CResourceShare<int32_t, CLightLoader> lightLoaderShare(LIGHT_SHARE_CHUNK);
} // namespace

CLightLoader *GetLightLoader(int32_t animLightRecord) { return lightLoaderShare.Get(animLightRecord); }

void CLightLoader::CreateFromRequest(CFileRequest *request)
{
	CObj<CAnimLightInfo> info = new CAnimLightInfo;
	CMemoryStream &stream = request->GetStream();
	nstl::string error;
	if (stream.GetSize() > 0 && !ReadLightsFile(stream.GetBuffer(), stream.GetSize(), info, &error))
	{
		nstl::string text = "\"";
		text += request->GetFileName();
		text += "\": ";
		text += error;
		text += "\n";
		NPlatform::OutputDebugText(text.c_str());
	}
	pValue = info;
}

SLightPhase GetLightPhase(float f, float loopPeriod, int32_t loopCount, float activeStart, float activeEnd)
{
	SLightPhase phase;
	float u = f;
	if (loopPeriod == 0)
		phase.finished = !(u < activeEnd);
	else
	{
		// k counts loops from 1 and stops at the last. With period 2, 3 loops and an active
		// interval of 0 to 0.5, f = 4.3 gives k = 3 and u = 0.3; the light finishes at 4.5, not at
		// 6.
		float k = std::trunc(f / loopPeriod) + 1;
		if (loopCount != 0 && k > static_cast<float>(loopCount))
			k = static_cast<float>(loopCount);
		u = f - (k - 1) * loopPeriod;
		phase.finished = loopCount != 0 && !(f < (loopCount - 1) * loopPeriod + activeEnd);
	}
	phase.local = u;
	phase.active = !(u < activeStart || u >= activeEnd);
	return phase;
}

CLightAnimator::CLightAnimator(NDb::SLightInstance *instance, uint32_t startTime, float scale)
	: scale(scale), startTime(startTime), instance(instance)
{
}

bool CLightAnimator::NeedUpdate()
{
	// All three are refreshed before the test; joining the calls with || would skip the later ones
	// once one had changed.
	const bool time = timeNode.Refresh();
	const bool transform = transformNode.Refresh();
	const bool info = infoNode.Refresh();
	return time || transform || info;
}

void CLightAnimator::Recalc()
{
	if (!IsValid(pValue))
		pValue = new CAnimLight;
	CAnimLight *value = pValue;
	// The early returns leave position, radius and colour from a previous call in place, so they
	// count only while active is set.
	value->finished = 1;
	value->active = 0;
	const CFuncBase<uint32_t> *time = timeNode.GetNode();
	const NDb::SLightInstance *record = instance.GetPtr();
	if (!time || !record)
		return;
	const uint32_t now = time->GetValue();
	// Checked first because the unsigned difference below would wrap to a huge time.
	if (now < startTime)
	{
		value->finished = 0;
		return;
	}
	// The delay is scaled too, as f runs in speed-scaled seconds: speed 2, delay 0.5 and 1500 ms
	// elapsed give 3 - 1 = 2.
	const float f = static_cast<float>(now - startTime) * record->Speed * 0.001f - record->Delay * record->Speed;
	if (f < 0)
	{
		value->finished = 0;
		return;
	}
	CLightLoader *loader = infoNode.GetNode();
	const CAnimLightInfo *info = loader ? loader->GetValue() : nullptr;
	if (!info)
	{
		value->finished = 0;
		return;
	}
	const SLightPhase phase = GetLightPhase(f, record->LoopPeriod, record->LoopCount, info->activeStart, info->activeEnd);
	value->finished = phase.finished ? 1 : 0;
	if (!phase.active)
		return;
	value->active = 1;
	const float frame = phase.local * info->framesPerSecond;
	const CVec3 local = SampleKeys(info->positionKeys, frame);
	const CFuncBase<SFBTransform> *transform = transformNode.GetNode();
	if (transform)
	{
		const CVec4 p = transform->GetValue().forward.TransformPoint(local);
		value->position = CVec3(p.x, p.y, p.z);
	}
	else
		value->position = local;
	// The radius takes its scale here because the transform is applied to the position only.
	value->radius = SampleKeys(info->radiusKeys, frame) * scale;
	value->color = SampleKeys(info->colorKeys, frame);
}

int CLightAnimator::Serialize(IBinSaver &saver)
{
	saver.Add(2, &scale);
	saver.Add(3, &startTime);
	saver.AddRecordRef(4, &instance);
	// The watched nodes are saved as plain references and put back into their watches after
	// reading.
	CObj<CFuncBase<uint32_t>> time = timeNode.GetNode();
	CObj<CFuncBase<SFBTransform>> transform = transformNode.GetNode();
	CObj<CLightLoader> loader = infoNode.GetNode();
	saver.Add(5, &time);
	saver.Add(6, &transform);
	saver.Add(7, &loader);
	if (saver.IsReading())
	{
		timeNode.SetNode(time);
		transformNode.SetNode(transform);
		infoNode.SetNode(loader);
	}
	return 0;
}

} // namespace NGScene
