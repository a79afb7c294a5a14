/*
 * Derives a shifted placement from a watched transform node, keeping its forward and backward
 * matrices inverse to each other.
 */
#include "screens/combat/translate_pos.h"

#include "fileio/bin_saver.h"

namespace NUI
{
CTranslatePos::CTranslatePos(CFuncBase<SFBTransform> *node, const CVec3 &shift) : source(node), offset(shift) {}

void CTranslatePos::Recalc()
{
	const CFuncBase<SFBTransform> *node = source.GetNode();
	// With no source the last computed value stays.
	if (node == nullptr)
		return;
	value = node->GetValue();
	value.forward.m[0][3] += offset.x;
	value.forward.m[1][3] += offset.y;
	value.forward.m[2][3] += offset.z;
	InvertMatrix(&value.backward, value.forward);
}

int CTranslatePos::Serialize(IBinSaver &saver)
{
	// The watch is not saved itself: a strong reference carries its node through the saver.
	CObj<CFuncBase<SFBTransform>> node = source.GetNode();
	saver.AddObj(2, &node);
	if (saver.IsReading())
		source.SetNode(node);
	saver.Add(3, &offset);
	return 0;
}
} // namespace NUI
