/*
 * Keeps flare entries in the order they were added, and saves or loads them and the glow texture
 * through numbered chunks.
 */
#include "scene/sky/sun_flares.h"

#include "misc/class_registry.h"

REGISTER_CLASS(0xB4409180, NGScene::CSunFlares)
DEFINE_REGISTRATION_UNIT(SceneSunFlares)

namespace NGScene
{
int SSunFlare::Serialize(IBinSaver &saver)
{
	saver.DataChunk(2, &cornerFade, 1, 1);
	saver.DataChunk(3, &scale, 4, 1);
	saver.DataChunk(4, &position, 4, 1);
	saver.AddObj(5, &texture);
	return 0;
}

void CSunFlares::AddFlare(uint8_t cornerFade, float scale, float position, TFlareTextureNode *texture)
{
	SSunFlare flare;
	flare.cornerFade = cornerFade;
	flare.scale = scale;
	flare.position = position;
	// Null is accepted: the entry still counts and keeps its index, and the flare pass skips it
	// when drawing.
	flare.texture = texture;
	flares.push_back(flare);
}

int CSunFlares::Serialize(IBinSaver &saver)
{
	saver.AddVector(2, &flares);
	saver.AddObj(3, &glow);
	return 0;
}
} // namespace NGScene
