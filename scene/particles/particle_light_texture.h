#pragma once
// The light textures of transparent geometry outside the light pass:
// CFakeParticleLMTexture, a 2 x 1 texture (texel 0 unlit, texel 1 lit by
// ambient plus sun) that stands in for the particle light target, and
// CGetTranspCache, the node that yields the device's transparency cache
// page, which the scene's particle material draws from.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/texture.h"
#include "misc/vectors.h"

namespace NGScene
{
class CFakeParticleLMTexture : public CPtrFuncBase<NGfx::CTexture>
{
	OBJECT_NOCOPY_METHODS(CFakeParticleLMTexture);

public:
	CFakeParticleLMTexture() = default;
	CFakeParticleLMTexture(CFuncBase<CVec3> *ambient, CFuncBase<CVec3> *sun) : ambientNode(ambient), sunNode(sun) {}
	// A new sun colour node; its version is not yet seen.
	void SetSunNode(CFuncBase<CVec3> *sun) { sunNode.SetNode(sun); }
	void SetAmbientNode(CFuncBase<CVec3> *ambient) { ambientNode.SetNode(ambient); }
	uint32_t GetUnlitColor() const { return unlitColor; }
	uint32_t GetLitColor() const { return litColor; }

	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	CNodeWatch<CFuncBase<CVec3>> ambientNode;
	CNodeWatch<CFuncBase<CVec3>> sunNode;
	uint32_t unlitColor = 0;
	uint32_t litColor = 0;
};

class CGetTranspCache : public CPtrFuncBase<NGfx::CTexture>
{
	OBJECT_NOCOPY_METHODS(CGetTranspCache);

public:
	// Taken once: the page lives as long as the device.
	void Recalc() override;
	int Serialize(IBinSaver &) override { return 0; }
};
} // namespace NGScene
