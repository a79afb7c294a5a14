#include "scene/decals/decals_manager.h"

#include <algorithm>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x3c2142, NGScene::CDecalTarget)
REGISTER_CLASS(0x3c2140, NGScene::CDecal)
REGISTER_CLASS(0x3c2141, NGScene::CDecalsManager)
DEFINE_REGISTRATION_UNIT(SceneDecals)

namespace NGScene
{
SDecalKey GetDecalKey(CObjectBase *part)
{
	const IDecalSurface *surface = IsValid(part) ? dynamic_cast<const IDecalSurface *>(part) : nullptr;
	return surface ? surface->GetDecalKey() : SDecalKey();
}

SDecalPartKey GetDecalPartKey(CObjectBase *part)
{
	const IDecalSurface *surface = IsValid(part) ? dynamic_cast<const IDecalSurface *>(part) : nullptr;
	if (!surface)
		return SDecalPartKey();
	const SDecalKey key = surface->GetDecalKey();
	return SDecalPartKey{key.owner, key.index, surface->GetSurfaceNode()};
}

bool GetWorldSurfacePositions(CObjectBase *part, std::vector<CVec3> *positions)
{
	IDecalSurface *surface = IsValid(part) ? dynamic_cast<IDecalSurface *>(part) : nullptr;
	std::vector<uint16_t> triangles;
	if (!surface || !surface->GetSurfaceGeometry(positions, &triangles))
		return false;
	const SHMatrix placement = surface->GetSurfacePlacement();
	for (CVec3 &p : *positions)
		p = placement.TransformPoint(p).GetXYZ();
	return true;
}

const std::vector<CVec3> *CDecalTarget::FindCaptured(const SDecalPartKey &key) const
{
	auto found = captured.find(key);
	return found == captured.end() ? nullptr : &found->second;
}

// The keys: a count in chunk countId, then each key's owner and index in
// chunks entryId.
void CDecalTarget::SerializeKeys(IBinSaver &saver, uint8_t countId, uint8_t entryId)
{
	int32_t count = static_cast<int32_t>(keys.size());
	saver.DataChunk(countId, &count, 4, 1);
	if (saver.IsReading())
	{
		keys.clear();
		count = std::clamp(count, 0, saver.CountChunks(entryId));
	}
	for (int32_t i = 0; i < count; ++i)
	{
		if (!saver.StartChunk(entryId, i + 1))
			continue;
		CPtr<CObjectBase> owner = saver.IsReading() ? nullptr : const_cast<CObjectBase *>(keys[static_cast<size_t>(i)].owner);
		int32_t index = saver.IsReading() ? -1 : keys[static_cast<size_t>(i)].index;
		saver.AddPtr(2, &owner);
		saver.DataChunk(3, &index, 4, 1);
		if (saver.IsReading())
			keys.push_back(SDecalKey{owner.GetPtr(), index});
		saver.FinishChunk();
	}
}

// The captured positions: a count in chunk countId, then each part key and
// its positions in chunks entryId.
void CDecalTarget::SerializeCaptured(IBinSaver &saver, uint8_t countId, uint8_t entryId)
{
	int32_t capturedCount = static_cast<int32_t>(captured.size());
	saver.DataChunk(countId, &capturedCount, 4, 1);
	if (saver.IsReading())
	{
		captured.clear();
		capturedCount = std::clamp(capturedCount, 0, saver.CountChunks(entryId));
		for (int32_t i = 0; i < capturedCount; ++i)
		{
			if (!saver.StartChunk(entryId, i + 1))
				continue;
			CPtr<CObjectBase> owner, geometry;
			int32_t index = -1;
			nstl::vector<CVec3> positions;
			saver.AddPtr(2, &owner);
			saver.DataChunk(3, &index, 4, 1);
			saver.AddPtr(4, &geometry);
			saver.AddRawVector(5, &positions);
			captured[SDecalPartKey{owner.GetPtr(), index, geometry.GetPtr()}].assign(positions.begin(), positions.end());
			saver.FinishChunk();
		}
		return;
	}
	int32_t i = 0;
	for (auto &[key, positions] : captured)
	{
		if (saver.StartChunk(entryId, ++i))
		{
			CPtr<CObjectBase> owner = const_cast<CObjectBase *>(key.owner), geometry = const_cast<CObjectBase *>(key.geometry);
			int32_t index = key.index;
			nstl::vector<CVec3> saved(positions.begin(), positions.end());
			saver.AddPtr(2, &owner);
			saver.DataChunk(3, &index, 4, 1);
			saver.AddPtr(4, &geometry);
			saver.AddRawVector(5, &saved);
			saver.FinishChunk();
		}
	}
}

int CDecalTarget::Serialize(IBinSaver &saver)
{
	// Saves of the first layout hold the description in chunk 1 (never
	// written since), the parts in 2, the keys in 3-4 and the captured
	// positions in 5-6.
	if (saver.IsReading() && saver.CountChunks(1) > 0)
	{
		saver.DataChunk(1, &desc, sizeof(SDecalDesc), 1);
		saver.AddPtrVector(2, &parts);
		SerializeKeys(saver, 3, 4);
		SerializeCaptured(saver, 5, 6);
		return 0;
	}
	// 2 description, 3 keys, 4 parts, 5 captured positions; the keys and
	// positions hold their count in chunk 2 and their entries in chunks 1,
	// as vectors do.
	saver.DataChunk(2, &desc, sizeof(SDecalDesc), 1);
	if (saver.StartChunk(3, 1))
	{
		SerializeKeys(saver, 2, 1);
		saver.FinishChunk();
	}
	else if (saver.IsReading())
		keys.clear();
	saver.AddPtrVector(4, &parts);
	if (saver.StartChunk(5, 1))
	{
		SerializeCaptured(saver, 2, 1);
		saver.FinishChunk();
	}
	else if (saver.IsReading())
		captured.clear();
	return 0;
}

////////////////////////////////////////////////////////////////////////////////
CDecal::CDecal(CDecalsManager *manager, CDecalTarget *target, IMaterial *material) : manager(manager), target(target), material(material)
{
	if (!IsValid(target))
		return;
	for (const CPtr<CObjectBase> &part : target->GetParts())
	{
		if (!IsValid(part))
			continue;
		const SDecalKey key = GetDecalKey(part.GetPtr());
		if (key.index == -1)
			continue;
		// A part not loaded yet takes the decal when it enters the scene; one
		// loaded that cannot carry it is left out for good. A loaded part's
		// positions are captured now: the decal stays on the triangles they
		// place under it, wherever the part moves afterwards.
		std::vector<CVec3> positions;
		if (GetWorldSurfacePositions(part.GetPtr(), &positions))
		{
			target->Capture(GetDecalPartKey(part.GetPtr())) = std::move(positions);
			if (!LayOn(part.GetPtr()))
				continue;
		}
		target->GetKeys().push_back(key);
	}
	// The target keeps no parts: a later decal of it reaches its keys only
	// through parts that enter the scene afterwards.
	target->GetParts().clear();
	if (IsValid(manager))
		manager->RegisterDecal(this, target);
}

CDecal::~CDecal()
{
	if (IsValid(manager) && IsValid(target))
		manager->UnregisterDecal(this, target);
	// Letting go of the held references ends the decal parts, whatever the
	// parts they lie on still hold.
	decalParts.clear();
}

bool CDecal::LayOn(CObjectBase *part)
{
	if (!IsValid(part) || !IsValid(target) || !IsValid(manager))
		return false;
	for (const CPtr<CObjectBase> &laid : laidOn)
		if (laid.GetPtr() == part)
			return false;
	IDecalSurface *surface = dynamic_cast<IDecalSurface *>(part);
	IDecalQuery *query = manager->GetQuery();
	if (!surface || !query)
		return false;
	std::vector<CVec3> positions;
	std::vector<uint16_t> triangles;
	if (!surface->GetSurfaceGeometry(&positions, &triangles))
		return false;
	const std::vector<CVec3> *captured = target->FindCaptured(GetDecalPartKey(part));
	CObjectBase *decalPart = query->BuildDecalGeometry(part, captured ? *captured : std::vector<CVec3>(), target->GetDesc(), material.GetPtr());
	if (!decalPart)
		return false;
	surface->HoldDecalPart(decalPart);
	laidOn.push_back(part);
	decalParts.push_back(decalPart);
	return true;
}

void CDecal::Refresh()
{
	for (size_t i = 0; i < laidOn.size();)
	{
		if (IsValid(laidOn[i]) && IsValid(decalParts[i]))
		{
			++i;
			continue;
		}
		if (IsValid(decalParts[i]))
			decalParts[i]->ForceDestroyContents();
		laidOn.erase(laidOn.begin() + static_cast<long>(i));
		decalParts.erase(decalParts.begin() + static_cast<long>(i));
	}
}

int CDecal::Serialize(IBinSaver &saver)
{
	saver.AddPtr(1, &manager);
	saver.AddObj(2, &target);
	saver.AddObj(3, &material);
	saver.AddPtrVector(4, &laidOn);
	saver.AddObjVector(5, &decalParts);
	// A damaged file may pair them unevenly: keep the pairs it has.
	const size_t pairs = std::min(laidOn.size(), decalParts.size());
	laidOn.erase(laidOn.begin() + static_cast<long>(pairs), laidOn.end());
	decalParts.erase(decalParts.begin() + static_cast<long>(pairs), decalParts.end());
	return 0;
}

////////////////////////////////////////////////////////////////////////////////
IDecalQuery *CDecalsManager::GetQuery() const { return IsValid(decalQuery) ? dynamic_cast<IDecalQuery *>(decalQuery.GetPtr()) : nullptr; }

CDecalTarget *CDecalsManager::CreateDecalTarget(const std::vector<CObjectBase *> &candidates, const SDecalDesc &desc)
{
	CDecalTarget *target = new CDecalTarget(desc);
	TDecalCandidates set;
	for (CObjectBase *candidate : candidates)
		if (candidate)
			set.insert(candidate);
	std::vector<CPtr<CObjectBase>> found;
	if (IDecalQuery *query = GetQuery())
		query->FindPartsInVolume(desc, set, &found);
	for (CPtr<CObjectBase> &part : found)
		target->GetParts().push_back(part);
	return target;
}

CDecal *CDecalsManager::CreateDecal(CDecalTarget *target, IMaterial *material)
{
	if (!IsValid(target))
		return nullptr;
	return new CDecal(this, target, material);
}

void CDecalsManager::RegisterDecal(CDecal *decal, const CDecalTarget *target)
{
	for (const SDecalKey &key : target->GetKeys())
	{
		nstl::vector<CPtr<CDecal>> &decals = decalsByKey[key];
		if (std::none_of(decals.begin(), decals.end(), [decal](const CPtr<CDecal> &entry) { return entry.GetPtr() == decal; }))
			decals.push_back(decal);
	}
}

void CDecalsManager::UnregisterDecal(const CDecal *decal, const CDecalTarget *target)
{
	for (const SDecalKey &key : target->GetKeys())
	{
		auto found = decalsByKey.find(key);
		if (found == decalsByKey.end())
			continue;
		nstl::vector<CPtr<CDecal>> &decals = found->second;
		decals.erase(std::remove_if(decals.begin(), decals.end(), [decal](const CPtr<CDecal> &entry) { return entry.GetPtr() == decal; }),
			decals.end());
		if (decals.empty())
			decalsByKey.erase(found);
	}
}

void CDecalsManager::AddTarget(CObjectBase *part)
{
	const SDecalKey key = GetDecalKey(part);
	if (key.index == -1)
		return;
	auto found = decalsByKey.find(key);
	if (found == decalsByKey.end())
		return;
	// Laying may record more decals under other keys: walk a copy.
	const nstl::vector<CPtr<CDecal>> decals = found->second;
	for (const CPtr<CDecal> &decal : decals)
		if (IsValid(decal))
			decal->LayOn(part);
}

void CDecalsManager::Refresh()
{
	for (auto &[key, decals] : decalsByKey)
	{
		for (size_t i = 0; i < decals.size();)
		{
			if (!IsValid(decals[i]))
			{
				decals.erase(decals.begin() + static_cast<long>(i));
				continue;
			}
			decals[i]->Refresh();
			++i;
		}
	}
}

int CDecalsManager::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &decalQuery);
	if (!saver.StartChunk(3, 1))
		return 0;
	int32_t count = static_cast<int32_t>(decalsByKey.size());
	saver.DataChunk(3, &count, 4, 1);
	int32_t buckets = static_cast<int32_t>(decalsByKey.bucket_count());
	saver.DataChunk(4, &buckets, 4, 1);
	if (saver.IsReading())
	{
		decalsByKey.clear();
		// A damaged count must not make the map reserve memory for it.
		count = std::clamp(count, 0, saver.CountChunks(1));
		if (buckets > 0 && buckets <= 1 << 20)
			decalsByKey.rehash(static_cast<size_t>(buckets));
		std::vector<SDecalKey> keys(static_cast<size_t>(count));
		for (int32_t i = 0; i < count; ++i)
		{
			if (!saver.StartChunk(1, i + 1))
				continue;
			CPtr<CObjectBase> owner;
			saver.AddPtr(2, &owner);
			saver.DataChunk(3, &keys[i].index, 4, 1);
			keys[i].owner = owner.GetPtr();
			// The owner lives on through the parts that name it.
			saver.FinishChunk();
		}
		for (int32_t i = 0; i < count; ++i)
		{
			nstl::vector<CPtr<CDecal>> decals;
			saver.AddPtrVector(2, &decals, i + 1);
			decalsByKey[keys[i]] = decals;
		}
	}
	else
	{
		int32_t index = 1;
		for (auto &[key, decals] : decalsByKey)
		{
			if (saver.StartChunk(1, index))
			{
				CPtr<CObjectBase> owner = const_cast<CObjectBase *>(key.owner);
				saver.AddPtr(2, &owner);
				int32_t keyIndex = key.index;
				saver.DataChunk(3, &keyIndex, 4, 1);
				saver.FinishChunk();
			}
			++index;
		}
		index = 1;
		for (auto &[key, decals] : decalsByKey)
			saver.AddPtrVector(2, &decals, index++);
	}
	saver.FinishChunk();
	return 0;
}
} // namespace NGScene
