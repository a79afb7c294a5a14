/*
 * Drives bakes from a view to files. CalcMapLightmaps puts every object into states 0 and 0, bakes
 * the whole set, then steps through each object's other state pairs and bakes that object alone.
 * Each bake draws the view first, generates the holder and saves it.
 */
#include "lightmaps/lightmap_map_files.h"

#include "console/console_stream.h"
#include "lightmaps/lightmap_files.h"

namespace NGScene
{
SLMFocus GetArenaLightmapFocus()
{
	SLMFocus focus;
	focus.centre = CVec3(310, 310, 0);
	focus.radius = 40;
	return focus;
}

void DrawViewBeforeBake(CGameView *view)
{
	if (!IsValid(view))
		return;
	// Through the lightmap pass: the walk makes every part's combined
	// geometry, loading what it needs, without the cost of the light pass.
	const int32_t mode = view->GetRenderMode();
	view->SetRenderMode(RENDER_MODE_LIGHTMAPS);
	SDrawRequest request;
	request.orthographic = true;
	request.plane = CVec2(10, 10);
	request.nearZ = 0.1f;
	request.farZ = 1000;
	view->Draw(request);
	// The view shows what it showed before: the bake is no reason to change the player's display.
	view->SetRenderMode(mode);
}

bool BakeLightmapsToFile(CGameView *view, CObjectBase *owner, int32_t idFilter, int32_t quality, const nstl::string &name)
{
	DrawViewBeforeBake(view);
	CObj<CLightmapsHolder> holder = GenerateViewLightmaps(view, owner, idFilter, GetArenaLightmapFocus(), quality);
	if (!holder)
		return false;
	return SaveLightmapsFile(name, holder);
}

bool CalcMapLightmaps(ILightmapObjectSet *set, CGameView *view, int32_t quality)
{
	if (set == nullptr)
		return false;
	// Kept from before the first state change, since the changes below may move the counter; it is
	// put back at the very end.
	const int32_t savedCounter = set->GetStateCounter();
	const int32_t record = set->GetRecordNumber();
	CObjectBase *owner = set->GetOwnerKey();
	nstl::vector<nstl::string> names;
	set->GetObjectNames(&names);
	for (const nstl::string &name : names)
		set->SetObjectStates(name, 0, 0);
	set->UpdateScene();
	const bool written = BakeLightmapsToFile(view, owner, 0, quality, MakeLightmapFileName(record));
	for (const nstl::string &name : names)
	{
		nstl::string fileName;
		// A trial with states 0 and 0: acceptance depends on the object name alone, so one test
		// covers all pairs and the later call needs no check.
		if (!MakeLightmapStateFileName(record, name, 0, 0, &fileName))
		{
			GetConsoleOut() << "ERROR: no lightmap files for the object \"" << name.c_str() << "\": its name cannot name a file"
							<< CConsoleStream::EndLine;
			continue;
		}
		const int32_t firstCount = set->GetFirstStateCount(name);
		for (int32_t i = 0; i < firstCount; ++i)
		{
			const int32_t secondCount = set->GetSecondStateCount(name, i);
			for (int32_t j = 0; j < secondCount; ++j)
			{
				// The default file already shows this pair. With two first states holding 3 and 1
				// second states, the pairs baked are 0 1, 0 2 and 1 0.
				if (i == 0 && j == 0)
					continue;
				const int32_t counter = set->GetStateCounter();
				set->SetObjectStates(name, i, j);
				set->UpdateScene();
				MakeLightmapStateFileName(record, name, i, j, &fileName);
				// The result is dropped on purpose of the return value: a failed pair does not
				// stop the remaining ones, and only the default bake decides the answer.
				BakeLightmapsToFile(view, owner, set->GetObjectId(name), quality, fileName);
				set->SetStateCounter(counter);
			}
		}
	}
	set->SetStateCounter(savedCounter);
	return written;
}
} // namespace NGScene
