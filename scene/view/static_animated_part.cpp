#include "scene/view/static_animated_part.h"

#include "misc/class_registry.h"

// Our own id: the scene saves its pending skinned static parts (chunk 24).
REGISTER_CLASS(0x7E5C0002, NGScene::CStaticAnimatedPart)
DEFINE_REGISTRATION_UNIT(SceneStaticAnimatedPart)

namespace NGScene
{
static_assert(sizeof(SBound) == 28, "a bound is saved as its 28 bytes");

const nstl::vector<SHMatrix> &CStaticAnimatedPart::GetBoneMatrices()
{
	static const nstl::vector<SHMatrix> none;
	if (!IsValid(boneMatrices))
		return none;
	boneMatrices->Refresh();
	boneVersion = boneMatrices->GetVersion();
	return boneMatrices->GetValue();
}

int CStaticAnimatedPart::Serialize(IBinSaver &saver)
{
	saver.AddBase<CStaticPart>(this);
	saver.AddObj(2, &boneMatrices);
	saver.AddObj(3, &compactMatrices);
	saver.DataChunk(4, &bound, 28, 1);
	return 0;
}
} // namespace NGScene
