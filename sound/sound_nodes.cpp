/*
 * Computes where a sound lies as seen by the listener. The position node watches a world position
 * and the listener's matrix and recalculates its value from the two. Saving it stores those two
 * source nodes and not the computed value.
 */
#include "sound/sound_nodes.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x2013EB40, NSound::CCSHMatrix)
REGISTER_CLASS(0x2013EC00, NSound::CPositionTransform)

namespace NSound
{
int CCSHMatrix::Serialize(IBinSaver &saver)
{
	static_assert(sizeof(value.m) == 64, "sixteen 4-byte floats");
	saver.DataChunk(1, &value.m[0][0], 64, 1);
	return 0;
}

CPositionTransform::CPositionTransform(CFuncBase<CVec3> *positionNode, CFuncBase<SHMatrix> *listenerNode)
{
	position.SetNode(positionNode);
	listener.SetNode(listenerNode);
}

bool CPositionTransform::NeedUpdate()
{
	// Both watches are refreshed before the test; a short-circuit would skip the second one and
	// report its change a look later.
	const bool listenerMoved = listener.Refresh();
	const bool positionMoved = position.Refresh();
	return listenerMoved || positionMoved;
}

void CPositionTransform::Recalc()
{
	// Without one of its nodes the value stays as it was.
	if (position.GetNode() == nullptr || listener.GetNode() == nullptr)
		return;
	const CVec4 seen = listener.GetNode()->GetValue().TransformPoint(position.GetNode()->GetValue());
	value = CVec3(2 * seen.x, 2 * seen.y, seen.w);
}

int CPositionTransform::Serialize(IBinSaver &saver)
{
	CObj<CFuncBase<CVec3>> positionNode = position.GetNode();
	CObj<CFuncBase<SHMatrix>> listenerNode = listener.GetNode();
	saver.AddObj(2, &positionNode);
	saver.AddObj(3, &listenerNode);
	if (saver.IsReading())
	{
		position.SetNode(positionNode);
		listener.SetNode(listenerNode);
	}
	return 0;
}
} // namespace NSound
