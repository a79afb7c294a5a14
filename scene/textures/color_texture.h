#pragma once
// A texture of one colour: 4 x 4 A8R8G8B8 texels (clamped), made at the
// first GetValue and made again only when the device destroyed it. The
// translucent colour materials of a view draw with it.
#include "gfx/texture.h"
#include "misc/vectors.h"
#include "fileio/value_nodes.h"

namespace NGScene
{
class CColorTexture : public CPtrFuncBase<NGfx::CTexture>
{
	OBJECT_BASIC_METHODS(CColorTexture);

public:
	static constexpr int32_t SIZE = 4;

	CColorTexture() = default;
	// Red, green, blue and alpha, each 0 to 1.
	explicit CColorTexture(const CVec4 &colour) : colour(colour) {}

	const CVec4 &GetColour() const { return colour; }
	bool NeedUpdate() override { return false; }
	void Recalc() override;
	// Chunk 2: the colour (16 bytes).
	int Serialize(IBinSaver &saver) override;

private:
	CVec4 colour;
};
} // namespace NGScene
