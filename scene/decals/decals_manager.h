#pragma once
// Decals in the scene: a decal target is the set of parts a decal volume
// touches (chosen among the parts of candidate owners); a decal lays its
// material on every part of its target through the scene's decal query and
// keeps the parts that carry it. The manager remembers the decals laid on
// each part key, so that a part re-created by its owner (same owner, same
// index) receives them again when the scene places it.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "misc/nstl/vector.h"
#include "scene/decals/decal_types.h"
#include "scene/render_lists.h"

namespace NGScene
{
class CDecalsManager;

// The parts a decal volume touched when it was made (handed to the first
// decal made from it, then let go) and the keys of the parts that decal
// covers, under which later decals of the target are recorded too.
class CDecalTarget : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CDecalTarget);

public:
	CDecalTarget() = default;
	explicit CDecalTarget(const SDecalDesc &desc) : desc(desc) {}
	const SDecalDesc &GetDesc() const { return desc; }
	const nstl::vector<CPtr<CObjectBase>> &GetParts() const { return parts; }
	nstl::vector<CPtr<CObjectBase>> &GetParts() { return parts; }
	const nstl::vector<SDecalKey> &GetKeys() const { return keys; }
	nstl::vector<SDecalKey> &GetKeys() { return keys; }
	// The world positions of a part's vertices when a decal of the target
	// was laid on it (null when none were taken for that part key).
	const std::vector<CVec3> *FindCaptured(const SDecalPartKey &key) const;
	std::vector<CVec3> &Capture(const SDecalPartKey &key) { return captured[key]; }
	int GetCapturedCount() const { return static_cast<int>(captured.size()); }
	int Serialize(IBinSaver &saver) override;

private:
	void SerializeKeys(IBinSaver &saver, uint8_t countId, uint8_t entryId);
	void SerializeCaptured(IBinSaver &saver, uint8_t countId, uint8_t entryId);

	SDecalDesc desc;
	nstl::vector<SDecalKey> keys;
	nstl::vector<CPtr<CObjectBase>> parts;
	std::unordered_map<SDecalPartKey, std::vector<CVec3>, SDecalPartKeyHash> captured{10};
};

class CDecal : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CDecal);

public:
	CDecal() = default;
	// Lays the decal on the target's parts and records it under their keys:
	// a part whose geometry is not loaded yet is recorded too (it takes the
	// decal when it enters the scene), one that cannot carry it is not.
	CDecal(CDecalsManager *manager, CDecalTarget *target, IMaterial *material);
	// The parts carrying the decal go with it, and the manager forgets it.
	~CDecal() override;

	// Lays the decal on one part (once per part) over the positions the
	// target captured of it (none: the part's positions now); true when a
	// part carrying it was made.
	bool LayOn(CObjectBase *part);
	// Lets go of the decal parts that are gone (with the part they lay on,
	// which held them).
	void Refresh();
	int GetLaidCount() const { return static_cast<int>(decalParts.size()); }
	CObjectBase *GetDecalPart(int index) const { return decalParts[index].GetPtr(); }
	CObjectBase *GetLaidTarget(int index) const { return laidOn[index].GetPtr(); }
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CDecalsManager> manager;
	CObj<CDecalTarget> target;
	CObj<IMaterial> material;
	// laidOn[i] carries decalParts[i]. The part laid on holds its decal
	// part too: whichever of the two lets go first ends it.
	nstl::vector<CPtr<CObjectBase>> laidOn;
	nstl::vector<CHeldObj<CObjectBase>> decalParts;
};

class CDecalsManager : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CDecalsManager);

public:
	CDecalsManager() = default;
	// query: the scene, which implements IDecalQuery.
	explicit CDecalsManager(CObjectBase *query) : decalQuery(query) {}

	IDecalQuery *GetQuery() const;
	// The decals recorded under a key (inserted empty when missing).
	nstl::vector<CPtr<CDecal>> &DecalsOf(const SDecalKey &key) { return decalsByKey[key]; }
	int GetKeyCount() const { return static_cast<int>(decalsByKey.size()); }

	CDecalTarget *CreateDecalTarget(const std::vector<CObjectBase *> &candidates, const SDecalDesc &desc);
	// Null when the target is missing or destroyed.
	CDecal *CreateDecal(CDecalTarget *target, IMaterial *material);
	// A part placed in the scene: every live decal recorded under its key is laid on it.
	void AddTarget(CObjectBase *part);
	// Drops dead decals from the map and lets the live ones update.
	void Refresh();
	// Records the decal under every key of its target (once per key).
	void RegisterDecal(CDecal *decal, const CDecalTarget *target);
	// Removes the decal from the entries of its target's keys; entries left empty go.
	void UnregisterDecal(const CDecal *decal, const CDecalTarget *target);
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CObjectBase> decalQuery;
	std::unordered_map<SDecalKey, nstl::vector<CPtr<CDecal>>, SDecalKeyHash> decalsByKey{10};
};

// The key of a part that shows itself to decals (index -1 for any other object).
SDecalKey GetDecalKey(CObjectBase *part);
// The key with the part's geometry node.
SDecalPartKey GetDecalPartKey(CObjectBase *part);
// The world positions of a part's vertices now; false while its geometry is not loaded.
bool GetWorldSurfacePositions(CObjectBase *part, std::vector<CVec3> *positions);
} // namespace NGScene
