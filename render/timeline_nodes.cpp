/*
 * Drives scene objects from the world clock: a transform picked from timeline keys, the position
 * inside such a transform, and a float picked from time segments. Each node watches its input;
 * NeedUpdate refreshes that watch and says whether the value changed, and Recalc computes the
 * value. The position node sits on top of a transform node, so a placement that stays equal stops
 * the update before it reaches the position.
 */
#include "render/timeline_nodes.h"

#include "misc/class_registry.h"

REGISTER_CLASS(NRender::CSimpleAnimator::CLASS_ID, NRender::CSimpleAnimator)
REGISTER_CLASS(NRender::CVec3Convertor::CLASS_ID, NRender::CVec3Convertor)
REGISTER_CLASS(NRender::CProgrammableChannel::CLASS_ID, NRender::CProgrammableChannel)

namespace NRender
{
CSimpleAnimator::CSimpleAnimator() = default;

CSimpleAnimator::CSimpleAnimator(CFuncBase<uint32_t> *timeNode) : time(timeNode) {}

SFBTransform CSimpleAnimator::Evaluate(uint32_t t) const
{
	if (keys.empty())
		return SFBTransform();
	size_t i = 0;
	// With keys at 100, 200 and 300, t = 250 passes 200 and stops before 300, so key 1 is used.
	// The walk relies on increasing times: a late key in the middle would hide those after it.
	while (i + 1 < keys.size() && t > keys[i + 1].startTime)
		++i;
	// Before the first key the time difference wraps; the cast to int32_t makes it a negative path
	// time, so 50 - 100 gives -50.
	const NVisit::SPlacedPart &key = keys[i];
	// A move key without a path stands at its placement rather than at the origin.
	if (key.kind == 1 && IsValid(key.path))
		return key.path->GetTransform(float(int32_t(t - key.startTime)));
	return key.placement;
}

bool CSimpleAnimator::NeedUpdate()
{
	if (!time.Refresh())
		return false;
	// The new value is computed here already, since old and new placement must be compared to
	// answer.
	const SHMatrix before = value.forward;
	Recalc();
	return before != value.forward;
}

void CSimpleAnimator::Recalc()
{
	const CFuncBase<uint32_t> *clock = time.GetNode();
	value = Evaluate(clock != nullptr ? clock->GetValue() : 0);
}

int CSimpleAnimator::Serialize(IBinSaver &saver)
{
	saver.AddVector(2, &keys);
	CObj<CFuncBase<uint32_t>> node = time.GetNode();
	saver.AddObj(3, &node);
	if (saver.IsReading())
		time.SetNode(node);
	return 0;
}

void CVec3Convertor::Recalc()
{
	if (const CFuncBase<SFBTransform> *node = source.GetNode())
	{
		value = node->GetValue().forward.GetTranslation();
	}
}

int CVec3Convertor::Serialize(IBinSaver &saver)
{
	CObj<CFuncBase<SFBTransform>> node = source.GetNode();
	saver.AddObj(2, &node);
	if (saver.IsReading())
		source.SetNode(node);
	return 0;
}

int CProgrammableChannel::SSegment::Serialize(IBinSaver &saver)
{
	saver.Add(2, &start);
	saver.Add(3, &end);
	saver.Add(4, &value);
	return 0;
}

CProgrammableChannel::CProgrammableChannel(CFuncBase<uint32_t> *timeNode, float defaultValue) : time(timeNode), defaultValue(defaultValue)
{
	value = defaultValue;
}

void CProgrammableChannel::AddSegment(uint32_t start, uint32_t end, float segmentValue)
{
	segments.push_back(SSegment{start, end, segmentValue});
	IncrementVersion();
}

bool CProgrammableChannel::NeedUpdate()
{
	// Without a live clock the last value stays.
	if (!IsValidObject(time.GetNode()))
		return false;
	return time.Refresh();
}

void CProgrammableChannel::Recalc()
{
	const CFuncBase<uint32_t> *clock = time.GetNode();
	const uint32_t t = IsValidObject(clock) ? clock->GetValue() : 0;
	value = defaultValue;
	// Segments are tried in the order they were added, so the earlier one wins where two overlap.
	for (const SSegment &segment : segments)
		if (segment.start <= t && t < segment.end)
		{
			value = segment.value;
			return;
		}
}

int CProgrammableChannel::Serialize(IBinSaver &saver)
{
	CObj<CFuncBase<uint32_t>> node = time.GetNode();
	saver.AddObj(2, &node);
	if (saver.IsReading())
		time.SetNode(node);
	saver.AddVector(3, &segments);
	saver.Add(4, &defaultValue);
	return 0;
}
} // namespace NRender
