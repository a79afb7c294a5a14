#include "world/view/mem_mesh.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NWorld::CMemMesh::CLASS_ID, NWorld::CMemMesh)

namespace NWorld
{
namespace
{
// A saved triangle: three little-endian uint16 indices.
struct SSavedTriangle
{
	uint16_t index[3] = {0, 0, 0};
};
static_assert(sizeof(SSavedTriangle) == 6);

bool FitsSavedIndex(int32_t index) { return index >= 0 && index <= CMemMesh::MAX_SAVED_INDEX; }

// A raw vector that leaves the field unchanged when its chunk is absent.
template <class T> void AddRawVectorIfPresent(IBinSaver &saver, uint8_t id, nstl::vector<T> *values)
{
	if (!saver.StartChunk(id, 1))
		return;
	int32_t count = int32_t(values->size());
	saver.DataChunk(1, &count, 4, 1);
	if (saver.IsReading())
	{
		if (count < 0 || !saver.CanHoldElements(count, int(sizeof(T))))
			count = 0;
		values->clear();
		values->resize(size_t(count));
	}
	if (count > 0)
		saver.DataChunk(2, values->data(), count * int(sizeof(T)), 1);
	saver.FinishChunk();
}
} // namespace

void CMemMesh::BuildFlatMesh(const nstl::vector<CVec3> &meshPoints, const nstl::vector<SMeshTriangle> &meshTriangles)
{
	points = meshPoints;
	normals.clear();
	triangles = meshTriangles;
	nFlag = 0;
}

int CMemMesh::Serialize(IBinSaver &saver)
{
	static_assert(sizeof(CVec3) == 12);
	AddRawVectorIfPresent(saver, 2, &points);
	AddRawVectorIfPresent(saver, 3, &normals);
	nstl::vector<SSavedTriangle> saved;
	if (!saver.IsReading())
	{
		for (const SMeshTriangle &triangle : triangles)
		{
			if (!FitsSavedIndex(triangle.a) || !FitsSavedIndex(triangle.b) || !FitsSavedIndex(triangle.c))
			{
				saved.clear();
				break;
			}
			SSavedTriangle entry;
			entry.index[0] = uint16_t(triangle.a);
			entry.index[1] = uint16_t(triangle.b);
			entry.index[2] = uint16_t(triangle.c);
			saved.push_back(entry);
		}
	}
	if (saver.StartChunk(4, 1))
	{
		int32_t count = int32_t(saved.size());
		saver.DataChunk(1, &count, 4, 1);
		if (saver.IsReading())
		{
			if (count < 0 || !saver.CanHoldElements(count, int(sizeof(SSavedTriangle))))
				count = 0;
			saved.resize(size_t(count));
		}
		if (count > 0)
			saver.DataChunk(2, saved.data(), count * int(sizeof(SSavedTriangle)), 1);
		saver.FinishChunk();
		if (saver.IsReading())
		{
			triangles.clear();
			for (const SSavedTriangle &entry : saved)
				triangles.push_back(SMeshTriangle{entry.index[0], entry.index[1], entry.index[2]});
		}
	}
	saver.Add(5, &nFlag);
	return 0;
}
} // namespace NWorld
