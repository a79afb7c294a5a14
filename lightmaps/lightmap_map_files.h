#pragma once
// The developer road from a scene to lightmap files: one bake written to
// one file, and every file of an arena object set (its default state, then
// every other pair of states of each changeable object). Files are written
// only inside the mounted data folder, by data-relative names.
#include <cstdint>

#include "lightmaps/lightmap_bake.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace NGScene
{
// What baking asks of an arena object set.
class ILightmapObjectSet
{
public:
	virtual int32_t GetRecordNumber() = 0;
	virtual CObjectBase *GetOwnerKey() = 0;
	virtual int32_t GetStateCounter() = 0;
	virtual void SetStateCounter(int32_t counter) = 0;
	virtual void GetObjectNames(nstl::vector<nstl::string> *names) = 0;
	virtual int32_t GetFirstStateCount(const nstl::string &name) = 0;
	virtual int32_t GetSecondStateCount(const nstl::string &name, int32_t first) = 0;
	virtual void SetObjectStates(const nstl::string &name, int32_t first, int32_t second) = 0;
	virtual int32_t GetObjectId(const nstl::string &name) = 0;
	// Brings the scene up to date with the looks just set (before each bake).
	virtual void UpdateScene() {}

protected:
	~ILightmapObjectSet() = default;
};

// The focus of the arena's lightmaps.
SLMFocus GetArenaLightmapFocus();

// The one draw before a bake: the view drawn once in its lightmap render
// mode through an orthographic camera 10 wide and high (depth 0.1 to 1000),
// so that every part exists and every geometry is loaded before parts are
// collected; the view's render mode is put back after.
void DrawViewBeforeBake(CGameView *view);
// Bakes the owner's parts (of the id, when not 0) and writes them under the
// data-relative name; false when nothing was baked or written.
bool BakeLightmapsToFile(CGameView *view, CObjectBase *owner, int32_t idFilter, int32_t quality, const nstl::string &name);
// Every file of the set; answers whether the default state's file was
// written. Objects whose names cannot make a file name are skipped with a
// console line.
bool CalcMapLightmaps(ILightmapObjectSet *set, CGameView *view, int32_t quality);
} // namespace NGScene
