/*
 * Builds a two-texel light texture from an ambient and a sun colour node, and yields the device's
 * page texture through a second node. NeedUpdate watches both colours, Recalc rewrites the texels,
 * and the packed colours stay in fields so callers can read them without locking the texture.
 */
#include "scene/particles/particle_light_texture.h"

#include "gfx/device_state.h"
#include "gfx/texture_format_kind.h"
#include "gfx/texture_lock.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x00372140, NGScene::CFakeParticleLMTexture)
REGISTER_CLASS(0x00372110, NGScene::CGetTranspCache)

namespace NGScene
{
namespace
{
CVec3 ValueOf(const CNodeWatch<CFuncBase<CVec3>> &watch)
{
	CFuncBase<CVec3> *node = watch.GetNode();
	return IsValid(node) ? node->GetValue() : CVec3(0, 0, 0);
}
} // namespace

bool CFakeParticleLMTexture::NeedUpdate()
{
	// Both watches are refreshed before the results are combined: a short-circuited || would leave
	// an ambient change unseen whenever the sun changed too.
	const bool sun = sunNode.Refresh();
	const bool ambient = ambientNode.Refresh();
	return sun || ambient;
}

void CFakeParticleLMTexture::Recalc()
{
	const CVec3 ambient = ValueOf(ambientNode);
	const CVec3 sun = ValueOf(sunNode);
	unlitColor = NGfx::PackColor(CVec4(0.25f, 0.25f, 0.25f, 1.0f));
	litColor = NGfx::PackColor(CVec4(ambient.x + sun.x, ambient.y + sun.y, ambient.z + sun.z, 1.0f));
	pValue = NGfx::MakeTexture(2, 1, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 0);
	// The packed colours are already set here, so they hold even when no texture could be made.
	if (!IsValid(pValue))
		return;
	NGfx::CTextureLock lock(pValue, 0, NGfx::LOCK_WRITE);
	if (lock.GetData() && lock.GetWidth() >= 2)
	{
		uint32_t *texels = lock.GetRow<uint32_t>(0);
		texels[0] = unlitColor;
		texels[1] = litColor;
	}
}

int CFakeParticleLMTexture::Serialize(IBinSaver &saver)
{
	CObj<CFuncBase<CVec3>> ambient = ambientNode.GetNode(), sun = sunNode.GetNode();
	saver.AddObj(2, &ambient);
	saver.AddObj(3, &sun);
	saver.Add(4, &unlitColor);
	saver.Add(5, &litColor);
	if (saver.IsReading())
	{
		ambientNode.SetNode(ambient);
		sunNode.SetNode(sun);
	}
	return 0;
}

void CGetTranspCache::Recalc() { pValue = NGfx::GetPageTexture(); }
} // namespace NGScene
