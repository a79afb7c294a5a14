/*
 * Loads the crag models once, keeps their meshes by piece set and variant, and hands out a placed
 * copy for a corner key. The constructor fills the key map and feeds each model's parts to
 * AddVariant, which also gathers the distinct non-terrain materials. FindPiece then looks up the
 * packed key, draws a variant, picks the mesh of the wanted material and has PlaceCragPiece turn
 * and mirror it. A null material stands for parts textured like the terrain, both when stored and
 * when asked for.
 */
#include "terrain/features/crags_loader.h"

#include <algorithm>
#include <cstring>

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "misc/geometry_random.h"
#include "scene/records/model_records.h"
#include "scene/records/surface_records.h"
#include "scene/view/game_view.h"
#include "terrain/features/draped_geometry.h"

REGISTER_CLASS(NRender::CTerrainMaterialChecker::CLASS_ID, NRender::CTerrainMaterialChecker)
REGISTER_CLASS(NRender::CCragsLoader::CLASS_ID, NRender::CCragsLoader)

namespace NRender
{
namespace
{
// A saved mesh never names more vertices than 16-bit indices reach.
constexpr int MAX_PIECE_VERTICES = 65536;
} // namespace

CTerrainMaterialChecker::CTerrainMaterialChecker(NGScene::CGameView *view) : pView(view)
{
	// Without a view the material stays empty.
	if (view != nullptr)
		pMaterial = view->GetMaterial(NDb::Get<NDb::SMaterial>(TERRAIN_MATERIAL_RECORD));
}

int CTerrainMaterialChecker::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pView);
	saver.AddObj(3, &pMaterial);
	return 0;
}

int SCragPieceMesh::Serialize(IBinSaver &saver)
{
	// The vertices and triangles are grouped in a chunk of their own, so number 3 inside it does
	// not clash with the material's 3 outside.
	if (saver.StartChunk(2, 1))
	{
		saver.Add(2, &mesh.vertices);
		saver.Add(3, &mesh.triangles);
		if (saver.IsReading())
		{
			// A damaged save gives an empty piece rather than triangles that name missing vertices.
			const size_t count = mesh.vertices.size();
			// Every index must be below the vertex count: with 4 vertices, an index of 4 empties
			// the whole piece.
			const bool sound = count <= MAX_PIECE_VERTICES &&
				std::all_of(mesh.triangles.begin(), mesh.triangles.end(),
					[count](const STriangle &t) { return t.i1 < count && t.i2 < count && t.i3 < count; });
			if (!sound)
			{
				mesh.vertices.clear();
				mesh.triangles.clear();
			}
		}
		saver.FinishChunk();
	}
	saver.AddObj(3, &material);
	return 0;
}

int SCragVariant::Serialize(IBinSaver &saver)
{
	saver.Add(2, &meshes);
	return 0;
}

int SCragPieceSet::Serialize(IBinSaver &saver)
{
	saver.Add(2, &variants);
	return 0;
}

// Each of the eight values gets its own byte, levels low and ramps high, so different keys never
// collide. Levels 0, 0, 16, 16 without ramps pack to 0x10100000.
uint64_t PackCragKey(const SCragKey &key)
{
	uint64_t packed = 0;
	for (int i = 0; i < 4; ++i)
	{
		packed |= uint64_t(key.levels[i]) << (8 * i);
		packed |= uint64_t(key.ramps[i]) << (32 + 8 * i);
	}
	return packed;
}

// Gives even a loader without models one entry per set and a full key map, so FindPiece recognises
// the patterns and returns empty pieces.
CCragsLoader::CCragsLoader()
{
	sets.resize(CRAG_PIECE_SETS);
	FillKeyMap();
}

CCragsLoader::CCragsLoader(NGScene::CGameView *view, CTerrainMaterialChecker *checker) : CCragsLoader()
{
	if (view == nullptr)
		return;
	materials.reserve(CRAG_PIECE_SETS);
	for (int set = 0; set < CRAG_PIECE_SETS; ++set)
	{
		int count = 0;
		const int32_t *records = GetCragModelRecords(set, &count);
		for (int i = 0; i < count; ++i)
		{
			// A missing model is not loaded: the set has one variant less.
			const NDb::SModel *model = NDb::Get<NDb::SModel>(records[i]);
			if (model == nullptr)
				continue;
			nstl::vector<NGScene::SGeometryPart> parts;
			// The parts become one variant, so look-alike models of a set stay separate choices.
			view->CreateGeometryParts(model, &parts, 0, 0);
			AddVariant(set, parts, checker);
		}
	}
}

