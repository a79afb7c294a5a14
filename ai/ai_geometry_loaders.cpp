/*
 * Computes the values of the nodes that supply AI geometry and skin points, taken from a model
 * file, an exporter file or a mesh in memory. Each Recalc first puts a fresh, empty result in
 * pValue and then fills it as far as the source allows, so a missing or damaged source gives an
 * empty value and not a null one. The loaders for model files are shared by record number through
 * two caches that live here.
 */
#include "ai/ai_geometry_loaders.h"

#include "ai/ai_geometry_file.h"
#include "anim/mesh_streams.h"
#include "anim/model_file_loaders.h"
#include "fileio/file_requests.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"

// The first five classes carry their number as CLASS_ID; the two precache wrappers get theirs as
// literals here.
REGISTER_CLASS(NAI::CLoadAIGeometryFromGranny::CLASS_ID, NAI::CLoadAIGeometryFromGranny)
REGISTER_CLASS(NAI::CLoadAIGeometryFromM6Exporter::CLASS_ID, NAI::CLoadAIGeometryFromM6Exporter)
REGISTER_CLASS(NAI::CFileSkinPointsLoadFromGranny::CLASS_ID, NAI::CFileSkinPointsLoadFromGranny)
REGISTER_CLASS(NAI::CFileSkinPointsLoadFromM6Exporter::CLASS_ID, NAI::CFileSkinPointsLoadFromM6Exporter)
REGISTER_CLASS(NAI::CMemGeometryInfo::CLASS_ID, NAI::CMemGeometryInfo)
REGISTER_CLASS(0x28B2140, NGScene::CResourcePrecache<NAI::CLoadAIGeometryFromM6Exporter>)
REGISTER_CLASS(0x28B2141, NGScene::CResourcePrecache<NAI::CFileSkinPointsLoadFromM6Exporter>)

