/*
 * Decides when an oc-tree cell is empty and saves its contents. A holder counts as empty once none
 * of its combined parts still holds parts, even if its lists have entries; a cell needs both
 * holders empty and no live particle set.
 */
#include "scene/volume_node.h"

#include "misc/class_registry.h"

REGISTER_CLASS(0x00661130, NGScene::CVolumeNode)
DEFINE_REGISTRATION_UNIT(SceneVolumeNode)

namespace NGScene
{
bool SPartHolder::IsEmpty() const
{
	for (const auto &part : allParts)
		if (IsValid(part) && part->HoldsParts())
			return false;
	return true;
}

int SPartHolder::Serialize(IBinSaver &saver)
{
	saver.AddObjVector(2, &alphaTestedParts);
	saver.AddObjVector(3, &otherParts);
	saver.AddList(4, &allParts);
	return 0;
}

bool CVolumeNode::IsEmpty()
{
	// erase returns the next entry, so the iterator advances only when the entry stays.
	for (auto it = particles.begin(); it != particles.end();)
	{
		if (!IsValid(*it))
			it = particles.erase(it);
		else
			++it;
	}
	return staticParts.IsEmpty() && movingParts.IsEmpty() && particles.empty();
}

int CVolumeNode::Serialize(IBinSaver &saver)
{
	saver.AddBase<COcTreeNode<CVolumeNode, 8>>(this, 1);
	saver.DataChunk(2, &lastDrawnFrame, 4, 1);
	saver.AddStruct(3, &staticParts);
	saver.AddStruct(4, &movingParts);
	saver.AddList(5, &particles);
	return 0;
}

CVolumeNode *CreateRootCell()
{
	CVolumeNode *root = new CVolumeNode;
	root->corner = CVec3(-128, -128, -128);
	root->edge = 1024;
	return root;
}
} // namespace NGScene
