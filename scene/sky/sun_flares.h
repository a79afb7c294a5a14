#pragma once
// The sun flares of a view: lens-flare sprites placed along the line from
// the sun's screen position through the screen centre, and a glow sprite at
// the sun. The object only holds the entries; the scene's flare pass draws
// them.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/value_nodes.h"
#include "gfx/texture.h"
#include "misc/nstl/vector.h"

namespace NGScene
{
using TFlareTextureNode = CPtrFuncBase<NGfx::CTexture>;

struct SSunFlare
{
	// Set: the corners fade towards the screen edge as the sprite does.
	uint8_t cornerFade = 0;
	// How much the sprite grows at the screen centre.
	float scale = 0;
	// Along the flare line: 1 the sun, 0 the screen centre, -1 its mirror image.
	float position = 0;
	CObj<TFlareTextureNode> texture;

	// Data chunk 2 the flag, 3 the scale, 4 the position; 5 the texture.
	int Serialize(IBinSaver &saver);
};

// Copies share the textures with the object they copy.
class CSunFlares : public CObjectBase
{
	OBJECT_BASIC_METHODS(CSunFlares);

public:
	void Reserve(int count) { flares.reserve(static_cast<size_t>(count)); }
	void AddFlare(uint8_t cornerFade, float scale, float position, TFlareTextureNode *texture);
	void SetGlowTexture(TFlareTextureNode *texture) { glow = texture; }

	int GetFlareCount() const { return static_cast<int>(flares.size()); }
	const SSunFlare &GetFlare(int index) const { return flares[static_cast<size_t>(index)]; }
	TFlareTextureNode *GetGlowTexture() const { return glow.GetPtr(); }

	// Chunk 2 the flares (vector form), 3 the glow texture.
	int Serialize(IBinSaver &saver) override;

private:
	nstl::vector<SSunFlare> flares;
	CObj<TFlareTextureNode> glow;
};
} // namespace NGScene
