#include "screens/combat/arena_lightmaps.h"

#include <vector>

#include "console/console_stream.h"
#include "lightmaps/lightmap_light_set.h"
#include "lightmaps/lightmap_map_files.h"
#include "render/render_world.h"

namespace NUI
{
namespace
{
// The arena's object set as the baker sees it: looks set by name, the parts
// of the set's own render commands (owned by the set), a modifiable model
// told apart by its part id in its present look.
class CArenaLightmapSet : public NGScene::ILightmapObjectSet
{
public:
	CArenaLightmapSet(NWorld::IArenaTownBase *arena, NRender::IRenderWorld *renderWorld, uint32_t time)
		: pArena(arena), pRenderWorld(renderWorld), nTime(time)
	{
	}
	int32_t GetRecordNumber() override
	{
		NDb::SArenaDesc *desc = pArena->GetArenaDesc();
		return desc != nullptr ? desc->GetRecordNumber() : -1;
	}
	CObjectBase *GetOwnerKey() override { return pArena->GetObjectSet(); }
	// The looks this bake set: the baker reads and restores it around every look.
	int32_t GetStateCounter() override { return nLooksSet; }
	void SetStateCounter(int32_t counter) override { nLooksSet = counter; }
	void GetObjectNames(nstl::vector<nstl::string> *names) override { pArena->GetModObjectNames(names); }
	int32_t GetFirstStateCount(const nstl::string &name) override
	{
		NWorld::IModObject *object = pArena->FindModObject(name);
		return object != nullptr ? object->GetStateCount() : 0;
	}
	int32_t GetSecondStateCount(const nstl::string &name, int32_t first) override
	{
		NWorld::IModObject *object = pArena->FindModObject(name);
		return object != nullptr ? object->GetVariantCount(first) : 0;
	}
	void SetObjectStates(const nstl::string &name, int32_t first, int32_t second) override
	{
		NWorld::IModObject *object = pArena->FindModObject(name);
		if (object == nullptr)
			return;
		object->SetState(first);
		object->SetVariant(second);
		++nLooksSet;
	}
	int32_t GetObjectId(const nstl::string &name) override
	{
		NWorld::IModObject *object = pArena->FindModObject(name);
		return object != nullptr ? pArena->GetObjectPartId(dynamic_cast<CObjectBase *>(object)) : -1;
	}
	void UpdateScene() override
	{
		if (pRenderWorld != nullptr)
			pRenderWorld->Update(nullptr, nTime);
	}

private:
	NWorld::IArenaTownBase *pArena;
	NRender::IRenderWorld *pRenderWorld;
	uint32_t nTime;
	int32_t nLooksSet = 0;
};

struct SLook
{
	NWorld::IModObject *object;
	int32_t state;
	int32_t variant;
};
} // namespace

bool BakeArenaLightmaps(NWorld::IArenaTownBase *arena, NRender::IRenderWorld *renderWorld, NGScene::CGameView *view, uint32_t time)
{
	if (arena == nullptr || arena->GetObjectSet() == nullptr || arena->GetArenaDesc() == nullptr || view == nullptr)
	{
		GetConsoleOut() << "lm_calc: this arena has no scenery to bake" << CConsoleStream::EndLine;
		return false;
	}
	nstl::vector<nstl::string> names;
	arena->GetModObjectNames(&names);
	std::vector<SLook> looks;
	for (const nstl::string &name : names)
		if (NWorld::IModObject *object = arena->FindModObject(name))
			looks.push_back(SLook{object, object->GetState(), object->GetVariant()});
	CArenaLightmapSet set(arena, renderWorld, time);
	const bool written = NGScene::CalcMapLightmaps(&set, view, NGScene::LM_QUALITY_PREVIEW);
	// Back to the battle's looks, in reverse so that a name listed twice ends as it began.
	for (auto look = looks.rbegin(); look != looks.rend(); ++look)
	{
		look->object->SetState(look->state);
		look->object->SetVariant(look->variant);
	}
	set.UpdateScene();
	if (!written)
		GetConsoleOut() << "lm_calc: the arena's lightmaps were not written" << CConsoleStream::EndLine;
	return written;
}
} // namespace NUI
