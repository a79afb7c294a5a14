/*
 * Looks up each part of an owner by its id in the holder's map and swaps in a texture and a new
 * geometry node where the entry is usable. The view and scene overloads check their pointer and
 * pass the work down to the one that takes an IRender.
 */
#include "lightmaps/lightmap_apply.h"

#include <vector>

#include "lightmaps/lightmap_bake.h"
#include "lightmaps/lightmap_geometry.h"
#include "lightmaps/lightmap_texture.h"
#include "scene/view/render_wrapper.h"

namespace NGScene
{
int32_t CreateLightmapTextures(IRender &render, CObjectBase *owner, CLightmapsHolder *holder)
{
	if (!IsValid(holder))
		return 0;
	std::vector<CObj<CLightmapTexture>> textures;
	// One texture per image, in the same order, so an entry's atlas number indexes this vector
	// directly.
	for (const CArray2D<uint32_t> &image : holder->images)
		textures.push_back(new CLightmapTexture(image));
	std::vector<CObj<CStaticPart>> parts;
	CollectLightmapParts(render, owner, 0, &parts);
	int32_t applied = 0;
	for (const CObj<CStaticPart> &part : parts)
	{
		const auto found = holder->map.find(part->GetInfo().id);
		if (found == holder->map.end())
			continue;
		const SLightmapInfo &info = found->second;
		// Tested before the part is touched: a part with such an entry keeps its texture and
		// geometry and is not counted.
		if (info.atlas < 0 || info.atlas >= int32_t(textures.size()))
			continue;
		part->SetLightmapTexture(textures[size_t(info.atlas)]);
		CPtrFuncBase<CObjectInfo> *source = UnwrapLightmapGeometry(part->GetGeometryNode());
		part->SetGeometryNode(new CLMGeometryGen(source, false, info.x, info.y, info.density));
		++applied;
	}
	return applied;
}

int32_t CreateLightmapTextures(CGScene *scene, CObjectBase *owner, CLightmapsHolder *holder)
{
	if (!IsValid(scene))
		return 0;
	CRenderWrapper render(scene);
	return CreateLightmapTextures(render, owner, holder);
}

int32_t RunViewLightmapPasses(CGameView *view, CObjectBase *owner, CLightmapsHolder *holder)
{
	if (!IsValid(view))
		return 0;
	return CreateLightmapTextures(view->GetScene(), owner, holder);
}
} // namespace NGScene