void CCragsLoader::AddVariant(int pieceSet, const nstl::vector<NGScene::SGeometryPart> &parts, const CTerrainMaterialChecker *checker)
{
	if (pieceSet < 0 || pieceSet >= int(sets.size()))
		return;
	sets[pieceSet].variants.push_back(SCragVariant());
	// This reference is valid only while the set's variant list does not grow; the loop below adds
	// to the variant's meshes alone.
	SCragVariant &variant = sets[pieceSet].variants.back();
	for (const NGScene::SGeometryPart &part : parts)
	{
		variant.meshes.push_back(SCragPieceMesh());
		SCragPieceMesh &piece = variant.meshes.back();
		// Fetched before the material test, since terrain-textured parts need their mesh too.
		WaitForGeometry(part.mesh, &piece.mesh);
		// Leaving the loop here keeps the piece's material null, which is how FindPiece later
		// finds it, and keeps the terrain material out of the list.
		if (checker != nullptr && checker->IsTerrainMaterial(part.material))
			continue;
		piece.material = part.material;
		if (IsValid(part.material) && std::find(materials.begin(), materials.end(), part.material) == materials.end())
			materials.push_back(part.material);
	}
}

void CCragsLoader::FillKeyMap()
{
	keyMap.clear();
	for (int i = 0; i < CRAG_KEY_COUNT; ++i)
	{
		SCragKey key;
		SCragPlacement placement;
		GetCragKeyEntry(i, &key, &placement);
		// Rows go in as they stand: their ramp marks already sit only on edges that change level,
		// the form FindPiece normalises to.
		keyMap.insert(PackCragKey(key), placement);
	}
}

// Works inside a tile of side g, turning first and mirroring second, the order the key table
// relies on. With g = 2, one turn takes (0.5, 0) to (2, 0.5), and a mirror across x then gives (0,
// 0.5). Normals take the same turn and flip but no offset, as they are directions.
void PlaceCragPiece(CMeshData *mesh, int turn, int mirror, float g)
{
	for (SMeshVertex &vertex : mesh->vertices)
	{
		const float x = vertex.position.x;
		const float y = vertex.position.y;
		float l = x;
		float k = y;
		const CVec3 n = vertex.normal;
		float p = n.x;
		float q = n.y;
		switch (turn)
		{
		case 1:
			l = g - y, k = x, p = -n.y, q = n.x;
			break;
		case 2:
			l = g - x, k = g - y, p = -n.x, q = -n.y;
			break;
		case 3:
			l = y, k = g - x, p = n.y, q = -n.x;
			break;
		default:
			break;
		}
		if (mirror == 1)
			l = g - l, p = -p;
		else if (mirror == 2)
			k = g - k, q = -q;
		vertex.position.x = l;
		vertex.position.y = k;
		vertex.normal = CVec3(p, q, n.z);
	}
	// A mirror turns the faces inside out; reversing the winding turns them back.
	if (mirror != 0)
		for (STriangle &triangle : mesh->triangles)
			std::swap(triangle.i2, triangle.i3);
}

// Returns false only for an unknown pattern. A known one returns true even when the output stays
// empty, so callers must test the triangles as well.
bool CCragsLoader::FindPiece(const SCragKey &key, const NGScene::IMaterial *material, float tileSize, CMeshData *output) const
{
	// Callers reuse the output from tile to tile, so everything left from the previous piece goes
	// first.
	output->vertices.clear();
	output->triangles.clear();
	output->keyedArrays.clear();
	output->skinWeights.clear();
	output->secondTexCoords.clear();
	const auto found = keyMap.find(PackCragKey(NormaliseCragRamps(key)));
	if (found == keyMap.end())
		return false;
	const SCragPlacement &placement = found->second;
	if (placement.pieceSet < 0 || placement.pieceSet >= int(sets.size()))
		return true;
	const nstl::vector<SCragVariant> &variants = sets[placement.pieceSet].variants;
	if (variants.empty())
		return true;
	// Draws exactly one random number, before the material is looked at, so calls with the same
	// seed and key but different materials land on the same variant.
	const SCragVariant &variant = variants[size_t(RandomLCG()) % variants.size()];
	for (const SCragPieceMesh &piece : variant.meshes)
	{
		if (piece.material.GetPtr() != material)
			continue;
		// Copied because placing changes the vertices, and the stored mesh has to stay unturned
		// for the next tile.
		output->vertices = piece.mesh.vertices;
		output->triangles = piece.mesh.triangles;
		PlaceCragPiece(output, placement.turn, placement.mirror, tileSize);
		break;
	}
	return true;
}

int CCragsLoader::Serialize(IBinSaver &saver)
{
	saver.AddObjVector(2, &materials);
	saver.Add(3, &sets);
	saver.Add(4, &keyMap);
	if (saver.IsReading())
	{
		// Restores one entry per set whatever the save held, and a save without a key map gets the
		// built-in table.
		sets.resize(CRAG_PIECE_SETS);
		if (keyMap.empty())
			FillKeyMap();
	}
	return 0;
}
} // namespace NRender
