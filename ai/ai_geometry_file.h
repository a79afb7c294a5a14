#pragma once
// The exporter's own AI geometry files ("AIGeometries/<n>"): a chunk stream
// of the structure serializer holding a default vertex and triangle list, a
// map of numbered parts (vertices, triangles, skin entries, a value and
// 16-byte records) and weighted points. The reader checks every count and
// index against the file and refuses a file that does not hold together.
#include <cstdint>

#include "ai/geometry_info.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

class IBinSaver;
class CMemoryStream;

namespace NAI
{
// One influence of one vertex: weight, vertex index, bone index, three unused bytes.
struct SSkinEntry
{
	float weight = 0;
	int32_t vertex = 0;
	uint8_t bone = 0;
	uint8_t unused[3] = {0, 0, 0};
};
static_assert(sizeof(SSkinEntry) == 12);

struct SExporterPart
{
	nstl::vector<CVec3> vertices;
	nstl::vector<STriangle> triangles;
	nstl::vector<SSkinEntry> skin;
	int32_t value = 0;
	nstl::vector<SPartRecord> records;

	// Chunks 1 vertices, 2 triangles, 3 skin entries, 10 value, 11 records.
	int Serialize(IBinSaver &saver);
};

struct SExporterFile
{
	nstl::vector<CVec3> vertices;
	nstl::vector<STriangle> triangles;
	nstl::hash_map<int32_t, SExporterPart> parts;
	nstl::vector<SWeightedPoint> weightedPoints;

	// Top-level chunks 1 vertices, 2 triangles, 4 parts, 6 weighted points.
	void Serialize(IBinSaver &saver);
};

// Reads and checks a file: false with the reason (and *file cleared) when
// the bytes are no chunk stream, or when a part holds more than 65,536
// vertices, a triangle names a vertex its list lacks, or skin entries name a
// vertex outside their part or do not run vertex by vertex in order.
bool ReadExporterFile(const uint8_t *data, size_t size, SExporterFile *file, nstl::string *error);
// The file's bytes as the exporter writes them.
void WriteExporterFile(SExporterFile &file, CMemoryStream *stream);

// The geometry of a checked file: its parts (or, without a part map, part 0
// from the default lists), the bound, the weighted points and their centre.
void BuildGeometryFromFile(SExporterFile &file, CGeometryInfo *geometry);
// The skin points of a checked file: each part's vertices, convex model and
// up to four weights per vertex from its skin entries.
void BuildSkinPointsFromFile(SExporterFile &file, CFileSkinPoints *skin);
// Converts a part's skin entries (sorted by vertex) into one weight record
// per vertex: a vertex keeps its first four influences.
void ConvertSkinEntries(const nstl::vector<SSkinEntry> &entries, int32_t vertexCount, nstl::vector<SSkinWeights> *weights);
} // namespace NAI
