// Feeds the bytes to the structure reader as a saved scene (chunk 1, as the
// game view saves it): the parts, cells, decals manager with its keys and
// decals, decal geometry and post-process binders. A scene that loads is
// then used as a frame's update and the decal queries use it: the per-frame
// update 31 times (the decals' maintenance runs once), a thrown decal and a
// spread decal found through the occlusion buffer, both laid with a decal
// material. A damaged file can tie the objects it makes into reference
// cycles, which counted pointers never free: once the scene is let go, the
// contents of every loaded object are destroyed, so that they do not pile up
// over many inputs; any other leak is still reported. That includes objects
// already marked destroyed: a damaged scene left such volume nodes and mesh
// combiners holding references in a cycle. The
// console lines are taken after each input.
// Seeds: a scene with two boxes, a thrown decal and a post-process binder.
#include <cstdint>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "fuzz/console_drain.h"
#include "scene/textures/color_texture.h"
#include "scene/view/decal_material.h"
#include "scene/view/game_view.h"

namespace
{
constexpr size_t MAX_SCENE_BYTES = FUZZ_MAX_LEN;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	using namespace NGScene;
	if (size > MAX_SCENE_BYTES)
		return 0;
	CMemoryStream file;
	if (size > 0)
		file.Write(data, static_cast<int>(size));
	file.Seek(0);
	nstl::vector<CPtr<CObjectBase>> loaded;
	{
		CObj<CGScene> scene;
		{
			CObj<CStructureSaver> saver = new CStructureSaver(&file, SAVER_READ, TExternalObjects());
			saver->AddObj(1, &scene);
			saver->GetLoadedObjects(&loaded);
		}
		if (IsValid(scene))
		{
			for (int i = 0; i < 31; ++i)
				scene->UpdateParts();
			CObj<CDecalMaterial> material = new CDecalMaterial(new CColorTexture(CVec4(1, 0, 0, 1)));
			SDecalDesc thrown;
			thrown.position = CVec3(0, 0, 3);
			thrown.direction = CVec3(0, 0, -1);
			thrown.size = 4;
			SDecalDesc spread;
			spread.position = CVec3(0, 0, 3);
			spread.size = 6;
			std::vector<CObjectBase *> anyOwner;
			for (const SDecalDesc &desc : {thrown, spread})
			{
				CObj<CDecalTarget> target = scene->CreateDecalTarget(anyOwner, desc);
				CObj<CDecal> decal = scene->CreateDecal(target, material);
			}
		}
	}
	for (const CPtr<CObjectBase> &object : loaded)
		if (object != nullptr)
			object->ForceDestroyContents();
	NFuzzConsole::DrainConsoleLines();
	return 0;
}
