/*
 * Passes a source node's cube texture on to readers: NeedUpdate compares the source's version with
 * the one last seen, and Recalc takes the cube.
 */
#include "scene/materials/sky_adapter.h"

#include "misc/class_registry.h"

REGISTER_CLASS(0x01812140, NGScene::CSkyAdapter)

namespace NGScene
{
void CSkyAdapter::SetSource(TCubeTextureNode *newSource)
{
	source = newSource;
	// Forgets the old source's version, which could equal the new one's and hide the change.
	seenVersion = 0;
	pValue = nullptr;
	IncrementVersion();
}

bool CSkyAdapter::NeedUpdate()
{
	if (!IsValid(source))
		return false;
	source->Refresh();
	const bool changed = source->GetVersion() != seenVersion;
	seenVersion = source->GetVersion();
	return changed;
}

void CSkyAdapter::Recalc()
{
	pValue = nullptr;
	if (!IsValid(source))
		return;
	pValue = source->GetValue();
}

int CSkyAdapter::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &source);
	return 0;
}
} // namespace NGScene