namespace NAI
{
namespace
{
NGScene::CResourceShare<int32_t, CLoadAIGeometryFromGranny> aiGeometryShare(AI_GEOMETRY_SHARE_CHUNK_ID);
NGScene::CResourceShare<int32_t, CFileSkinPointsLoadFromGranny> skinPointsShare(SKIN_POINTS_SHARE_CHUNK_ID);

// The positions and triangles of a mesh of the model file; false (reported) for a mesh that has none usable.
bool ReadMesh(const NAnimation::SMesh &mesh, nstl::vector<CVec3> *positions, nstl::vector<STriangle> *triangles)
{
	nstl::vector<NAnimation::SMeshTriangle> meshTriangles;
	nstl::string error;
	if (!NAnimation::BuildPositionStream(mesh, positions) || !NAnimation::BuildTriangles(mesh, -1, &meshTriangles, &error))
	{
		// The error text is empty when the positions failed, because BuildTriangles is then not
		// called.
		NPlatform::OutputDebugText(("AI geometry mesh " + mesh.name + ": no positions or triangles " + error + "\n").c_str());
		return false;
	}
	triangles->resize(meshTriangles.size());
	for (size_t i = 0; i < meshTriangles.size(); ++i)
		(*triangles)[i] = STriangle(meshTriangles[i].i1, meshTriangles[i].i2, meshTriangles[i].i3);
	return true;
}

// The checked exporter file of the record; false (reported) when it is missing or damaged.
bool ReadExporterRecord(int32_t record, SExporterFile *file)
{
	const CObj<NGScene::CFileRequest> request = new NGScene::CFileRequest(AI_GEOMETRY_FOLDER, record);
	// Waiting here holds up the Recalc that asked until the request is finished.
	if (!request->Wait() || !request->IsLoaded())
	{
		NPlatform::OutputDebugText(("AI geometry " + request->GetFileName() + ": cannot read the file\n").c_str());
		return false;
	}
	// The stream belongs to the request, whose reference must last until the bytes have been
	// parsed.
	CMemoryStream &stream = request->GetStream();
	nstl::string error;
	if (!ReadExporterFile(reinterpret_cast<const uint8_t *>(stream.GetBuffer()), size_t(stream.GetSize()), file, &error))
	{
		NPlatform::OutputDebugText(("AI geometry " + request->GetFileName() + ": " + error + "\n").c_str());
		return false;
	}
	return true;
}
} // namespace

void CLoadAIGeometryFromGranny::Recalc()
{
	pValue = new CGeometryInfo;
	const NAnimation::CModelFile *file = NAnimation::GetAIGeometryFile(key);
	const NAnimation::SFileInfo *info = file != nullptr ? file->GetInfo() : nullptr;
	if (info == nullptr)
		return;
	// The mesh index is the part number, so an unusable mesh leaves a gap and does not shift the
	// others: if mesh 1 of three fails, the parts are 0 and 2.
	for (size_t i = 0; i < info->meshes.size(); ++i)
	{
		nstl::vector<CVec3> positions;
		nstl::vector<STriangle> triangles;
		if (ReadMesh(info->meshes[i], &positions, &triangles))
			RegisterPart(&pValue->parts, int32_t(i), positions, triangles, 0, {});
	}
	pValue->ComputeBound();
}

void CFileSkinPointsLoadFromGranny::Recalc()
{
	pValue = new CFileSkinPoints;
	const NAnimation::CModelFile *file = NAnimation::GetAIGeometryFile(key);
	const NAnimation::SFileInfo *info = file != nullptr ? file->GetInfo() : nullptr;
	if (info == nullptr)
		return;
	// Numbered by mesh index as in CLoadAIGeometryFromGranny, so a part number means the same mesh
	// in both values.
	for (size_t i = 0; i < info->meshes.size(); ++i)
	{
		const NAnimation::SMesh &mesh = info->meshes[i];
		nstl::vector<CVec3> positions;
		nstl::vector<STriangle> triangles;
		if (!ReadMesh(mesh, &positions, &triangles) || positions.size() > size_t(MAX_MODEL_VERTICES))
			continue;
		// A mesh no model binds has no skeleton to weigh it against: it is left out.
		const int32_t model = NAnimation::FindModelOfMesh(*info, int32_t(i));
		const NAnimation::SSkeleton *skeleton = NAnimation::GetModelSkeleton(file, model);
		if (skeleton == nullptr)
		{
			NPlatform::OutputDebugText(("AI skin mesh " + mesh.name + ": no model with a skeleton binds it\n").c_str());
			continue;
		}
		nstl::vector<NAnimation::SSkinVertex> skin;
		nstl::string error;
		if (!NAnimation::BuildSkinStreams(*skeleton, mesh, &skin, int32_t(positions.size()), &error))
		{
			NPlatform::OutputDebugText(("AI skin mesh " + mesh.name + ": " + error + "\n").c_str());
			continue;
		}
		// The map entry is created only after the steps that can fail, so a skipped mesh leaves no
		// half-filled part behind.
		SSkinPart &part = pValue->parts[int32_t(i)];
		part.vertices = positions;
		BuildConvexModel(&part.model, triangles, part.vertices);
		part.weights.resize(skin.size());
		for (size_t v = 0; v < skin.size(); ++v)
			for (int k = 0; k < 4; ++k)
			{
				part.weights[v].weights[k] = skin[v].weights[k];
				part.weights[v].bones[k] = skin[v].bones[k];
			}
	}
}

void CLoadAIGeometryFromM6Exporter::Recalc()
{
	pValue = new CGeometryInfo;
	SExporterFile file;
	if (ReadExporterRecord(key, &file))
		BuildGeometryFromFile(file, pValue);
}

void CFileSkinPointsLoadFromM6Exporter::Recalc()
{
	pValue = new CFileSkinPoints;
	SExporterFile file;
	if (ReadExporterRecord(key, &file))
		BuildSkinPointsFromFile(file, pValue);
}

// Welds equal positions, so that triangles meeting at a point share one index. Positions no usable
// triangle names are left out.
void BuildGeometryFromMesh(const NWorld::CMemObject &mesh, CGeometryInfo *geometry)
{
	const nstl::vector<CVec3> &positions = mesh.GetPoints();
	nstl::vector<CVec3> welded;
	nstl::vector<STriangle> triangles;
	// Gives the place of a position in the welded list, adding it when new, by a linear search.
	// For points P, Q, R, P and triangles (0,1,2) and (3,2,1), the list becomes R, Q, P and the
	// triangles (2,1,0) and (2,0,1). The result fits 16 bits because a 16-bit index can reach at
	// most 65,536 positions.
	const auto find = [&](uint16_t index) {
		const CVec3 &p = positions[index];
		for (size_t i = 0; i < welded.size(); ++i)
			if (welded[i] == p)
				return uint16_t(i);
		welded.push_back(p);
		return uint16_t(welded.size() - 1);
	};
	for (const NWorld::SMeshTriangle &t : mesh.GetTriangles())
	{
		// Tested before any lookup, so a triangle that is dropped adds no points to the welded
		// list.
		if (t.a >= positions.size() || t.b >= positions.size() || t.c >= positions.size())
			continue;
		// The lookups run in the order c, b, a, which fixes how the welded points are numbered;
		// the corners keep their order in the triangle.
		const uint16_t c = find(t.c), b = find(t.b), a = find(t.a);
		triangles.push_back(STriangle(a, b, c));
	}
	// Part -1 cannot clash with the mesh numbers of a model file, which count from 0.
	RegisterPart(&geometry->parts, -1, welded, triangles, 0, {});
	geometry->ComputeBound();
}

void CMemGeometryInfo::Recalc()
{
	pValue = new CGeometryInfo;
	// Without a valid mesh the geometry stays empty.
	if (IsValid(pMesh))
		BuildGeometryFromMesh(*pMesh, pValue);
}

int CMemGeometryInfo::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pMesh);
	return 0;
}

// Returned by reference, so callers work on the same cache and share its loaders.
NGScene::CResourceShare<int32_t, CLoadAIGeometryFromGranny> &GetAIGeometryShare() { return aiGeometryShare; }
NGScene::CResourceShare<int32_t, CFileSkinPointsLoadFromGranny> &GetSkinPointsShare() { return skinPointsShare; }
} // namespace NAI
